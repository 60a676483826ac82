/*
 * Exposes the sound manager's playback operations and its two volumes to scripts. A script may
 * leave out a completion callback: it becomes an empty std::function, which the manager tests
 * before calling. Writing BgmVolume runs the C++ setter, so it fails before Awake.
 */
#include "host/sound/wrap_SoundManager.h"

#include "binding/Class.h"
#include "host/sound/SoundManager.h"

namespace korva::host {

void wrap_SoundManager(binding::State& s) {
  using M = SoundManager;
  using Callback = std::optional<M::Callback>;
  // Defaults repeats the C++ default arguments, which a function pointer does not carry:
  // PlaySoundEffect(clip) uses the effect source at volume 1.
  binding::beginClass<M, Behaviour>(s, "SoundManager")
      .function("PauseBgm", &M::PauseBgm)
      .function("PlaySoundEffect", &M::PlaySoundEffect, binding::Defaults{true, 1.f})
      .function("PlayMusic", &M::PlayMusic)
      .function("StopMusic", &M::StopMusic)
      .function("ContinuePlayBgm", &M::ContinuePlayBgm)
      .function("PlaySound", &M::PlaySound)
      .function("SetAudioPitch", [](float pitch, float duration, Callback done) {
        M::SetAudioPitch(pitch, duration, done.value_or(nullptr));
      })
      .function("SetAudioVolume", [](float percent, float duration, Callback done) {
        M::SetAudioVolume(percent, duration, done.value_or(nullptr));
      })
      .staticProperty<&M::BgmVolume, &M::SetBgmVolume>("BgmVolume")
      .staticProperty<&M::SoundEffectVolume, &M::SetSoundEffectVolume>("SoundEffectVolume");
}

}  // namespace korva::host
