// Audio sources for scripts: play, delayed play, pause, stop, one-shots, play-at-point (the clip, loop,
// volume, pitch, position, mute and the rest: AudioSource::describe).
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/audio/AudioSource.h"

namespace korva::binding {

void wrap_AudioSource(State& s) {
  using A = AudioSource;
  beginClass<A, Behaviour>(s, "AudioSource")
      .method("Play", [](A* a) { a->Play(); })
      .method("Play", [](A* a, double delay) { a->Play(delay); })
      .method("PlayDelayed", [](A* a, double delay) { a->Play(delay); })
      .method("Pause", &A::Pause)
      .method("UnPause", &A::UnPause)
      .method("Stop", &A::Stop)
      .method("PlayOneShot", &A::PlayOneShot, Defaults{1.f})
      .function("PlayClipAtPoint", &A::PlayClipAtPoint, Defaults{1.f});
}

}  // namespace korva::binding
