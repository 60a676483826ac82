/*
 * Passes a component's name and transform through from its game object, and reports enabling,
 * routines and destruction to Lifecycle and RoutineScheduler. A component without an owner still
 * answers, with a null transform and a fallback name.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"

namespace korva {

namespace {
// Static because name() returns a reference that has to outlive the call.
const std::string kNoName;
}

Transform* Component::transform() const {
  return m_gameObject ? m_gameObject->transform() : nullptr;
}

const std::string& Component::name() const {
  return m_gameObject ? m_gameObject->name() : kNoName;
}

void Component::setName(std::string name) {
  if (m_gameObject) m_gameObject->setName(std::move(name));
}

void Component::onDestroyObject() {
  // Lifecycle is told first, while the behaviour still stands in its object's component list.
  if (auto* b = objectCast<Behaviour>(this)) Lifecycle::destroying(b);
  if (m_gameObject) m_gameObject->removeComponent(this);
}

Behaviour::~Behaviour() = default;

void Behaviour::FixedUpdate() {
  Lifecycle::notImplemented(this, Lifecycle::kFixed);
}
void Behaviour::Update() {
  Lifecycle::notImplemented(this, Lifecycle::kUpdate);
}
void Behaviour::LateUpdate() {
  Lifecycle::notImplemented(this, Lifecycle::kLate);
}

void Behaviour::setEnabled(bool enabled) {
  // Setting the same value again stops here, so Lifecycle hears of real changes only.
  if (m_enabled == enabled || isDestroyed()) return;
  m_enabled = enabled;
  Lifecycle::enabledChanged(this);
}

bool Behaviour::isActiveAndEnabled() const {
  return m_enabled && gameObject() && gameObject()->activeInHierarchy() && !isDestroyed();
}

RoutineHandle Behaviour::StartCoroutine(Routine routine) {
  // An object inactive through a parent is refused too; the caller gets an empty handle.
  if (!gameObject() || !gameObject()->activeInHierarchy() || isDestroyed()) {
    Log::error("Failed to start routine on '" + name() + "': the game object is inactive");
    return {};
  }
  return RoutineScheduler::start(this, std::move(routine));
}

void Behaviour::StopCoroutine(const RoutineHandle& handle) {
  RoutineScheduler::stop(handle);
}

void Behaviour::StopAllCoroutines() {
  RoutineScheduler::stopAll(this);
}

}  // namespace korva
