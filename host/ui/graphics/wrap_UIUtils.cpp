/*
 * Registers UIUtils for scripts as a set of free functions, with no base class and no instance to
 * call them on. Those whose C++ signature suits scripts are bound directly, while object creation
 * and attaching go through small lambdas that deal with optional arguments. ScaleTextureBilinear,
 * SizeTextureBilinear and RotateTexture each return a newly created texture and only read the
 * source.
 */
#include "host/ui/graphics/wrap_UIUtils.h"

#include "binding/Class.h"
#include "binding/engine/EngineStack.h"
#include "engine/assets/Sprite.h"
#include "engine/core/Camera.h"
#include "engine/core/RectTransform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "host/ui/graphics/UIUtils.h"

namespace korva::host {

void wrap_UIUtils(binding::State& s) {
  using U = UIUtils;
  using Name = std::optional<std::string>;
  binding::beginClass<U>(s, "UIUtils")
      .function("CreateGameObject",
                [](Transform* parent, Name name, Vector3 position, Vector3 angle) {
                  // A missing name goes on as an empty optional, so CreateGameObject itself
                  // settles what that means.
                  return U::CreateGameObject(parent, name, position, angle);
                })
      // The component form: the type as a fifth argument (a class table or its name); returns the component.
      .function(
          "CreateGameObject",
          [](Transform* parent, Name name, Vector3 position, Vector3 angle, binding::ComponentType type) {
            // Shares its script name with the four-argument form above; the extra argument tells
            // the two apart.
            return U::CreateGameObject(parent, name, position, angle, type.type);
          })
      .function("AttachAndReset",
                [](GameObject* go, Transform* parent, std::optional<GameObject*> prefab) {
                  // An omitted prefab and a null one both arrive as nullptr, so AttachAndReset
                  // cannot tell them apart.
                  U::AttachAndReset(go, parent, prefab.value_or(nullptr));
                })
      .function<&U::ScaleTextureBilinear>("ScaleTextureBilinear")
      .function<&U::SizeTextureBilinear>("SizeTextureBilinear")
      .function<&U::GetCameraRawImage>("GetCameraRawImage")
      .function<&U::GetRectInCanvas>("GetRectInCanvas")
      .function<&U::DestroyChildren>("DestroyChildren")
      .function<&U::SetAllChildrenActive>("SetAllChildrenActive")
      .function<&U::SetAllChildrenLayer>("SetAllChildrenLayer")
      .function<&U::TextureToSprite>("TextureToSprite")
      .function<&U::RotateTexture>("RotateTexture")
      .function<&U::AddImage>("AddImage")
      .function<&U::AngleToVector2D>("AngleToVector2D")
      .function<&U::VectorAngle>("VectorAngle")
      .function<&U::PrintScreenNextFrame>("PrintScreenNextFrame")
      .function<&U::PrintScreen>("PrintScreen")
      .function<&U::ScreenPointToLocalPoint>("ScreenPointToLocalPoint");
}

}  // namespace korva::host
