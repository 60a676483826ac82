// UIUtils: objects, children, sprites and angles (textures and the screen are in UIUtils_Textures.cpp and
// UIUtils_Screen.cpp).
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/assets/Sprite.h"
#include "engine/core/RectTransform.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "host/Messages.h"
#include "host/ui/graphics/Required.h"
#include "host/ui/graphics/UIUtils.h"

namespace korva::host {

namespace {
// The UI toolkit's components live on rect transforms: an object made for one gets a rect transform.
bool needsRect(const TypeInfo* type) {
  for (const TypeInfo* ui : {Graphic::staticType(), Canvas::staticType(), Selectable::staticType(),
                             ScrollRect::staticType(), LayoutGroup::staticType(),
                             ContentSizeFitter::staticType(), Mask::staticType(), RectMask2D::staticType()})
    if (type->isA(ui)) return true;
  return false;
}

GameObject* createObject(Transform* parent, const std::optional<std::string>& name, const TypeInfo* type,
                         Vector3 position, Vector3 angle) {
  GameObject* go = GameObject::Create(
      name ? *name : std::string(type->name),
      needsRect(type) ? GameObject::TransformKind::Rect : GameObject::TransformKind::Plain);
  go->transform()->SetParent(parent, false);
  go->transform()->setLocalPosition(position);
  go->transform()->setLocalEulerAngles(angle);
  return go;
}
}  // namespace

GameObject* UIUtils::CreateGameObject(Transform* parent, const std::optional<std::string>& name,
                                      Vector3 position, Vector3 angle) {
  return createObject(parent, name, GameObject::staticType(), position, angle);
}

Component* UIUtils::CreateGameObject(Transform* parent, const std::optional<std::string>& name,
                                     Vector3 position, Vector3 angle, const TypeInfo* type) {
  if (!type) throw std::runtime_error(msg::format(msg::kUiMissing, {"create object", "the component type"}));
  GameObject* go = createObject(parent, name, type, position, angle);
  return go->addComponent(type);
}

void UIUtils::AttachAndReset(GameObject* go, Transform* parent, GameObject* prefab) {
  auto* rect = objectCast<RectTransform>(required(go, "attach object", "the object").transform());
  if (!rect) return;
  rect->SetParent(parent, true);
  rect->setLocalPosition({0, 0, 0});
  rect->setLocalScale({1, 1, 1});
  if (!prefab) {
    rect->setSizeDelta({0, 0});
    rect->setLocalPosition({0, 0, 0});
    rect->setOffsetMax({0, 0});
    rect->setOffsetMin({0, 0});
    return;
  }
  if (auto* from = objectCast<RectTransform>(required(prefab, "attach object", "the template").transform())) {
    rect->setSizeDelta(from->sizeDelta());
    rect->setLocalPosition(from->localPosition());
    rect->setOffsetMax(from->offsetMax());
    rect->setOffsetMin(from->offsetMin());
  }
}

Sprite* UIUtils::TextureToSprite(Texture2D* texture) {
  if (!texture || texture->isDestroyed()) return nullptr;
  if (texture->type() != Texture2D::staticType())
    throw std::runtime_error(
        msg::format(msg::kSpriteOfTexture, {texture->name(), std::string(texture->type()->name)}));
  return Sprite::Create(texture, {0, 0, float(texture->width()), float(texture->height())}, {0, 0});
}

void UIUtils::DestroyChildren(Transform* parent) {
  Transform& p = required(parent, "destroy children", "the parent");
  for (int i = p.childCount() - 1; i >= 0; --i) Object::Destroy(p.GetChild(i)->gameObject());
}

void UIUtils::SetAllChildrenActive(Transform* trans, bool active) {
  Transform& t = required(trans, "set children active", "the transform");
  // A child's activation may run scripts that change the children: walk a copy.
  std::vector<Transform*> children = t.children();
  for (Transform* child : children)
    if (!child->isDestroyed()) child->gameObject()->SetActive(active);
}

void UIUtils::SetAllChildrenLayer(Transform* tf, int layer) {
  Transform& t = required(tf, "set children layer", "the transform");
  t.gameObject()->setLayer(layer);
  for (Transform* child : t.children()) child->gameObject()->setLayer(layer);
}

Image* UIUtils::AddImage(GameObject* target, Sprite* sprite) {
  GameObject& go = required(target, "add image", "the target");
  go.SetActive(false);
  Image* image = go.GetComponent<Image>();
  if (!image) image = go.AddComponent<Image>();
  image->setSprite(sprite);
  image->SetNativeSize();
  go.SetActive(true);
  return image;
}

Vector2 UIUtils::AngleToVector2D(float angle) {
  float a = angle * 0.017453292f;
  Vector2 v{std::cos(a), std::sin(a)};
  float m = v.magnitude();
  return m > 1e-5f ? v / m : Vector2{};
}

float UIUtils::VectorAngle(Vector2 from, Vector2 to) {
  float denominator = std::sqrt((from.x * from.x + from.y * from.y) * (to.x * to.x + to.y * to.y));
  if (denominator < 1e-15f) return 0;
  float cosine = std::clamp(Vector2::Dot(from, to) / denominator, -1.f, 1.f);
  float angle = std::acos(cosine) * kRad2Deg;
  float crossZ = from.x * to.y - from.y * to.x;
  return crossZ > 0 ? -angle : angle;
}

}  // namespace korva::host
