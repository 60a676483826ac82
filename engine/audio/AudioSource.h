#pragma once
// A sound source on a game object: one clip played, paused, stopped and looped, plus overlapping
// one-shots. 2D (spatial blend 0) is heard unpanned at full level; above 0 the source is placed at its
// object's position relative to the audio listener.
#include <memory>
#include <vector>

#include "engine/assets/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace korva {

class Voice;

class AudioSource : public Behaviour {
  KORVA_OBJECT(AudioSource, Behaviour)
 public:
  AudioSource();
  ~AudioSource() override;

  // The clip played by Play (nullptr when none or destroyed).
  AudioClip* clip() const { return m_clip.get(); }
  // Changes the clip; a playing source stops.
  void setClip(AudioClip* clip);
  // Whether the clip starts again when it ends (also while it plays).
  bool loop() const { return m_loop; }
  void setLoop(bool loop);
  // Level 0..1.
  float volume() const { return m_volume; }
  void setVolume(float volume);
  // Playback speed; 2 plays an octave higher in half the time.
  float pitch() const { return m_pitch; }
  void setPitch(float pitch);
  // Silences the source (and its one-shots) without stopping it.
  bool mute() const { return m_mute; }
  void setMute(bool mute);
  // 0: 2D; above 0: placed in 3D (taken when the clip starts playing).
  float spatialBlend() const { return m_spatialBlend; }
  void setSpatialBlend(float blend);
  // Plays the clip when the source wakes (prefab and scene objects that name a clip); on by default.
  bool playOnAwake() const { return m_playOnAwake; }
  void setPlayOnAwake(bool play) { m_playOnAwake = play; }
  // Playback position of the clip in seconds, and in sample frames.
  float time() const;
  void setTime(float seconds);
  int timeSamples() const;
  void setTimeSamples(int frames);
  // True while the clip plays or waits for a delayed start.
  bool isPlaying() const;

  // Plays the clip from the set time (resumes a paused source; restarts a playing one).
  void Play();
  // Plays the clip after `delay` seconds of audio.
  void Play(double delaySeconds);
  // Holds the clip and the one-shots where they are.
  void Pause();
  // Carries on after Pause.
  void UnPause();
  // Stops the clip and the one-shots; the time goes back to 0.
  void Stop();
  // Plays a clip once over whatever plays, at the source's volume times `volumeScale`.
  void PlayOneShot(AudioClip* clip, float volumeScale = 1);
  // Plays a clip once at a point through a temporary object that goes away when the clip ends.
  static void PlayClipAtPoint(AudioClip* clip, Vector3 position, float volume = 1);

  // One-shots still sounding.
  int oneShotCount() const;

  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Every source follows its settings and object (the audio frame calls it before mixing).
  static void syncAll();
  // Finished one-shots go away, and so do finished temporary objects (after mixing).
  static void finishAll();

  template <class D>
  static void describe(D& d) {
    using A = AudioSource;
    d.property("clip", getter<&A::clip>, setter<&A::setClip>).prefab("clip");
    d.property("loop", getter<&A::loop>, setter<&A::setLoop>).prefab("loop");
    d.property("volume", getter<&A::volume>, setter<&A::setVolume>).prefab("volume");
    d.property("pitch", getter<&A::pitch>, setter<&A::setPitch>).prefab("pitch");
    d.property("time", getter<&A::time>, setter<&A::setTime>);
    d.property("timeSamples", getter<&A::timeSamples>, setter<&A::setTimeSamples>);
    d.property("mute", getter<&A::mute>, setter<&A::setMute>).prefab("mute");
    d.property("spatialBlend", getter<&A::spatialBlend>, setter<&A::setSpatialBlend>).prefab("spatialBlend");
    d.property("playOnAwake", getter<&A::playOnAwake>, setter<&A::setPlayOnAwake>).prefab("playOnAwake");
    d.property("isPlaying", getter<&A::isPlaying>);
  }

 private:
  void sync();
  void finish();
  bool spatial() const { return m_spatialBlend > 0; }
  float gain() const { return m_mute ? 0.f : m_volume; }

  Ref<AudioClip> m_clip;
  bool m_loop = false;
  float m_volume = 1, m_pitch = 1, m_spatialBlend = 0;
  bool m_mute = false;
  bool m_playOnAwake = true;
  bool m_paused = false;
  bool m_temporary = false;    // made by PlayClipAtPoint
  int64_t m_pendingFrame = 0;  // where Play starts from while stopped
  std::unique_ptr<Voice> m_voice;
  struct Shot;
  std::vector<Shot> m_shots;
};

}  // namespace korva
