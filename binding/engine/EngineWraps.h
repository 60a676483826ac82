#pragma once
// Registration of the engine classes scripts see: one function per class (one file each, wrap_<Class>.cpp),
// called in this order, bases before the classes deriving from them. A class's properties and
// enumerations come from its description (`describe` in its header); the wrap file adds methods, static
// members and events.
#include "binding/State.h"

namespace korva::binding {

void wrap_Object(State& s);
void wrap_Component(State& s);
void wrap_Behaviour(State& s);
void wrap_Transform(State& s);
void wrap_RectTransform(State& s);
void wrap_GameObject(State& s);
void wrap_Debug(State& s);
void wrap_Application(State& s);
void wrap_Time(State& s);
void wrap_Screen(State& s);
void wrap_Input(State& s);
void wrap_Touch(State& s);
void wrap_TextAsset(State& s);
void wrap_AudioClip(State& s);
void wrap_AudioSource(State& s);
void wrap_AudioListener(State& s);
void wrap_Tween(State& s);
void wrap_Tweener(State& s);
void wrap_Sequence(State& s);
void wrap_TweenControl(State& s);
void wrap_TweenCallbacks(State& s);
void wrap_Texture2D(State& s);
void wrap_RenderTexture(State& s);
void wrap_Shader(State& s);
void wrap_Material(State& s);
void wrap_Sprite(State& s);
void wrap_SortingLayer(State& s);
void wrap_Renderer(State& s);
void wrap_SpriteRenderer(State& s);
void wrap_Camera(State& s);
void wrap_Canvas(State& s);
void wrap_CanvasScaler(State& s);
void wrap_CanvasGroup(State& s);
void wrap_GraphicRaycaster(State& s);
// The vertex stream, its vertices and the lists mesh code hands around.
void wrap_VertexHelper(State& s);
void wrap_Graphic(State& s);
// What pointer events tell their handlers.
void wrap_EventData(State& s);
void wrap_BaseMeshEffect(State& s);
void wrap_Shadow(State& s);
void wrap_Mask(State& s);
void wrap_RectMask2D(State& s);
void wrap_Image(State& s);
void wrap_RawImage(State& s);
void wrap_Font(State& s);
void wrap_Text(State& s);
void wrap_Selectable(State& s);
void wrap_Button(State& s);
void wrap_Toggle(State& s);
void wrap_ToggleGroup(State& s);
void wrap_Slider(State& s);
void wrap_Scrollbar(State& s);
void wrap_InputField(State& s);
void wrap_ScrollRect(State& s);
void wrap_LayoutGroup(State& s);
void wrap_HorizontalOrVerticalLayoutGroup(State& s);
void wrap_GridLayoutGroup(State& s);
void wrap_ContentSizeFitter(State& s);
void wrap_LayoutRebuilder(State& s);
// All of the above, in order.
void wrap_Engine(State& s);

}  // namespace korva::binding
