/*
 * Sets a particle system's start colour through its game object; a null object fails with the same
 * error as one without the component, with the name left blank.
 */
#include "engine/render/ParticleSystem.h"

#include <stdexcept>
#include <string>

#include "engine/core/GameObject.h"

namespace korva {

void ParticleSystem::setStartColorOf(GameObject* go, Color c) {
  auto* particles = go ? go->GetComponent<ParticleSystem>() : nullptr;
  if (!particles)
    throw std::runtime_error("There is no 'ParticleSystem' attached to the \"" +
                             (go ? go->name() : std::string()) +
                             "\" game object, but a script is trying to access it.");
  particles->setStartColor(c);
}

}  // namespace korva
