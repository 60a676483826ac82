// The audio listener for scripts: the application's pause and volume.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/audio/AudioListener.h"

namespace korva::binding {

void wrap_AudioListener(State& s) {
  beginClass<AudioListener, Behaviour>(s, "AudioListener")
      .staticProperty<&AudioListener::pause, &AudioListener::setPause>("pause")
      .staticProperty<&AudioListener::volume, &AudioListener::setVolume>("volume");
}

}  // namespace korva::binding
