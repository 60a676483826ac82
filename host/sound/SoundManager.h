#pragma once
// Background music and sound effects for the scripts: a looping music source that fades, pauses, stops
// and resumes at a remembered position, and an effect source for overlapping one-shots. All state is
// process-wide; every operation but the set-up is static.
#include <functional>

#include "engine/assets/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace korva::host {

class SoundManager : public Behaviour {
  KORVA_OBJECT(SoundManager, Behaviour)
 public:
  using Callback = std::function<void()>;

  // The manager's process-wide state.
  struct State {
    Ref<AudioSource> m_bgMusic;       // music: looping, not playing on creation
    Ref<AudioSource> m_effectMusic;   // effects: not looping, not playing on creation
    float m_nAudioPosition = 0;       // seconds saved by StopMusic for the same clip's next PlayMusic
    float m_fMusicVolum = 1;          // the music volume setting, 0..1
    Ref<GameObject> m_gameObject;     // carries the manager; every tween of the manager is attached to it
  };
  static State s;

  // The set-up: the music and effect sources on this object (a later manager takes over).
  void Awake() override;

  // The music volume setting.
  static float BgmVolume();
  // Sets the music volume setting and the music source's volume.
  static void SetBgmVolume(float value);
  // The effect source's volume (0 before the set-up).
  static float SoundEffectVolume();
  // Sets the effect source's volume.
  static void SetSoundEffectVolume(float value);
  // Pauses the music (dropping a running fade); the position is not saved.
  static void PauseBgm();
  // Plays an effect once: on the effect source (defAudio), or at the main camera through a temporary object.
  static void PlaySoundEffect(AudioClip* audioClip, bool defAudio = true, float volume = 1);
  // Plays music: fades the current music out over fadeDuration seconds (0: at once), then starts the clip
  // at atTime (the saved position when it is the clip that was stopped).
  static void PlayMusic(AudioClip* musicClip, bool loop, float fadeDuration, float atTime);
  // Stops the music, saving its position and dropping a running fade.
  static void StopMusic();
  // Lets the music play again (after PauseBgm it continues where it was).
  static void ContinuePlayBgm();
  // Plays a clip once on the music source at volume times the music source's volume.
  static void PlaySound(AudioClip* soundClip, float volume);
  // Changes the music's pitch, over duration seconds (0: at once), then calls onComplete.
  static void SetAudioPitch(float pitch, float duration, Callback onComplete);
  // Scales the music to fPercent of the setting for a while (ducking), over duration seconds.
  static void SetAudioVolume(float fPercent, float duration, Callback onComplete);

  // Forgets every static field (tests).
  static void reset();
};

}  // namespace korva::host
