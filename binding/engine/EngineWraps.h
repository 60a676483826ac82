#pragma once
// Registration of the engine classes scripts see: one function per class, called in this order.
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
void wrap_TextAsset(State& s);
// All of the above, in order.
void wrap_Engine(State& s);

}  // namespace korva::binding
