/*
 * Makes the asset manager callable from Lua scripts. The registration at the end hands its
 * functions to the binding layer, which converts script arguments through Stack specialisations.
 * The one defined here turns a type name or a class table into an AssetType; its match and get
 * both rely on assetTypeOf, so they agree on what counts as a type.
 */
#include "host/assets/wrap_CAssetManager.h"

#include "binding/Class.h"
#include "binding/Stack.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/Font.h"
#include "engine/assets/Material.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"
#include "engine/bundle/AssetBundleManifest.h"
#include "engine/core/GameObject.h"
#include "engine/scene/Prefab.h"
#include "host/assets/CAssetManager.h"

namespace korva::host {

// The asset type of GetAsset: a type name ("Sprite") or a registered class table (GameObject). A prefab
// is what GameObject means for an asset, so both name the prefab type.
struct AssetType {
  // Null stands for an argument that names no asset type.
  const TypeInfo* type = nullptr;
};

namespace {
// The comparison is exact and case-sensitive: "Texture" and "Texture2D" give the same type, while
// "sprite" gives null.
const TypeInfo* assetTypeNamed(std::string_view name) {
  struct Named {
    std::string_view name;
    const TypeInfo* (*type)();
  };
  // Holds the functions rather than their results, so a type is asked for only when its name
  // matches.
  static const Named kTypes[] = {
      {"Object", &Object::staticType},
      {"GameObject", &Prefab::staticType},
      {"Prefab", &Prefab::staticType},
      {"Sprite", &Sprite::staticType},
      {"Texture2D", &Texture2D::staticType},
      {"Texture", &Texture2D::staticType},
      {"TextAsset", &TextAsset::staticType},
      {"AudioClip", &AudioClip::staticType},
      {"Material", &Material::staticType},
      {"Font", &Font::staticType},
      {"AssetBundleManifest", &AssetBundleManifest::staticType},
  };
  for (const Named& n : kTypes)
    if (n.name == name) return n.type();
  return nullptr;
}

// The test is for a real string because lua_isstring would also accept numbers. Everything else is
// treated as a class table, and a null type passes through unchanged.
const TypeInfo* assetTypeOf(lua_State* L, int i) {
  if (lua_type(L, i) == LUA_TSTRING) return assetTypeNamed(lua_tostring(L, i));
  const TypeInfo* type = binding::engineTypeOfClassTable(L, i);
  return type == GameObject::staticType() ? Prefab::staticType() : type;
}
}  // namespace

}  // namespace korva::host

namespace korva::binding {
// Must stand before wrap_CAssetManager: a specialisation has to be declared before the first use
// that would instantiate the general template.
template <>
struct Stack<host::AssetType> {
  static constexpr const char* kScriptName = "asset type (class or name)";
  // Does the whole lookup, so an unknown name such as "Mesh" already yields 0 here.
  static int match(lua_State* L, int i) { return host::assetTypeOf(L, i) ? 2 : 0; }
  static host::AssetType get(State&, lua_State* L, int i) { return {host::assetTypeOf(L, i)}; }
};
}  // namespace korva::binding

namespace korva::host {

// GetAsset is entered twice under one name, with and without a type. Lambdas fix the exact
// arguments scripts may pass to it and to LoadResAsync; the other functions are bound directly, so
// changing their parameters changes what scripts must pass.
void wrap_CAssetManager(binding::State& s) {
  using A = CAssetManager;
  binding::beginClass<A, Behaviour>(s, "CAssetManager")
      .function("ClearAllBundle", &A::ClearAllBundle)
      .function("SetGameModule", &A::SetGameModule)
      .function("GetLuaScript", &A::GetLuaScript)
      .function("GetAsset", [](std::string_view url) { return A::GetAsset(url); })
      .function("GetAsset", [](std::string_view url, AssetType t) { return A::GetAsset(url, t.type); })
      .function("GetAssetSprite", &A::GetAssetSprite)
      .function("GetAssetSpriteAsync", &A::GetAssetSpriteAsync)
      .function("LoadResAsync",
                [](std::string_view url, A::AssetCallback cb) { A::LoadResAsync(url, std::move(cb)); })
      .function("ClearAsyncLoadingTask", &A::ClearAsyncLoadingTask)
      .function("StopCurAsyncLoading", &A::StopCurAsyncLoading)
      .function("UnloadAsset", &A::UnloadAsset);
}

}  // namespace korva::host
