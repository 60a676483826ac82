// Audio sources and the listener for scripts: clip, loop, volume, pitch, position in the clip, mute,
// play, delayed play, pause, stop, one-shots, play-at-point; the application's pause and volume.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"

namespace korva::binding {

void wrap_AudioSource(State& s) {
  using A = AudioSource;
  beginClass<A, Behaviour>(s, "AudioSource")
      .property<&A::clip, &A::setClip>("clip")
      .property<&A::loop, &A::setLoop>("loop")
      .property<&A::volume, &A::setVolume>("volume")
      .property<&A::pitch, &A::setPitch>("pitch")
      .property<&A::time, &A::setTime>("time")
      .property<&A::timeSamples, &A::setTimeSamples>("timeSamples")
      .property<&A::mute, &A::setMute>("mute")
      .property<&A::spatialBlend, &A::setSpatialBlend>("spatialBlend")
      .property<&A::playOnAwake, &A::setPlayOnAwake>("playOnAwake")
      .property<&A::isPlaying>("isPlaying")
      .method("Play", [](A* a) { a->Play(); })
      .method("Play", [](A* a, double delay) { a->Play(delay); })
      .method("PlayDelayed", [](A* a, double delay) { a->Play(delay); })
      .method("Pause", &A::Pause)
      .method("UnPause", &A::UnPause)
      .method("Stop", &A::Stop)
      .method("PlayOneShot", &A::PlayOneShot, Defaults{1.f})
      .function("PlayClipAtPoint", &A::PlayClipAtPoint, Defaults{1.f});
  beginClass<AudioListener, Behaviour>(s, "AudioListener")
      .staticProperty<&AudioListener::pause, &AudioListener::setPause>("pause")
      .staticProperty<&AudioListener::volume, &AudioListener::setVolume>("volume");
}

}  // namespace korva::binding
