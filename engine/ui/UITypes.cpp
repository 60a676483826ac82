/*
 * Registers the UI component classes with ComponentRegistry from one function, concrete classes
 * through the add template and abstract ones through addAbstract with their static type.
 */
#include "engine/core/ComponentRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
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

// The UI toolkit's component types, for scripts and prefab files. One line per type.
void registerUiTypes() {
  ComponentRegistry::add<Canvas>();
  ComponentRegistry::add<CanvasScaler>();
  ComponentRegistry::add<CanvasGroup>();
  ComponentRegistry::add<GraphicRaycaster>();
  // An abstract class cannot be instantiated, so only its type description is handed over.
  // UISystem passes the same description to isA to pick out the graphics in a moved subtree.
  ComponentRegistry::addAbstract(Graphic::staticType());
  ComponentRegistry::add<Image>();
  ComponentRegistry::add<RawImage>();
  ComponentRegistry::add<Text>();
  // Mask and RectMask2D each need their own entry: movedGraphics tests for both types separately,
  // and finding either in a moved subtree forces a full list build.
  ComponentRegistry::add<Mask>();
  ComponentRegistry::add<RectMask2D>();
  ComponentRegistry::addAbstract(BaseMeshEffect::staticType());
  ComponentRegistry::add<Shadow>();
  ComponentRegistry::add<Outline>();
  ComponentRegistry::addAbstract(Selectable::staticType());
  ComponentRegistry::add<Button>();
  ComponentRegistry::add<Toggle>();
  ComponentRegistry::add<ToggleGroup>();
  ComponentRegistry::add<InputField>();
  ComponentRegistry::add<InputFieldCaret>();
  ComponentRegistry::add<ScrollRect>();
  ComponentRegistry::add<Slider>();
  ComponentRegistry::add<Scrollbar>();
  // Both layout bases go in as abstract; the concrete groups follow with add.
  ComponentRegistry::addAbstract(LayoutGroup::staticType());
  ComponentRegistry::addAbstract(HorizontalOrVerticalLayoutGroup::staticType());
  ComponentRegistry::add<HorizontalLayoutGroup>();
  ComponentRegistry::add<VerticalLayoutGroup>();
  ComponentRegistry::add<GridLayoutGroup>();
  ComponentRegistry::add<ContentSizeFitter>();
}

}  // namespace korva
