#pragma once
// Registration of SoundManager for scripts.
#include "binding/State.h"

namespace korva::host {

void wrap_SoundManager(binding::State& s);

}  // namespace korva::host
