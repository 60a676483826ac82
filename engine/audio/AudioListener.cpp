#include "engine/audio/AudioListener.h"

#include <AL/al.h>

#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace korva {

namespace {
// Every listener, in the order they were made (never destroyed: see AudioSource.cpp's list).
std::vector<AudioListener*>& listeners() {
  static auto* l = new std::vector<AudioListener*>;
  return *l;
}
}  // namespace

AudioListener::AudioListener() {
  listeners().push_back(this);
}

AudioListener::~AudioListener() {
  std::erase(listeners(), this);
}

void AudioListener::setPause(bool paused) {
  AudioEngine::setPaused(paused);
}

bool AudioListener::pause() {
  return AudioEngine::paused();
}

void AudioListener::setVolume(float volume) {
  AudioEngine::setVolume(volume);
}

float AudioListener::volume() {
  return AudioEngine::volume();
}

AudioListener* AudioListener::current() {
  for (AudioListener* l : listeners())
    if (!l->isDestroyed() && l->isActiveAndEnabled()) return l;
  return nullptr;
}

void AudioListener::syncCurrent() {
  if (!AudioEngine::isOpen()) return;
  AudioListener* l = current();
  Transform* t = l ? l->transform() : nullptr;
  Vector3 p = t ? t->position() : Vector3{};
  Vector3 forward = t ? t->rotation() * Vector3{0, 0, 1} : Vector3{0, 0, 1};
  Vector3 up = t ? t->rotation() * Vector3{0, 1, 0} : Vector3{0, 1, 0};
  // The engine looks down +z with a left-handed frame; OpenAL's is right-handed, so z flips.
  alListener3f(AL_POSITION, p.x, p.y, -p.z);
  const float orientation[] = {forward.x, forward.y, -forward.z, up.x, up.y, -up.z};
  alListenerfv(AL_ORIENTATION, orientation);
}

}  // namespace korva
