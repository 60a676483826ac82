/*
 * Ties the data members and enumeration values of the UI components to text names, all in one pass
 * through registerUiFields. A Reflect chain pairs a string with a pointer to member, ReflectEnum
 * pairs strings with enumerators, and ReflectRecord describes the small value types that
 * components hold as members. Two stretches are delegated to functions in WidgetFields.cpp, called
 * part-way so that their types enter the sequence at a chosen point. The strings and the C++
 * members are linked by nothing but these pairs, so a member can be renamed while its serialised
 * name stays the same.
 */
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
#include "engine/ui/Text.h"

namespace korva {

// WidgetFields.cpp: the selectable's transitions, the slider and the scrollbar.
void registerSelectableTransitionFields();
// Both functions are declared here by hand, so their name, namespace and empty parameter list must
// stay the same as in the definitions, or the calls below fail at link time.
void registerSliderFields();

// Serialised fields and enumerations of the UI toolkit (factories: engine/ui/UITypes.cpp).
void registerUiFields() {
  // Each name is paired with its enumerator explicitly, so reordering the C++ enumeration does not
  // change which enumerator a name refers to.
  ReflectEnum<RenderMode>("RenderMode")
      .value("ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay)
      .value("ScreenSpaceCamera", RenderMode::ScreenSpaceCamera)
      .value("WorldSpace", RenderMode::WorldSpace);
  // RegisterFactory::No is passed because this chain describes fields alone; creating the
  // component is registered separately. CanvasScaler also has fields called m_ScaleFactor and
  // m_ReferencePixelsPerUnit, but those are separate members with their own entries below.
  Reflect<Canvas>(RegisterFactory::No)
      .field("m_RenderMode", &Canvas::m_RenderMode)
      .field("m_Camera", &Canvas::m_Camera)
      .field("m_PlaneDistance", &Canvas::m_PlaneDistance)
      .field("m_SortingLayerName", &Canvas::m_SortingLayerName)
      .field("m_SortingOrder", &Canvas::m_SortingOrder)
      .field("m_OverrideSorting", &Canvas::m_OverrideSorting)
      .field("m_ScaleFactor", &Canvas::m_ScaleFactor)
      .field("m_ReferencePixelsPerUnit", &Canvas::m_ReferencePixelsPerUnit);
  // An enumeration nested in a class is registered with the class name and a dot in front, while
  // one at namespace level, such as RenderMode, has a plain name. Keep to this when adding one,
  // since short names like Type or Direction would not tell the owners apart.
  ReflectEnum<CanvasScaler::ScaleMode>("CanvasScaler.ScaleMode")
      .value("ConstantPixelSize", CanvasScaler::ScaleMode::ConstantPixelSize)
      .value("ScaleWithScreenSize", CanvasScaler::ScaleMode::ScaleWithScreenSize);
  // A new enumerator needs its own value line here. The compiler gives no hint when one is absent,
  // because this is a chain of calls and not a switch.
  ReflectEnum<CanvasScaler::ScreenMatchMode>("CanvasScaler.ScreenMatchMode")
      .value("MatchWidthOrHeight", CanvasScaler::ScreenMatchMode::MatchWidthOrHeight)
      .value("Expand", CanvasScaler::ScreenMatchMode::Expand)
      .value("Shrink", CanvasScaler::ScreenMatchMode::Shrink);
  // m_MatchWidthOrHeight is a field of its own; the MatchWidthOrHeight registered above is a value
  // of m_ScreenMatchMode. The two are easily confused when editing saved data.
  Reflect<CanvasScaler>(RegisterFactory::No)
      .field("m_UiScaleMode", &CanvasScaler::m_UiScaleMode)
      .field("m_ScaleFactor", &CanvasScaler::m_ScaleFactor)
      .field("m_ReferenceResolution", &CanvasScaler::m_ReferenceResolution)
      .field("m_ScreenMatchMode", &CanvasScaler::m_ScreenMatchMode)
      .field("m_MatchWidthOrHeight", &CanvasScaler::m_MatchWidthOrHeight)
      .field("m_ReferencePixelsPerUnit", &CanvasScaler::m_ReferencePixelsPerUnit);
  Reflect<CanvasGroup>(RegisterFactory::No)
      .field("m_Alpha", &CanvasGroup::m_Alpha)
      .field("m_Interactable", &CanvasGroup::m_Interactable)
      .field("m_BlocksRaycasts", &CanvasGroup::m_BlocksRaycasts)
      .field("m_IgnoreParentGroups", &CanvasGroup::m_IgnoreParentGroups);
  // The chains for Image, RawImage and Text below do not repeat these names, so a change to how
  // colour, material or raycast settings are registered is made here once.
  Reflect<Graphic>(RegisterFactory::No)
      .field("m_Color", &Graphic::m_Color)
      .field("m_Material", &Graphic::m_Material)
      .field("m_RaycastTarget", &Graphic::m_RaycastTarget)
      .field("m_RaycastPadding", &Graphic::m_RaycastPadding)
      .field("m_Maskable", &Graphic::m_Maskable);
  ReflectEnum<Image::Type>("Image.Type")
      .value("Simple", Image::Type::Simple)
      .value("Sliced", Image::Type::Sliced)
      .value("Tiled", Image::Type::Tiled)
      .value("Filled", Image::Type::Filled);
  ReflectEnum<Image::FillMethod>("Image.FillMethod")
      .value("Horizontal", Image::FillMethod::Horizontal)
      .value("Vertical", Image::FillMethod::Vertical)
      .value("Radial90", Image::FillMethod::Radial90)
      .value("Radial180", Image::FillMethod::Radial180)
      .value("Radial360", Image::FillMethod::Radial360);
  // The fields are registered unconditionally, whatever m_Type holds. The fill settings are
  // therefore described for a Simple image as well as for a Filled one.
  Reflect<Image>(RegisterFactory::No)
      .field("m_Sprite", &Image::m_Sprite)
      .field("m_Type", &Image::m_Type)
      .field("m_PreserveAspect", &Image::m_PreserveAspect)
      .field("m_FillCenter", &Image::m_FillCenter)
      .field("m_FillMethod", &Image::m_FillMethod)
      .field("m_FillAmount", &Image::m_FillAmount)
      .field("m_FillClockwise", &Image::m_FillClockwise)
      .field("m_FillOrigin", &Image::m_FillOrigin)
      .field("m_PixelsPerUnitMultiplier", &Image::m_PixelsPerUnitMultiplier);
  Reflect<RawImage>(RegisterFactory::No)
      .field("m_Texture", &RawImage::m_Texture)
      .field("m_UVRect", &RawImage::m_UVRect);
  ReflectEnum<TextAnchor>("TextAnchor")
      .value("UpperLeft", TextAnchor::UpperLeft)
      .value("UpperCenter", TextAnchor::UpperCenter)
      .value("UpperRight", TextAnchor::UpperRight)
      .value("MiddleLeft", TextAnchor::MiddleLeft)
      .value("MiddleCenter", TextAnchor::MiddleCenter)
      .value("MiddleRight", TextAnchor::MiddleRight)
      .value("LowerLeft", TextAnchor::LowerLeft)
      .value("LowerCenter", TextAnchor::LowerCenter)
      .value("LowerRight", TextAnchor::LowerRight);
  // The combined style is one named value, BoldAndItalic, and not a list of Bold and Italic.
  ReflectEnum<FontStyle>("FontStyle")
      .value("Normal", FontStyle::Normal)
      .value("Bold", FontStyle::Bold)
      .value("Italic", FontStyle::Italic)
      .value("BoldAndItalic", FontStyle::BoldAndItalic);
  // Overflow is a value name here and in VerticalWrapMode as well. The enumeration's registered
  // name keeps the two apart, so both have to stay separate registrations.
  ReflectEnum<HorizontalWrapMode>("HorizontalWrapMode")
      .value("Wrap", HorizontalWrapMode::Wrap)
      .value("Overflow", HorizontalWrapMode::Overflow);
  ReflectEnum<VerticalWrapMode>("VerticalWrapMode")
      .value("Truncate", VerticalWrapMode::Truncate)
      .value("Overflow", VerticalWrapMode::Overflow);
  // The overflow fields go with the two wrap mode enumerations above, although the field strings
  // say Overflow and the enumeration names say WrapMode.
  Reflect<Text>(RegisterFactory::No)
      .field("m_Text", &Text::m_Text)
      .field("m_Font", &Text::m_Font)
      .field("m_FontSize", &Text::m_FontSize)
      .field("m_FontStyle", &Text::m_FontStyle)
      .field("m_LineSpacing", &Text::m_LineSpacing)
      .field("m_RichText", &Text::m_RichText)
      .field("m_Alignment", &Text::m_Alignment)
      .field("m_HorizontalOverflow", &Text::m_HorizontalOverflow)
      .field("m_VerticalOverflow", &Text::m_VerticalOverflow)
      .field("m_BestFit", &Text::m_BestFit)
      .field("m_MinSize", &Text::m_MinSize)
      .field("m_MaxSize", &Text::m_MaxSize);
  Reflect<Mask>(RegisterFactory::No).field("m_ShowMaskGraphic", &Mask::m_ShowMaskGraphic);
  Reflect<RectMask2D>(RegisterFactory::No).field("m_Padding", &RectMask2D::m_Padding);
  Reflect<Shadow>(RegisterFactory::No)
      .field("m_EffectColor", &Shadow::m_EffectColor)
      .field("m_EffectDistance", &Shadow::m_EffectDistance)
      .field("m_UseGraphicAlpha", &Shadow::m_UseGraphicAlpha);
  // The strings of a record differ from its members: m_NormalColor stands for normalColor.
  // Changing a string to follow the member would change the serialised key, not just its spelling
  // in the code.
  ReflectRecord<ColorBlock>("ColorBlock")
      .field("m_NormalColor", &ColorBlock::normalColor)
      .field("m_HighlightedColor", &ColorBlock::highlightedColor)
      .field("m_PressedColor", &ColorBlock::pressedColor)
      .field("m_DisabledColor", &ColorBlock::disabledColor)
      .field("m_SelectedColor", &ColorBlock::selectedColor)
      .field("m_ColorMultiplier", &ColorBlock::colorMultiplier);
  // This call has to stay ahead of the Selectable chain, so that the transition enumeration,
  // SpriteState and ObjectActivationBlock are already registered when m_Transition, m_SpriteState
  // and m_ObjectStates are described. ColorBlock comes first for the same reason, for m_Colors.
  registerSelectableTransitionFields();
  // Button, right after this chain, adds no field but is still registered as a type; the cast to
  // void there discards the result that fields would otherwise be chained on.
  Reflect<Selectable>(RegisterFactory::No)
      .field("m_Interactable", &Selectable::m_Interactable)
      .field("m_TargetGraphic", &Selectable::m_TargetGraphic)
      .field("m_Transition", &Selectable::m_Transition)
      .field("m_Colors", &Selectable::m_Colors)
      .field("m_SpriteState", &Selectable::m_SpriteState)
      .field("m_ObjectStates", &Selectable::m_ObjectStates);
  (void)Reflect<Button>(RegisterFactory::No);
  // m_Graphic is a member of Toggle itself, apart from the m_TargetGraphic registered on
  // Selectable.
  Reflect<Toggle>(RegisterFactory::No)
      .field("m_IsOn", &Toggle::m_IsOn)
      .field("m_Group", &Toggle::m_Group)
      .field("m_Graphic", &Toggle::m_Graphic);
  Reflect<ToggleGroup>(RegisterFactory::No).field("m_AllowSwitchOff", &ToggleGroup::m_AllowSwitchOff);
  ReflectEnum<InputField::ContentType>("InputField.ContentType")
      .value("Standard", InputField::ContentType::Standard)
      .value("IntegerNumber", InputField::ContentType::IntegerNumber)
      .value("DecimalNumber", InputField::ContentType::DecimalNumber)
      .value("Password", InputField::ContentType::Password);
  // The string m_Text is used for the Text component too. The class in the pointer to member
  // decides which one is meant, so a line copied between chains needs its qualifier changed.
  Reflect<InputField>(RegisterFactory::No)
      .field("m_TextComponent", &InputField::m_TextComponent)
      .field("m_Placeholder", &InputField::m_Placeholder)
      .field("m_Text", &InputField::m_Text)
      .field("m_CharacterLimit", &InputField::m_CharacterLimit)
      .field("m_ContentType", &InputField::m_ContentType)
      .field("m_ReadOnly", &InputField::m_ReadOnly)
      .field("m_CaretBlinkRate", &InputField::m_CaretBlinkRate)
      .field("m_CaretWidth", &InputField::m_CaretWidth);
  ReflectEnum<ScrollRect::MovementType>("ScrollRect.MovementType")
      .value("Unrestricted", ScrollRect::MovementType::Unrestricted)
      .value("Elastic", ScrollRect::MovementType::Elastic)
      .value("Clamped", ScrollRect::MovementType::Clamped);
  // The names of ScrollRect::ScrollbarVisibility are registered in registerSliderFields, not
  // beside MovementType, so a new visibility value is added there.
  Reflect<ScrollRect>(RegisterFactory::No)
      .field("m_Content", &ScrollRect::m_Content)
      .field("m_Viewport", &ScrollRect::m_Viewport)
      .field("m_Horizontal", &ScrollRect::m_Horizontal)
      .field("m_Vertical", &ScrollRect::m_Vertical)
      .field("m_MovementType", &ScrollRect::m_MovementType)
      .field("m_Elasticity", &ScrollRect::m_Elasticity)
      .field("m_Inertia", &ScrollRect::m_Inertia)
      .field("m_DecelerationRate", &ScrollRect::m_DecelerationRate)
      .field("m_ScrollSensitivity", &ScrollRect::m_ScrollSensitivity)
      .field("m_HorizontalScrollbar", &ScrollRect::m_HorizontalScrollbar)
      .field("m_VerticalScrollbar", &ScrollRect::m_VerticalScrollbar)
      .field("m_HorizontalScrollbarVisibility", &ScrollRect::m_HorizontalScrollbarVisibility)
      .field("m_VerticalScrollbarVisibility", &ScrollRect::m_VerticalScrollbarVisibility);
  // Nothing further down in this function refers to the slider or scrollbar types registered by
  // this call.
  registerSliderFields();
  // Registered before LayoutGroup, whose m_Padding is described next to it. The four edges are
  // separate named fields, so their order in the struct does not matter to the names.
  ReflectRecord<RectOffset>("RectOffset")
      .field("m_Left", &RectOffset::left)
      .field("m_Right", &RectOffset::right)
      .field("m_Top", &RectOffset::top)
      .field("m_Bottom", &RectOffset::bottom);
  // The nine value names are the same as those of TextAnchor, but the types are distinct. A change
  // to one list does not reach the other.
  ReflectEnum<ChildAlignment>("ChildAlignment")
      .value("UpperLeft", ChildAlignment::UpperLeft)
      .value("UpperCenter", ChildAlignment::UpperCenter)
      .value("UpperRight", ChildAlignment::UpperRight)
      .value("MiddleLeft", ChildAlignment::MiddleLeft)
      .value("MiddleCenter", ChildAlignment::MiddleCenter)
      .value("MiddleRight", ChildAlignment::MiddleRight)
      .value("LowerLeft", ChildAlignment::LowerLeft)
      .value("LowerCenter", ChildAlignment::LowerCenter)
      .value("LowerRight", ChildAlignment::LowerRight);
  Reflect<LayoutGroup>(RegisterFactory::No)
      .field("m_Padding", &LayoutGroup::m_Padding)
      .field("m_ChildAlignment", &LayoutGroup::m_ChildAlignment);
  // Holds the fields for both directions: the horizontal and vertical layout groups registered
  // next add none of their own.
  Reflect<HorizontalOrVerticalLayoutGroup>(RegisterFactory::No)
      .field("m_Spacing", &HorizontalOrVerticalLayoutGroup::m_Spacing)
      .field("m_ChildControlWidth", &HorizontalOrVerticalLayoutGroup::m_ChildControlWidth)
      .field("m_ChildControlHeight", &HorizontalOrVerticalLayoutGroup::m_ChildControlHeight);
  (void)Reflect<HorizontalLayoutGroup>(RegisterFactory::No);
  (void)Reflect<VerticalLayoutGroup>(RegisterFactory::No);
  using Grid = GridLayoutGroup;
  // Grid is merely a local alias. The registered strings spell out GridLayoutGroup, so renaming
  // the alias leaves the serialised names alone.
  ReflectEnum<Grid::Corner>("GridLayoutGroup.Corner")
      .value("UpperLeft", Grid::Corner::UpperLeft)
      .value("UpperRight", Grid::Corner::UpperRight)
      .value("LowerLeft", Grid::Corner::LowerLeft)
      .value("LowerRight", Grid::Corner::LowerRight);
  ReflectEnum<Grid::Axis>("GridLayoutGroup.Axis").value("Horizontal", Grid::Axis::Horizontal).value("Vertical", Grid::Axis::Vertical);
  ReflectEnum<Grid::Constraint>("GridLayoutGroup.Constraint")
      .value("Flexible", Grid::Constraint::Flexible)
      .value("FixedColumnCount", Grid::Constraint::FixedColumnCount)
      .value("FixedRowCount", Grid::Constraint::FixedRowCount);
  // There is a single m_ConstraintCount and no separate column and row counts. m_Spacing is the
  // grid's own member, unrelated to the entry of the same name on HorizontalOrVerticalLayoutGroup.
  Reflect<Grid>(RegisterFactory::No)
      .field("m_CellSize", &Grid::m_CellSize)
      .field("m_Spacing", &Grid::m_Spacing)
      .field("m_StartCorner", &Grid::m_StartCorner)
      .field("m_StartAxis", &Grid::m_StartAxis)
      .field("m_Constraint", &Grid::m_Constraint)
      .field("m_ConstraintCount", &Grid::m_ConstraintCount);
  // One enumeration is registered for two fields, m_HorizontalFit and m_VerticalFit, so each axis
  // can hold a different mode.
  ReflectEnum<ContentSizeFitter::FitMode>("ContentSizeFitter.FitMode")
      .value("Unconstrained", ContentSizeFitter::FitMode::Unconstrained)
      .value("MinSize", ContentSizeFitter::FitMode::MinSize)
      .value("PreferredSize", ContentSizeFitter::FitMode::PreferredSize);
  Reflect<ContentSizeFitter>(RegisterFactory::No)
      .field("m_HorizontalFit", &ContentSizeFitter::m_HorizontalFit)
      .field("m_VerticalFit", &ContentSizeFitter::m_VerticalFit);
}

}  // namespace korva
