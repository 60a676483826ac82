// Audio clips for scripts: length, sample count, channels, rate and whether the clip streams.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/assets/AudioClip.h"

namespace korva::binding {

void wrap_AudioClip(State& s) {
  beginClass<AudioClip, Object>(s, "AudioClip")
      .property<&AudioClip::length>("length")
      .property<&AudioClip::samples>("samples")
      .property<&AudioClip::channels>("channels")
      .property<&AudioClip::frequency>("frequency")
      .property<&AudioClip::streamed>("streamed");
}

}  // namespace korva::binding
