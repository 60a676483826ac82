// Every serialised property of every engine class scripts see, walked from the classes' descriptions:
// a changed value comes back the same from a prefab written and read again, and from a script that sets
// it; a graphic changed from a script shows the change in the next UI pass.
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/Font.h"
#include "engine/assets/Material.h"
#include "engine/assets/Sprite.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectStore.h"
#include "engine/frame/Player.h"
#include "engine/core/RectTransform.h"
#include "engine/core/Screen.h"
#include "engine/scene/AssetResolver.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/PrefabWriter.h"
#include "engine/scene/Reflection.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UISystem.h"
#include "tests/binding/LuaTest.h"

namespace korva::binding::test {
namespace {

// A value of a field's type, in storage of its own.
class Held {
 public:
  // Allocates t.align bytes more than the value needs, so that an aligned address with t.size
  // bytes after it exists wherever the vector put the buffer.
  explicit Held(const FieldType& t) : m_type(t), m_storage(t.size + t.align) {
    // Rounds the buffer's start up to a multiple of the alignment. With align 8 and a start 4 past
    // a multiple, the offset is (8 - 4) % 8 = 4; for an aligned start the outer modulo turns 8 - 0
    // = 8 back into 0.
    m_at = m_storage.data() + (t.align - reinterpret_cast<std::uintptr_t>(m_storage.data()) % t.align) % t.align;
    t.construct(m_at);
  }
  // Ends the life of the value alone; its bytes go when m_storage is destroyed, after this body
  // has run.
  ~Held() { m_type.destroy(m_at); }
  // A copied m_at would point into the first holder's buffer, and both destructors would destroy
  // the one value there.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  void* get() const { return m_at; }

 private:
  // A reference, so the field type must outlive the holder.
  const FieldType& m_type;
  std::vector<unsigned char> m_storage;
  void* m_at;
};

// A component reads as its object's path, a colon and its type name, an object as the path alone:
// Target's transform gives "Target:RectTransform", Target itself "Target".
std::string pathOf(Object* o) {
  const auto* c = objectCast<Component>(o);
  const GameObject* go = c ? c->gameObject() : objectCast<GameObject>(o);
  if (!go) return "?";
  std::string path = go->name();
  // An ancestor adds its name only if it has a parent itself. That leaves the root's name out, so
  // a clone compares equal whatever its root is called.
  for (const Transform* t = go->transform()->parent(); t; t = t->parent())
    if (t->parent()) path = t->gameObject()->name() + "/" + path;
  return path + (c ? ":" + std::string(o->type()->name) : std::string());
}

// The value as comparable text: references by their path in the tree (so a clone's reference into its own
// tree reads like the original's), assets by identity.
std::string text(const FieldType& t, void* at) {
  switch (t.kind) {
    case FieldKind::Bool:
      return *static_cast<bool*>(at) ? "true" : "false";
    case FieldKind::Int:
      return std::to_string(*static_cast<int32_t*>(at));
    case FieldKind::Int64: {
      int64_t v;
      // Copying eight bytes works for whatever 64-bit type is stored there, where reading through
      // a cast pointer would need one compatible with int64_t.
      std::memcpy(&v, at, sizeof v);
      return std::to_string(v);
    }
    case FieldKind::Float:
      // Six decimals tell apart the values change() picks (0.5 and 0.25) and hide smaller rounding
      // differences.
      return std::to_string(*static_cast<float*>(at));
    case FieldKind::Double:
      return std::to_string(*static_cast<double*>(at));
    case FieldKind::String:
      return '"' + *static_cast<std::string*>(at) + '"';
    case FieldKind::Enum:
      return std::to_string(t.enumGet(at));
    case FieldKind::Vector2:
    case FieldKind::Vector3:
    case FieldKind::Vector4:
    case FieldKind::Color:
    case FieldKind::Rect:
    case FieldKind::Quaternion: {
      std::string out;
      // The number of components follows from the type's size: 8 bytes are two floats, 16 bytes
      // four.
      for (size_t i = 0; i < t.size / sizeof(float); ++i) out += std::to_string(static_cast<float*>(at)[i]) + " ";
      return out;
    }
    case FieldKind::Array: {
      std::string out = "[";
      for (size_t i = 0; i < t.arraySize(at); ++i) out += text(*t.element, t.arrayAt(at, i)) + ",";
      return out + "]";
    }
    case FieldKind::Record: {
      std::string out = "{";
      // Nested values go through text() again, so a reference inside a record or an array is also
      // compared by path.
      for (const FieldInfo& f : t.record->fields) out += f.name + "=" + text(*f.type, f.address(at, f)) + ",";
      return out + "}";
    }
    case FieldKind::ObjectRef: {
      Object* o = t.refGet(at);
      return o ? pathOf(o) : "null";
    }
    case FieldKind::AssetRef: {
      Object* o = t.refGet(at);
      return o ? "asset " + std::to_string(o->GetInstanceID()) : "null";
    }
  }
  return "?";
}

// Adds the engine classes, a player and a few assets to the Lua fixture. The assets map serves
// both directions: the resolver turns a path into an asset when a prefab is read, assetPath() an
// asset into its path when one is written.
class DescriptionTest : public LuaTest {
 protected:
  void SetUp() override {
    resetEngine();
    Log::setEcho(false);
    Screen::SetResolution(64, 32);
    // Creates `state`, which wrap_Engine dereferences on the next line.
    LuaTest::SetUp();
    wrap_Engine(*state);
    player = std::make_unique<Player>(std::make_unique<ManualClock>());
    // Assets by path, both ways, for prefab files.
    texture = ObjectStore::create<Texture2D>(4, 4);
    addAsset("tex", texture);
    addAsset("sprite", Sprite::Create(texture, Rect{0, 0, 4, 4}, Vector2{0.5f, 0.5f}));
    addAsset("material", Material::Create("UI/Default"));
    addAsset("clip", AudioClip::Create("clip", 64, 1, 8000));
    addAsset("font", Font::defaultFont());
    // The lambda captures this fixture, so TearDown has to take the resolver out again. An unknown
    // path resolves to null.
    setAssetResolver([this](std::string_view path, const TypeInfo*) -> Object* {
      auto it = assets.find(std::string(path));
      return it == assets.end() ? nullptr : it->second;
    });
  }
  void TearDown() override {
    setAssetResolver({});
    LuaTest::TearDown();
    player.reset();
    resetEngine();
    Log::setEcho(true);
  }
  void addAsset(const std::string& path, Object* asset) {
    // ASSERT_TRUE leaves this function only: a null asset fails the test and stays out of the map,
    // while SetUp goes on to the next asset.
    ASSERT_TRUE(asset) << path;
    assets[path] = asset;
  }
  // Searches the map by value, as it is keyed by path; an object that was not added gives an empty
  // path.
  std::string assetPath(const Object* o) const {
    for (const auto& [path, asset] : assets)
      if (asset == o) return path;
    return {};
  }

  // A concrete component type that is a `type`: itself, or the first registered class deriving from it.
  const TypeInfo* concrete(const TypeInfo* type) {
    // Calling create() on a type is the test for whether it can be made; null sends the search on
    // to the registered classes, and null comes back if none of them fits.
    if (ComponentRegistry::create(type)) return type;
    for (const auto& c : state->registry().classes())
      if (c->engineType && c->engineType->isA(type) && ComponentRegistry::create(c->engineType)) return c->engineType;
    return nullptr;
  }

  // Root (a canvas, so graphics draw) with the component under test on Subject and what references point
  // at on Target.
  struct Tree {
    GameObject* root;
    Component* subject;
    GameObject* target;
  };
  Tree makeTree(const TypeInfo* type) {
    Tree t;
    t.root = GameObject::Create("Root", GameObject::TransformKind::Rect);
    t.root->addComponent(Canvas::staticType());
    // Transform itself is tested on a plain object; other types, RectTransform included, get an
    // object with a rect transform.
    const bool plain = type == Transform::staticType();
    GameObject* subject =
        GameObject::Create("Subject", plain ? GameObject::TransformKind::Plain : GameObject::TransformKind::Rect);
    subject->transform()->SetParent(t.root->transform(), false);
    // A transform comes with its object, so for transform types the subject is the object's own
    // transform and nothing is added.
    t.subject = type->isA(Transform::staticType()) ? subject->transform() : subject->addComponent(type);
    t.target = GameObject::Create("Target", GameObject::TransformKind::Rect);
    t.target->transform()->SetParent(t.root->transform(), false);
    return t;
  }

  // Changes a value to one its field's setter keeps: another enumeration value, a reference into the tree
  // or to an asset of the type, a record or array holding a changed first value.
  void change(const FieldType& t, void* at, Tree& tree) {
    switch (t.kind) {
      case FieldKind::Bool:
        *static_cast<bool*>(at) = !*static_cast<bool*>(at);
        break;
      case FieldKind::Int:
        *static_cast<int32_t*>(at) += 1;
        break;
      case FieldKind::Int64: {
        int64_t v;
        std::memcpy(&v, at, sizeof v);
        ++v;
        std::memcpy(at, &v, sizeof v);
        break;
      }
      case FieldKind::Float: {
        auto& f = *static_cast<float*>(at);
        // Picks whichever of two values the field does not hold. Both lie between 0 and 1, so a
        // setter that clamps to that range keeps them.
        f = f == 0.5f ? 0.25f : 0.5f;
        break;
      }
      case FieldKind::Double: {
        auto& f = *static_cast<double*>(at);
        f = f == 0.5 ? 0.25 : 0.5;
        break;
      }
      case FieldKind::String:
        *static_cast<std::string*>(at) += "x";
        break;
      case FieldKind::Enum: {
        const int64_t now = t.enumGet(at);
        // Takes the first declared value that differs from the current one; an enumeration with a
        // single value stays as it is.
        for (const auto& [name, value] : t.enumInfo->values)
          if (value != now) {
            t.enumSet(at, value);
            break;
          }
        break;
      }
      // Kept apart from the float vectors because a rotation needs unit length, and the squares of
      // the four numbers used there add up to 1.125.
      case FieldKind::Quaternion:
        *static_cast<Quaternion*>(at) = Quaternion::Euler({0, 0, 30});
        break;
      case FieldKind::Vector2:
      case FieldKind::Vector3:
      case FieldKind::Vector4:
      case FieldKind::Color:
      case FieldKind::Rect: {
        auto* f = static_cast<float*>(at);
        const float fresh[4] = {0.5f, 0.25f, 0.75f, 0.5f};
        // A field that already holds the fresh numbers gets their halves, so the value changes in
        // either case: (0.5, 0.25) becomes (0.25, 0.125).
        const bool same = std::memcmp(f, fresh, t.size) == 0;
        for (size_t i = 0; i < t.size / sizeof(float); ++i) f[i] = same ? fresh[i] / 2 : fresh[i];
        break;
      }
      case FieldKind::Array:
        // Sized to one element first, so that an array that starts empty has something to change.
        t.arrayResize(at, 1);
        change(*t.element, t.arrayAt(at, 0), tree);
        break;
      case FieldKind::Record: {
        // Changing one field is enough to make the record differ; the record must have at least
        // one.
        const FieldInfo& first = t.record->fields.front();
        change(*first.type, first.address(at, first), tree);
        break;
      }
      case FieldKind::ObjectRef: {
        const TypeInfo* want = t.refType();
        Object* target = tree.target;
        // A wanted component type that Target's transform already satisfies is met by the
        // transform in the branch below. Another component type is looked up on Target or added
        // there, and a field that wants no component keeps the object itself.
        if (want->isA(Component::staticType()) && !tree.target->transform()->type()->isA(want)) {
          const TypeInfo* type = concrete(want);
          ASSERT_TRUE(type) << "no component type to refer to as " << want->name;
          target = tree.target->GetComponent(type) ? tree.target->GetComponent(type) : tree.target->addComponent(type);
        } else if (want->isA(Component::staticType())) {
          target = tree.target->transform();
        }
        t.refSet(at, target);
        break;
      }
      case FieldKind::AssetRef: {
        Object* asset = nullptr;
        // The loop runs on after a match, so the last fitting asset in path order is used.
        for (const auto& [path, a] : assets)
          if (a->type()->isA(t.refType())) asset = a;
        ASSERT_TRUE(asset) << "no asset of type " << t.refType()->name;
        t.refSet(at, asset);
        break;
      }
    }
  }

  // Pushes a value of the kinds scripts set properties with.
  void push(lua_State* L, const FieldType& t, void* at) {
    switch (t.kind) {
      case FieldKind::Bool:
        return lua_pushboolean(L, *static_cast<bool*>(at));
      case FieldKind::Int:
        return lua_pushnumber(L, *static_cast<int32_t*>(at));
      case FieldKind::Float:
        return lua_pushnumber(L, *static_cast<float*>(at));
      case FieldKind::String:
        return Stack<std::string>::push(*state, L, *static_cast<std::string*>(at));
      case FieldKind::Enum:
        // The script side has its own description of each enumeration, found here by the name the
        // engine's type carries. Without a match the switch is left and the failure below is
        // recorded.
        for (const auto& e : state->registry().enums())
          if (e->name == t.enumInfo->name) return state->registry().pushEnum(L, *e, t.enumGet(at));
        break;
      case FieldKind::Vector2:
        return Stack<Vector2>::push(*state, L, *static_cast<Vector2*>(at));
      case FieldKind::Vector3:
        return Stack<Vector3>::push(*state, L, *static_cast<Vector3*>(at));
      case FieldKind::Vector4:
        return Stack<Vector4>::push(*state, L, *static_cast<Vector4*>(at));
      case FieldKind::Color:
        return Stack<Color>::push(*state, L, *static_cast<Color*>(at));
      case FieldKind::Rect:
        return Stack<Rect>::push(*state, L, *static_cast<Rect*>(at));
      case FieldKind::Quaternion:
        return Stack<Quaternion>::push(*state, L, *static_cast<Quaternion*>(at));
      case FieldKind::ObjectRef:
      case FieldKind::AssetRef:
        return state->registry().pushObject(L, t.refGet(at));
      default:
        break;
    }
    // Reports the kind but still pushes nil, because the caller counts on exactly one value for
    // its three-argument call.
    ADD_FAILURE() << "no script value for a " << fieldTypeName(t);
    lua_pushnil(L);
  }

  std::unique_ptr<Player> player;
  Texture2D* texture = nullptr;
  std::map<std::string, Object*> assets;
};

TEST_F(DescriptionTest, EveryPrefabPropertyRoundTripsThroughAPrefabAndAScriptAndAGraphicShowsTheChange) {
  lua_State* L = state->L();
  // Setting and comparing inside Lua puts the script's setter and getter to the test together,
  // with Lua's own equality.
  runLua("function setAndRead(o, k, v) o[k] = v return o[k] == v end");
  // Settings that only raycasts read: they change nothing a UI pass draws.
  const std::set<std::string> raycastOnly = {"m_RaycastTarget", "m_RaycastPadding"};
  // Settings that show only under a mask or a clip, which the tree lacks: the canvas's list stands.
  const std::set<std::string> maskOnly = {"m_Maskable"};
  std::set<std::string> walked;
  std::set<const TypeInfo*> types;
  // Collects the transforms and the components that can be created. The set keeps an engine type
  // that several script classes share from being walked more than once.
  for (const auto& c : state->registry().classes())
    if (c->engineType && (c->engineType->isA(Transform::staticType()) || ComponentRegistry::create(c->engineType)))
      types.insert(c->engineType);
  for (const TypeInfo* type : types) {
    for (const TypeFields* table : fieldChain(type)) {
      for (const FieldInfo& f : table->fields) {
        SCOPED_TRACE(std::string(type->name) + "." + f.name);
        // Through a prefab: written from one tree, read into a new one.
        Tree tree = makeTree(type);
        FieldRef field(table->owner(tree.subject), f);
        Held value(*f.type);
        field.read(value.get());
        change(*f.type, value.get(), tree);
        field.write(value.get());
        // Taken from the value handed to the field, not read back from it, so a setter that alters
        // or drops the value fails the comparison below.
        const std::string expected = text(*f.type, value.get());
        // Assets are written as the paths from assetPath(), which the resolver set in SetUp turns
        // back into the same assets when the text is read.
        std::string written = WritePrefab(tree.root, [this](const Object* o) { return assetPath(o); });
        std::unique_ptr<Prefab> prefab = Prefab::FromText(written, "roundtrip.prefab");
        GameObject* copy = Instantiate(*prefab);
        Transform* subject = copy->transform()->Find("Subject");
        Component* again = type->isA(Transform::staticType()) ? subject : subject->gameObject()->GetComponent(type);
        ASSERT_TRUE(again);
        Held read(*f.type);
        FieldRef(table->owner(again), f).read(read.get());
        EXPECT_EQ(text(*f.type, read.get()), expected) << written;
        Object::DestroyImmediate(copy);
        Object::DestroyImmediate(tree.root);
        walked.insert(std::string(type->name) + "." + f.name);

        // Without a script name the field is no script property, and the prefab half is its whole
        // test.
        if (f.scriptName.empty()) continue;
        // Through a script, on a drawn tree: the getter reads what the script set, and a graphic shows it.
        Tree fresh = makeTree(type);
        // Draws the tree once before the change, so that what the later pass rebuilds is due to
        // the change and not to the first drawing.
        UISystem::Update();
        FieldRef scripted(table->owner(fresh.subject), f);
        Held set(*f.type);
        scripted.read(set.get());
        change(*f.type, set.get(), fresh);
        const std::string wanted = text(*f.type, set.get());
        // The function goes on the stack first, then its three arguments in order: object,
        // property name, value.
        lua_getglobal(L, "setAndRead");
        state->registry().pushObject(L, fresh.subject);
        lua_pushstring(L, f.scriptName.c_str());
        push(L, *f.type, set.get());
        detail::protectedCall(*state, L, 3, 1);
        EXPECT_TRUE(lua_toboolean(L, -1)) << "the script reads back what it set as " << f.scriptName;
        lua_pop(L, 1);
        Held now(*f.type);
        // Reads the field on the engine's side too: a getter that merely echoed what the script
        // set would pass the check above.
        scripted.read(now.get());
        EXPECT_EQ(text(*f.type, now.get()), wanted) << f.scriptName;
        if (type->isA(Graphic::staticType()) && !raycastOnly.count(f.name) && !maskOnly.count(f.name)) {
          UISystem::Update();
          EXPECT_TRUE(UISystem::stats().rebuiltGraphics > 0 || UISystem::stats().rebuiltLists > 0)
              << "setting " << f.scriptName << " from a script changes nothing drawn";
        }
        Object::DestroyImmediate(fresh.root);
      }
    }
  }
  // The loops would also pass with nothing to walk, so a few fields of different kinds and owners
  // must have been seen. The names join the type under test, not the table a field came from, with
  // the field.
  for (const char* known : {"Transform.localPosition", "RectTransform.anchorMin", "Image.m_FillAmount",
                            "Image.m_Color", "Toggle.m_Group", "Button.m_Colors", "Slider.m_SpriteState", "Canvas.m_Camera"})
    EXPECT_TRUE(walked.count(known)) << "the walk missed " << known;
}

}  // namespace
}  // namespace korva::binding::test
