// The field tables of the engine's own component types, read from each class's description (the
// `describe` in its header). The engine's type list registers the factories (engine/frame/EngineTypes.cpp,
// engine/ui/UITypes.cpp); this lists which types have fields. One line per type, bases first.
#include "engine/audio/AudioSource.h"
#include "engine/core/Camera.h"
#include "engine/core/Input.h"
#include "engine/core/RectTransform.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Reflection.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace korva {

void readEngineFieldTables() {
  ReflectEnumerations<Input>();
  constexpr RegisterFactory kNo = RegisterFactory::No;
  Reflect<Transform>{kNo};
  Reflect<RectTransform>{kNo};
  Reflect<Camera>{kNo};
  Reflect<Renderer>{kNo};
  Reflect<SpriteRenderer>{kNo};
  Reflect<ParticleSystem>{kNo};
  Reflect<ColliderBase>{kNo};
  Reflect<BoxCollider>{kNo};
  Reflect<Collider2D>{kNo};
  Reflect<BoxCollider2D>{kNo};
  Reflect<Rigidbody>{kNo};
  Reflect<Rigidbody2D>{kNo};
  Reflect<AudioSource>{kNo};
  Reflect<Canvas>{kNo};
  Reflect<CanvasScaler>{kNo};
  Reflect<CanvasGroup>{kNo};
  Reflect<Graphic>{kNo};
  Reflect<Image>{kNo};
  Reflect<RawImage>{kNo};
  Reflect<Text>{kNo};
  Reflect<Mask>{kNo};
  Reflect<RectMask2D>{kNo};
  Reflect<Shadow>{kNo};
  Reflect<Selectable>{kNo};
  Reflect<Toggle>{kNo};
  Reflect<ToggleGroup>{kNo};
  Reflect<InputField>{kNo};
  Reflect<ScrollRect>{kNo};
  Reflect<Slider>{kNo};
  Reflect<Scrollbar>{kNo};
  Reflect<LayoutGroup>{kNo};
  Reflect<HorizontalOrVerticalLayoutGroup>{kNo};
  Reflect<GridLayoutGroup>{kNo};
  Reflect<ContentSizeFitter>{kNo};
}

}  // namespace korva
