#pragma once
// A particle emitter's settings as game code sets them; emission itself is not simulated yet.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace korva {

class GameObject;

class ParticleSystem : public Component {
  KORVA_OBJECT(ParticleSystem, Component)
 public:
  // Colour new particles start with.
  Color startColor() const { return m_startColor; }
  void setStartColor(Color c) { m_startColor = c; }
  // Sets the start colour of the particle system on go; throws the missing-component error without one.
  static void setStartColorOf(GameObject* go, Color c);
  float startSize() const { return m_startSize; }
  void setStartSize(float s) { m_startSize = s; }
  float startLifetime() const { return m_startLifetime; }
  void setStartLifetime(float s) { m_startLifetime = s; }
  bool isPlaying() const { return m_playing; }
  void Play() { m_playing = true; }
  void Stop() { m_playing = false; }

  template <class D>
  static void describe(D& d) {
    using P = ParticleSystem;
    d.property("startColor", getter<&P::startColor>, setter<&P::setStartColor>).prefab("startColor");
    d.property("startSize", getter<&P::startSize>, setter<&P::setStartSize>).prefab("startSize");
    d.property("startLifetime", getter<&P::startLifetime>, setter<&P::setStartLifetime>)
        .prefab("startLifetime");
  }

 private:
  Color m_startColor = Color::white();
  float m_startSize = 1;
  float m_startLifetime = 5;
  bool m_playing = true;
};

}  // namespace korva
