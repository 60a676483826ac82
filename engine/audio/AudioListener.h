#pragma once
// The ears of the scene: 3D sources are heard relative to the enabled listener's object. Also the
// application-wide pause and volume of everything heard.
#include "engine/core/Component.h"

namespace korva {

class AudioListener : public Behaviour {
  KORVA_OBJECT(AudioListener, Behaviour)
 public:
  AudioListener();
  ~AudioListener() override;
  // Pauses or resumes every sound (the application's pause).
  static void setPause(bool paused);
  static bool pause();
  // The level of everything heard, 0..1.
  static void setVolume(float volume);
  static float volume();

  // The listener that 3D sound is heard from (the first enabled one), or nullptr.
  static AudioListener* current();
  // Moves the OpenAL listener to the current listener's object (the audio frame calls it).
  static void syncCurrent();
};

}  // namespace korva
