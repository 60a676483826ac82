// The engine classes in registration order (bases before the classes deriving from them).
#include "binding/engine/EngineWraps.h"

namespace korva::binding {

// Hands one State to each per-class registration function in turn, so a single call gives scripts
// the engine's classes. A wrap names its base as a template argument, as in
// beginClass<RectTransform, Transform>, so the call for a new class goes below its base's. Nothing
// is caught here: a wrap that throws leaves the later ones unregistered.
void wrap_Engine(State& s) {
  wrap_Object(s);
  wrap_Component(s);
  wrap_Behaviour(s);
  wrap_Transform(s);
  wrap_RectTransform(s);
  wrap_GameObject(s);
  wrap_Debug(s);
  wrap_Application(s);
  wrap_Time(s);
  wrap_Screen(s);
  wrap_Input(s);
  wrap_Touch(s);
  wrap_TextAsset(s);
  wrap_AudioClip(s);
  wrap_AudioSource(s);
  wrap_AudioListener(s);
  wrap_Tween(s);
  wrap_Tweener(s);
  wrap_Sequence(s);
  wrap_TweenControl(s);
  wrap_TweenCallbacks(s);
  wrap_Texture2D(s);
  wrap_RenderTexture(s);
  wrap_Shader(s);
  wrap_Material(s);
  wrap_Sprite(s);
  wrap_SortingLayer(s);
  wrap_Renderer(s);
  wrap_SpriteRenderer(s);
  wrap_Camera(s);
  wrap_Canvas(s);
  wrap_CanvasScaler(s);
  wrap_CanvasGroup(s);
  wrap_GraphicRaycaster(s);
  wrap_VertexHelper(s);
  wrap_Graphic(s);
  wrap_EventData(s);
  wrap_BaseMeshEffect(s);
  wrap_Shadow(s);
  wrap_Mask(s);
  wrap_RectMask2D(s);
  wrap_Image(s);
  wrap_RawImage(s);
  wrap_Font(s);
  wrap_Text(s);
  wrap_Selectable(s);
  wrap_Button(s);
  wrap_Toggle(s);
  wrap_ToggleGroup(s);
  wrap_Slider(s);
  wrap_Scrollbar(s);
  wrap_InputField(s);
  wrap_ScrollRect(s);
  wrap_LayoutGroup(s);
  // Also registers HorizontalLayoutGroup and VerticalLayoutGroup, which therefore have no call of
  // their own.
  wrap_HorizontalOrVerticalLayoutGroup(s);
  wrap_GridLayoutGroup(s);
  wrap_ContentSizeFitter(s);
  wrap_LayoutRebuilder(s);
}

}  // namespace korva::binding
