#pragma once
// Registration of the procedural images, vertex effects and text helpers for scripts: one function per
// class, called from the catalogue (host/boot/LuaBinder.cpp) in its order.
namespace korva::binding {
class State;
}

namespace korva::host {

void wrap_BrokenLineImage(binding::State& s);
void wrap_CircleImage(binding::State& s);
void wrap_CustomImage(binding::State& s);
void wrap_GradientColor(binding::State& s);
void wrap_GraphicOutline(binding::State& s);
void wrap_RoundRectangleImage(binding::State& s);
void wrap_TextNonBreakingSpace(binding::State& s);
void wrap_TextSpacing(binding::State& s);
void wrap_LinkImageText(binding::State& s);

}  // namespace korva::host
