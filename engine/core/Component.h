#pragma once
// Components attach behaviour to game objects; behaviours receive the frame's life events.
#include <string_view>
#include <type_traits>

#include "engine/core/Object.h"

namespace korva {

class GameObject;
class Transform;
class Routine;
class RoutineHandle;
struct Collision;
struct MessageValue;

class Component : public Object {
  KORVA_OBJECT(Component, Object)
 public:
  GameObject* gameObject() const { return m_gameObject; }
  Transform* transform() const;
  // Same name as its game object.
  const std::string& name() const;
  void setName(std::string name) override;
  template <class T>
  T* GetComponent() const;
  // True for the UI toolkit's components, which lay out in a rectangle: adding one to an object whose
  // transform is plain gives the object a RectTransform first.
  virtual bool requiresRectTransform() const { return false; }

  template <class D>
  static void describe(D& d) {
    d.property("gameObject", getter<&Component::gameObject>);
    d.property("transform", getter<&Component::transform>);
    d.property("name", getter<&Component::name>, setter<&Component::setName>);
  }

 protected:
  void onDestroyObject() override;

 private:
  friend class GameObject;
  friend class ObjectStore;
  GameObject* m_gameObject = nullptr;
};

// A component with an enabled flag and the life events the frame delivers.
class Behaviour : public Component {
  KORVA_OBJECT(Behaviour, Component)
 public:
  ~Behaviour() override;
  bool enabled() const { return m_enabled; }
  // Enables or disables the behaviour (OnEnable / OnDisable when its object is active).
  void setEnabled(bool enabled);
  // True when enabled and its object is active in the hierarchy.
  bool isActiveAndEnabled() const;

  template <class D>
  static void describe(D& d) {
    d.property("enabled", getter<&Behaviour::enabled>, setter<&Behaviour::setEnabled>);
    d.property("isActiveAndEnabled", getter<&Behaviour::isActiveAndEnabled>);
  }

  // Starts a routine on this behaviour; its first step runs before this returns.
  RoutineHandle StartCoroutine(Routine routine);
  // Stops one routine of this behaviour.
  void StopCoroutine(const RoutineHandle& handle);
  // Stops every routine of this behaviour.
  void StopAllCoroutines();

  // Life events, in the order the engine calls them.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The base versions of the three per-frame events take the behaviour off that event's list, so
  // behaviours pay only for the events they implement (overrides must not call them).
  virtual void FixedUpdate();
  virtual void Update();
  virtual void LateUpdate();
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationQuit() {}
  // Physics events from the box-overlap step (other = the other object's collider owner).
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionStay(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  virtual void OnTriggerEnter(Component* /*other*/) {}
  virtual void OnTriggerStay(Component* /*other*/) {}
  virtual void OnTriggerExit(Component* /*other*/) {}
  // Pointer events on this object's collider (pressed, held and moved, released, hovered).
  virtual void OnMouseDown() {}
  virtual void OnMouseDrag() {}
  virtual void OnMouseUp() {}
  virtual void OnMouseUpAsButton() {}
  virtual void OnMouseEnter() {}
  virtual void OnMouseOver() {}
  virtual void OnMouseExit() {}
  // A message sent by name to every behaviour of an object (animation events use it).
  virtual void OnMessage(std::string_view /*name*/, const MessageValue& /*value*/) {}

  // Engine bookkeeping (read by the frame loop; not for game code).
  bool awoken() const { return m_awoken; }
  bool started() const { return m_started; }

  // How the frame loop calls a per-frame event: a plain function taking the behaviour.
  using EventFn = void (*)(Behaviour*);
  // Points the frame loop straight at T's own per-frame events, T being the behaviour's exact type: no
  // virtual dispatch and no read of the object per call, and no call at all for an event T lacks.
  template <class T>
  static void bindEvents(Behaviour* b);

 private:
  friend class Lifecycle;
  static void callFixedUpdate(Behaviour* b) { b->FixedUpdate(); }
  static void callUpdate(Behaviour* b) { b->Update(); }
  static void callLateUpdate(Behaviour* b) { b->LateUpdate(); }
  // Behaviours made without their exact type at hand dispatch virtually.
  EventFn m_eventFns[3] = {&callFixedUpdate, &callUpdate, &callLateUpdate};
  bool m_enabled = true;
  bool m_awoken = false;
  bool m_started = false;
  bool m_enabledCalled = false;    // OnEnable delivered and OnDisable still owed
  int m_slots[3] = {-1, -1, -1};   // index in the fixed, update and late-update lists, -1 when not listed
  int m_startSlot = -1;            // index in the pending-start list
  unsigned char m_skipEvents = 0;  // per-frame events this behaviour does not implement (bit per list)
};

template <class T>
void Behaviour::bindEvents(Behaviour* b) {
  // A type that declares no version of an event names Behaviour's own, which does nothing useful.
  using Base = void (Behaviour::*)();
  if constexpr (std::is_same_v<decltype(&T::FixedUpdate), Base>)
    b->m_eventFns[0] = nullptr;
  else
    b->m_eventFns[0] = [](Behaviour* x) { static_cast<T*>(x)->T::FixedUpdate(); };
  if constexpr (std::is_same_v<decltype(&T::Update), Base>)
    b->m_eventFns[1] = nullptr;
  else
    b->m_eventFns[1] = [](Behaviour* x) { static_cast<T*>(x)->T::Update(); };
  if constexpr (std::is_same_v<decltype(&T::LateUpdate), Base>)
    b->m_eventFns[2] = nullptr;
  else
    b->m_eventFns[2] = [](Behaviour* x) { static_cast<T*>(x)->T::LateUpdate(); };
}

// Makes a component of exact type T, with its per-frame events bound when it is a behaviour.
template <class T>
T* makeComponent() {
  T* c = new T();
  if constexpr (std::is_base_of_v<Behaviour, T>) Behaviour::bindEvents<T>(c);
  return c;
}

}  // namespace korva
