/*
 * Plays music and overlapping effects through two audio sources that Awake adds to the manager's
 * object and that the static operations reach through the shared state. Fades and ramps are tweens
 * targeted at that object, so one Kill in PauseBgm or StopMusic ends them. The volume setting is
 * kept apart from the music source's actual volume, so the level can be put back after a fade or
 * ducking. With no music source, calls that go through musicSource() throw, while the others skip
 * it.
 */
#include "host/sound/SoundManager.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "binding/Messages.h"
#include "engine/core/Camera.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"
#include "host/Messages.h"

namespace korva::host {

SoundManager::State SoundManager::s;

namespace {
// The binding layer's missing-object error, for scene content that is not there.
[[noreturn]] void missing(std::string_view type) {
  throw std::runtime_error(msg::format(binding::msg::kDestroyed, {type}));
}

// The operations that need the set-up stop with the missing-object error when it has not run.
AudioSource& musicSource() {
  if (AudioSource* m = SoundManager::s.m_bgMusic.get()) return *m;
  missing("AudioSource");
}
}  // namespace

void SoundManager::Awake() {
  s.m_gameObject = gameObject();
  AudioSource* music = gameObject()->AddComponent<AudioSource>();
  music->setLoop(true);
  music->setPlayOnAwake(false);
  s.m_bgMusic = music;
  AudioSource* effect = gameObject()->AddComponent<AudioSource>();
  effect->setLoop(false);
  effect->setPlayOnAwake(false);
  s.m_effectMusic = effect;
}

// Returns the setting, which differs from what is heard while a fade or ducking is in progress.
float SoundManager::BgmVolume() {
  return s.m_fMusicVolum;
}

void SoundManager::SetBgmVolume(float value) {
  // Stored before musicSource() can throw, so the new setting is kept even when the set-up has not
  // run.
  s.m_fMusicVolum = value;
  musicSource().setVolume(value);
}

float SoundManager::SoundEffectVolume() {
  AudioSource* e = s.m_effectMusic.get();
  return e ? e->volume() : 0.f;
}

void SoundManager::SetSoundEffectVolume(float value) {
  if (AudioSource* e = s.m_effectMusic.get()) e->setVolume(value);
}

void SoundManager::PauseBgm() {
  TweenRunner::Kill(s.m_gameObject.get());
  if (AudioSource* m = s.m_bgMusic.get()) {
    m->Pause();
    // A fade cut short leaves the source at a partial volume, so the setting is applied again;
    // this also ends ducking. The pitch is not put back.
    SetBgmVolume(s.m_fMusicVolum);
  }
}

void SoundManager::PlaySoundEffect(AudioClip* audioClip, bool defAudio, float volume) {
  if (!audioClip) return;
  if (!defAudio) {
    // The scene's main camera is scene content: without one the operation stops, as any missing object.
    Camera* cam = Camera::main();
    if (!cam) missing("Camera");
    // Bypasses the effect source, so SetSoundEffectVolume has no influence here and only the
    // volume argument counts.
    AudioSource::PlayClipAtPoint(audioClip, cam->transform()->position(), volume);
    return;
  }
  if (AudioSource* e = s.m_effectMusic.get()) e->PlayOneShot(audioClip, volume);
}

void SoundManager::PlayMusic(AudioClip* musicClip, bool loop, float fadeDuration, float atTime) {
  AudioSource* music = s.m_bgMusic.get();
  if (!music || !musicClip) return;
  // The clip already playing just takes the new loop flag; fadeDuration and atTime are ignored.
  if (music->clip() == musicClip) {
    if (music->isPlaying()) {
      music->setLoop(loop);
      return;
    }
    music->Play();
    // A clip stopped at 12 seconds goes on from 12, whatever atTime the caller passed.
    atTime = s.m_nAudioPosition;
  }
  if (Mathf::Approximately(fadeDuration, 0)) {
    music->setClip(musicClip);
    music->setLoop(loop);
    music->setTime(atTime);
    music->Play();
  } else {
    float startVolume = music->volume();
    Ref<AudioSource> source = music;
    Ref<AudioClip> clip = musicClip;
    // The old clip fades to 0 first, and only the completion step swaps clips and restores
    // startVolume. The source is checked again in both lambdas because it may be gone by then.
    Tweens::FromTo(startVolume, 0, fadeDuration,
                   [source](float v) {
                     if (source) source->setVolume(v);
                   })
        ->SetTarget(s.m_gameObject.get())
        .OnComplete([source, clip, loop, atTime, startVolume] {
          if (!source) return;
          source->setVolume(startVolume);
          source->setClip(clip.get());
          source->setLoop(loop);
          source->setTime(atTime);
          source->Play();
        });
  }
  // The saved position serves one start only. A pending fade is unaffected, since its lambda holds
  // its own copy of atTime.
  s.m_nAudioPosition = 0;
}

void SoundManager::StopMusic() {
  TweenRunner::Kill(s.m_gameObject.get());
  if (AudioSource* m = s.m_bgMusic.get()) {
    // Read before Stop, so the saved value cannot depend on what stopping does to the position.
    s.m_nAudioPosition = m->time();
    m->Stop();
    SetBgmVolume(s.m_fMusicVolum);
  }
}

void SoundManager::ContinuePlayBgm() {
  if (AudioSource* m = s.m_bgMusic.get()) m->Play();
}

void SoundManager::PlaySound(AudioClip* soundClip, float volume) {
  // Sharing the music source means that a fade or ducking also lowers this sound.
  musicSource().PlayOneShot(soundClip, volume);
}

void SoundManager::SetAudioPitch(float pitch, float duration, Callback onComplete) {
  AudioSource& music = musicSource();
  if (Mathf::Approximately(duration, 0)) {
    music.setPitch(pitch);
    if (onComplete) onComplete();
    return;
  }
  Ref<AudioSource> source = &music;
  auto tween = Tweens::FromTo(music.pitch(), pitch, duration, [source](float v) {
    if (source) source->setPitch(v);
  });
  tween->SetTarget(s.m_gameObject.get());
  if (onComplete) tween->OnComplete(std::move(onComplete));
}

void SoundManager::SetAudioVolume(float fPercent, float duration, Callback onComplete) {
  AudioSource& music = musicSource();
  // A share of the setting, not of the current volume: 0.5 with a setting of 0.8 gives 0.4, and
  // repeated calls do not compound. The setting stays unchanged, so a later call with 1 returns to
  // it.
  float target = std::max(fPercent, 0.f) * s.m_fMusicVolum;
  if (Mathf::Approximately(duration, 0)) {
    if (onComplete) onComplete();
    music.setVolume(target);
    return;
  }
  Ref<AudioSource> source = &music;
  auto tween = Tweens::FromTo(music.volume(), target, duration, [source](float v) {
    if (source) source->setVolume(v);
  });
  tween->SetTarget(s.m_gameObject.get());
  if (onComplete) tween->OnComplete(std::move(onComplete));
}

void SoundManager::reset() {
  // Only the references and values are dropped; the audio sources stay on their object.
  s = State{};
}

}  // namespace korva::host
