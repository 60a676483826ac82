/*
 * Fills the reflection tables through which prefab loading and cloning read and write the engine's
 * built-in components. Each chain binds serialised names to a getter and a setter, so
 * Instantiate.cpp goes through the accessors rather than touching members. Cloning copies only
 * registered fields, so state that is not listed keeps the new component's own value.
 * registerEngineFields must run before trees that use these types are loaded or cloned.
 */
#include "engine/audio/AudioSource.h"
#include "engine/core/Camera.h"
#include "engine/core/RectTransform.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Reflection.h"

namespace korva {

void registerUiFields();

// Serialised fields of the engine's own component types. The core registers their factories
// (EngineTypes.cpp), so only the field tables are added here. One builder chain per type.
void registerEngineFields() {
  // Local values, so what is stored does not depend on where the parent stands. buildTree writes
  // them once the object is parented and before it has children.
  Reflect<Transform>(RegisterFactory::No)
      .property("localPosition", &Transform::localPosition, &Transform::setLocalPosition)
      .property("localRotation", &Transform::localRotation, &Transform::setLocalRotation)
      .property("localScale", &Transform::localScale, &Transform::setLocalScale);
  // After the Transform fields, so that the anchored position (set last) wins over a local position.
  Reflect<RectTransform>(RegisterFactory::No)
      .property("anchorMin", &RectTransform::anchorMin, &RectTransform::setAnchorMin)
      .property("anchorMax", &RectTransform::anchorMax, &RectTransform::setAnchorMax)
      .property("pivot", &RectTransform::pivot, &RectTransform::setPivot)
      .property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::setSizeDelta)
      .property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::setAnchoredPosition);
  // Names the constants for the Camera's clearFlags below; storeValue receives such a value as an
  // integer and hands it to enumSet.
  ReflectEnum<CameraClearFlags>("CameraClearFlags")
      .value("Skybox", CameraClearFlags::Skybox)
      .value("SolidColor", CameraClearFlags::SolidColor)
      .value("Depth", CameraClearFlags::Depth)
      .value("Nothing", CameraClearFlags::Nothing);
  Reflect<Camera>(RegisterFactory::No)
      .property("orthographic", &Camera::orthographic, &Camera::setOrthographic)
      .property("orthographicSize", &Camera::orthographicSize, &Camera::setOrthographicSize)
      .property("fieldOfView", &Camera::fieldOfView, &Camera::setFieldOfView)
      .property("nearClipPlane", &Camera::nearClipPlane, &Camera::setNearClipPlane)
      .property("farClipPlane", &Camera::farClipPlane, &Camera::setFarClipPlane)
      .property("depth", &Camera::depth, &Camera::setDepth)
      .property("backgroundColor", &Camera::backgroundColor, &Camera::setBackgroundColor)
      .property("cullingMask", &Camera::cullingMask, &Camera::setCullingMask)
      .property("clearFlags", &Camera::clearFlags, &Camera::setClearFlags)
      .property("rect", &Camera::rect, &Camera::setRect);
  // The last three accessors belong to Renderer. It is a Component and not a Behaviour, so
  // setEnabled in Instantiate.cpp passes it by; without the enabled property a disabled sprite
  // renderer would be cloned enabled.
  Reflect<SpriteRenderer>(RegisterFactory::No)
      .property("sprite", &SpriteRenderer::sprite, &SpriteRenderer::setSprite)
      .property("color", &SpriteRenderer::color, &SpriteRenderer::setColor)
      .property("flipX", &SpriteRenderer::flipX, &SpriteRenderer::setFlipX)
      .property("flipY", &SpriteRenderer::flipY, &SpriteRenderer::setFlipY)
      .property("enabled", &SpriteRenderer::enabled, &SpriteRenderer::setEnabled)
      .property("sortingLayerName", &SpriteRenderer::sortingLayerName, &SpriteRenderer::setSortingLayerName)
      .property("sortingOrder", &SpriteRenderer::sortingOrder, &SpriteRenderer::setSortingOrder);
  Reflect<ParticleSystem>(RegisterFactory::No)
      .property("startColor", &ParticleSystem::startColor, &ParticleSystem::setStartColor)
      .property("startSize", &ParticleSystem::startSize, &ParticleSystem::setStartSize)
      .property("startLifetime", &ParticleSystem::startLifetime, &ParticleSystem::setStartLifetime);
  // Shared fields get a table of their own on the base class. copyComponent walks the chain of
  // tables for a component's type, so derived types need not list them again.
  Reflect<ColliderBase>(RegisterFactory::No)
      .property("enabled", &ColliderBase::enabled, &ColliderBase::setEnabled)
      .property("isTrigger", &ColliderBase::isTrigger, &ColliderBase::setIsTrigger);
  Reflect<BoxCollider>(RegisterFactory::No)
      .property("center", &BoxCollider::center, &BoxCollider::setCenter)
      .property("size", &BoxCollider::size, &BoxCollider::setSize);
  // The 2D offset belongs to the base type, unlike the 3D center, which BoxCollider lists itself.
  Reflect<Collider2D>(RegisterFactory::No).property("offset", &Collider2D::offset, &Collider2D::setOffset);
  Reflect<BoxCollider2D>(RegisterFactory::No).property("size", &BoxCollider2D::size, &BoxCollider2D::setSize);
  Reflect<Rigidbody>(RegisterFactory::No)
      .property("isKinematic", &Rigidbody::isKinematic, &Rigidbody::setIsKinematic)
      .property("detectCollisions", &Rigidbody::detectCollisions, &Rigidbody::setDetectCollisions);
  // The serialised name is clip although the accessors are clipRef and setClipRef. playOnAwake is
  // stored while the tree is inactive, so it is in place when the source wakes.
  Reflect<AudioSource>(RegisterFactory::No)
      .property("clip", &AudioSource::clipRef, &AudioSource::setClipRef)
      .property("loop", &AudioSource::loop, &AudioSource::setLoop)
      .property("volume", &AudioSource::volume, &AudioSource::setVolume)
      .property("pitch", &AudioSource::pitch, &AudioSource::setPitch)
      .property("mute", &AudioSource::mute, &AudioSource::setMute)
      .property("spatialBlend", &AudioSource::spatialBlend, &AudioSource::setSpatialBlend)
      .property("playOnAwake", &AudioSource::playOnAwake, &AudioSource::setPlayOnAwake);
  Reflect<Rigidbody2D>(RegisterFactory::No)
      .property("isKinematic", &Rigidbody2D::isKinematic, &Rigidbody2D::setIsKinematic)
      .property("simulated", &Rigidbody2D::simulated, &Rigidbody2D::setSimulated);
  // UI types are added by the same call, so callers need only this one function.
  registerUiFields();
}

}  // namespace korva
