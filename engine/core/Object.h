#pragma once
// Base of every engine object: instance id, name, destroyed flag, and weak references.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Describe.h"

namespace korva {

class Object;

// Shared by an object and every weak reference to it; `object` is cleared when the object is destroyed.
struct ObjectLife {
  Object* object = nullptr;
};

// Runtime type description; every engine class has one, and scripts and prefabs name types through it.
struct TypeInfo {
  std::string_view name;
  const TypeInfo* base = nullptr;
  // True when this type is `other` or derives from it.
  bool isA(const TypeInfo* other) const {
    for (const TypeInfo* t = this; t; t = t->base)
      if (t == other) return true;
    return false;
  }
};

// Declares the static type and its virtual accessor in a class body. It also names the class and declares a
// `describe` that hides the base's, so readers of class descriptions see only a class's own (Describe.h).
#define KORVA_OBJECT(Class, Base)                                    \
 public:                                                             \
  using DescribedSelf [[maybe_unused]] = Class;                      \
  static void describe(::korva::detail::NoDescription);              \
  static const ::korva::TypeInfo* staticType() {                     \
    static const ::korva::TypeInfo info{#Class, Base::staticType()}; \
    return &info;                                                    \
  }                                                                  \
  const ::korva::TypeInfo* type() const override {                   \
    return staticType();                                             \
  }

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  // Objects come from size-class slabs, so objects of one kind made together sit together in memory
  // and the per-frame passes over them stay cache friendly.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;

  static const TypeInfo* staticType() {
    static const TypeInfo info{"Object", nullptr};
    return &info;
  }
  virtual const TypeInfo* type() const { return staticType(); }

  int GetInstanceID() const { return m_instanceId; }
  const std::string& name() const { return m_name; }
  virtual void setName(std::string name) { m_name = std::move(name); }
  // True once the object is destroyed (its memory may still be alive while references drain).
  bool isDestroyed() const { return m_life->object == nullptr; }
  // The block that weak references and script handles share with this object.
  const std::shared_ptr<ObjectLife>& life() const { return m_life; }

  // Destroys the object at the end of the frame (a game object with its children and components).
  static void Destroy(Object* obj);
  // Destroys the object at once.
  static void DestroyImmediate(Object* obj);

  template <class D>
  static void describe(D& d) {
    d.property("name", getter<&Object::name>, setter<&Object::setName>);
  }

 protected:
  // Runs the object's own teardown; called once by the engine when it destroys the object.
  virtual void onDestroyObject() {}
  // Marks the object destroyed so that weak references read empty.
  void markDestroyed() { m_life->object = nullptr; }

 private:
  friend class ObjectStore;
  int m_instanceId;
  std::string m_name;
  std::shared_ptr<ObjectLife> m_life;
  bool m_destroyPending = false;
  bool m_destroying = false;  // its teardown is running: further destroys of it are ignored
};

// Casts to T when obj is a T (checked through TypeInfo, not RTTI); nullptr otherwise.
template <class T>
T* objectCast(Object* obj) {
  return obj && obj->type()->isA(T::staticType()) ? static_cast<T*>(obj) : nullptr;
}

// A weak reference to an engine object: reads as empty once the target is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* obj) : m_life(obj ? obj->life() : nullptr) {}
  T* get() const { return m_life && m_life->object ? static_cast<T*>(m_life->object) : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* o) const { return get() == o; }
  template <class U>
  Ref<U> as() const {
    return Ref<U>(objectCast<U>(get()));
  }

 private:
  std::shared_ptr<ObjectLife> m_life;
};

}  // namespace korva
