/*
 * Gives each source one main voice for its clip and a separate voice for every one-shot, and turns
 * the source's settings into voice settings. Volume, pitch and mute are pushed at once through
 * sync, which syncAll also runs to follow the object's position; finishAll then drops ended
 * one-shots and temporary objects. While the main voice is neither active nor paused, the playback
 * time lives in m_pendingFrame, and Play hands it to the voice. Constructors and destructors keep
 * a shared list of sources, which the two static passes walk.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/Voice.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace korva {

// The scale is kept beside the voice because sync recomputes the gain from the source's current
// volume and mute.
struct AudioSource::Shot {
  std::unique_ptr<Voice> voice;
  float scale = 1;
};

namespace {
// Never destroyed: sources freed during static destruction still take themselves off it.
std::vector<AudioSource*>& sources() {
  static auto* s = new std::vector<AudioSource*>;
  return *s;
}
}  // namespace

AudioSource::AudioSource() : m_voice(std::make_unique<Voice>()) {
  sources().push_back(this);
}

AudioSource::~AudioSource() {
  std::erase(sources(), this);
}

void AudioSource::setClip(AudioClip* clip) {
  Stop();
  m_clip = clip;
}

void AudioSource::setLoop(bool loop) {
  m_loop = loop;
  m_voice->setLoop(loop);
}

void AudioSource::setVolume(float volume) {
  m_volume = std::clamp(volume, 0.f, 1.f);
  sync();
}

void AudioSource::setPitch(float pitch) {
  m_pitch = pitch;
  sync();
}

void AudioSource::setMute(bool mute) {
  m_mute = mute;
  sync();
}

void AudioSource::setSpatialBlend(float blend) {
  m_spatialBlend = std::clamp(blend, 0.f, 1.f);
}

float AudioSource::time() const {
  AudioClip* c = m_clip.get();
  return c && c->frequency() > 0 ? float(double(timeSamples()) / c->frequency()) : 0.f;
}

void AudioSource::setTime(float seconds) {
  AudioClip* c = m_clip.get();
  if (!c || !std::isfinite(seconds)) return;
  // At 44100 Hz, 0.5 s becomes frame 22050; a negative time counts as 0.
  setTimeSamples(int(std::llround(double(std::max(0.f, seconds)) * c->frequency())));
}

// A voice whose clip ended by itself still holds the clip but is neither active nor paused, so the
// time then comes from the pending frame.
int AudioSource::timeSamples() const {
  if (m_voice->clip() && (m_voice->active() || m_voice->paused())) return int(m_voice->position());
  return int(m_pendingFrame);
}

void AudioSource::setTimeSamples(int frames) {
  AudioClip* c = m_clip.get();
  if (!c) return;
  int64_t f = std::clamp<int64_t>(frames, 0, std::max(0, c->samples() - 1));
  if (m_voice->clip() && (m_voice->active() || m_voice->paused()))
    m_voice->seek(f);
  else
    m_pendingFrame = f;
}

bool AudioSource::isPlaying() const {
  return m_voice->active();
}

void AudioSource::Play() {
  Play(0.0);
}

void AudioSource::Play(double delaySeconds) {
  // Only an undelayed Play of the same clip resumes; a delayed one starts the voice anew.
  if (m_paused && delaySeconds <= 0 && m_voice->clip() == m_clip.get()) {
    UnPause();
    return;
  }
  m_paused = false;
  AudioClip* c = m_clip.get();
  if (!c) return;
  int64_t from = m_voice->active() ? 0 : m_pendingFrame;
  m_pendingFrame = 0;
  int64_t delay = delaySeconds > 0 ? int64_t(std::llround(delaySeconds * AudioEngine::kSampleRate)) : 0;
  // Runs before play so that a voice whose clip was destroyed is stopped, and gain, pitch and
  // position are current when the sound starts.
  sync();
  m_voice->play(c, from, m_loop, spatial(), AudioEngine::clock() + delay);
}

void AudioSource::Pause() {
  if (!m_voice->active() && m_shots.empty()) return;
  m_paused = true;
  m_voice->pause();
  for (Shot& s : m_shots) s.voice->pause();
}

void AudioSource::UnPause() {
  if (!m_paused) return;
  m_paused = false;
  m_voice->resume();
  for (Shot& s : m_shots) s.voice->resume();
}

void AudioSource::Stop() {
  m_voice->stop();
  m_shots.clear();
  m_paused = false;
  m_pendingFrame = 0;
}

void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale) {
  if (!clip) return;
  Shot shot{std::make_unique<Voice>(), std::max(0.f, volumeScale)};
  // The voice clamps the product: volume 0.5 with scale 3 gives 1.5, heard as 1.
  shot.voice->setGain(gain() * shot.scale);
  shot.voice->setPitch(m_pitch);
  if (transform()) shot.voice->setPosition(transform()->position());
  if (shot.voice->play(clip, 0, false, spatial(), AudioEngine::clock())) m_shots.push_back(std::move(shot));
}

void AudioSource::PlayClipAtPoint(AudioClip* clip, Vector3 position, float volume) {
  if (!clip) return;
  GameObject* go = GameObject::Create("One shot audio");
  go->transform()->setPosition(position);
  auto* source = go->AddComponent<AudioSource>();
  source->m_temporary = true;
  source->m_clip = clip;
  source->m_spatialBlend = 1;
  source->setVolume(volume);
  source->Play();
  // Play reports no failure, so a clip that could not start is noticed here and its object
  // destroyed without waiting for finishAll.
  if (!source->isPlaying()) Object::Destroy(go);
}

int AudioSource::oneShotCount() const {
  return int(m_shots.size());
}

void AudioSource::Awake() {
  if (m_playOnAwake && m_clip) Play();
}

void AudioSource::OnDisable() {
  Stop();
}

void AudioSource::OnDestroy() {
  Stop();
}

void AudioSource::sync() {
  Vector3 at = transform() ? transform()->position() : Vector3{};
  if (m_voice->orphaned()) m_voice->stop();
  m_voice->setGain(gain());
  m_voice->setPitch(m_pitch);
  m_voice->setPosition(at);
  for (Shot& s : m_shots) {
    s.voice->setGain(gain() * s.scale);
    s.voice->setPitch(m_pitch);
    s.voice->setPosition(at);
  }
}

void AudioSource::finish() {
  // A paused shot is inactive too, so the second test keeps it for UnPause.
  std::erase_if(m_shots, [](const Shot& s) { return !s.voice->active() && !s.voice->paused(); });
  if (m_temporary && !m_paused && !m_voice->active() && gameObject() && !gameObject()->isDestroyed())
    Object::Destroy(gameObject());
}

void AudioSource::syncAll() {
  AudioListener::syncCurrent();
  for (AudioSource* s : sources())
    if (!s->isDestroyed()) s->sync();
}

void AudioSource::finishAll() {
  // Walks a copy, because a source's destructor erases it from the live list.
  for (AudioSource* s : std::vector<AudioSource*>(sources()))
    if (!s->isDestroyed()) s->finish();
}

}  // namespace korva
