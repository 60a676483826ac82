// Audio clips for scripts (length, sample count, channels, rate, streaming: AudioClip::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/assets/AudioClip.h"

namespace korva::binding {

void wrap_AudioClip(State& s) {
  beginClass<AudioClip, Object>(s, "AudioClip");
}

}  // namespace korva::binding
