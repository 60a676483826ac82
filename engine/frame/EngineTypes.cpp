/*
 * Enters the engine's component types in ComponentRegistry and then calls registerUiTypes for the
 * UI ones, so a single call to registerEngineTypes covers both sets.
 */
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Camera.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/RectTransform.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"

namespace korva {

// Declared here by hand rather than through a header, so a change to its parameters at the
// definition shows up only when linking.
void registerUiTypes();

// Every engine component type that scripts and prefab files may name. One line per type.
void registerEngineTypes() {
  // Abstract types are entered by their type descriptor alone, while add takes the concrete class
  // as its template argument.
  ComponentRegistry::addAbstract(Component::staticType());
  ComponentRegistry::addAbstract(Behaviour::staticType());
  ComponentRegistry::add<Transform>();
  ComponentRegistry::add<RectTransform>();
  ComponentRegistry::add<Camera>();
  ComponentRegistry::add<AudioSource>();
  ComponentRegistry::add<AudioListener>();
  ComponentRegistry::addAbstract(Collider::staticType());
  ComponentRegistry::add<BoxCollider>();
  ComponentRegistry::addAbstract(Collider2D::staticType());
  ComponentRegistry::add<BoxCollider2D>();
  ComponentRegistry::add<Rigidbody>();
  ComponentRegistry::add<Rigidbody2D>();
  ComponentRegistry::addAbstract(Renderer::staticType());
  ComponentRegistry::add<SpriteRenderer>();
  ComponentRegistry::add<ParticleSystem>();
  registerUiTypes();
}

}  // namespace korva
