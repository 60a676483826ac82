#pragma once
// Owns every engine object; destroyed objects are freed at the end of the frame.
#include <memory>
#include <vector>

#include "engine/core/Object.h"

namespace korva {

class ObjectStore {
 public:
  // Creates an engine-owned object.
  template <class T, class... Args>
  static T* create(Args&&... args) {
    auto obj = std::unique_ptr<T>(new T(std::forward<Args>(args)...));
    T* raw = obj.get();
    adopt(std::move(obj));
    return raw;
  }
  // Takes ownership of an object made elsewhere.
  static void adopt(std::unique_ptr<Object> obj);
  // A live object by instance id, or nullptr.
  static Object* find(int instanceId);
  // Runs the object's teardown now and frees it at the next flush.
  static void destroyNow(Object* obj);
  // Queues a destroy for the end of the frame (repeated calls are ignored).
  static void destroyLater(Object* obj);
  // Runs the queued destroys, then frees destroyed objects. Called at the end of each frame.
  static void flush();
  // Destroys everything (shutdown, tests).
  static void clear();
  static size_t liveCount();
  // Every live object of the type (or a derived type).
  static std::vector<Object*> findOfType(const TypeInfo* type);
};

}  // namespace korva
