#pragma once
// A stack of idle objects with optional hooks that run when an object is handed out and when it returns.
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korva::host {

namespace detail {
// Logs the pool's repeated-release error to the engine log.
void logRepeatedRelease();
}  // namespace detail

// Objects are handed out as shared handles, so a holder can never be left with a dangling one. The pool
// remembers which objects it has seen and whether each is idle: releasing an idle object again is logged
// and ignored, so one object is never handed to two holders. That bookkeeping allocates only the first
// time the pool sees an object; afterwards Get and Release are constant time and allocation-free.
template <class T>
class ObjectPool {
 public:
  using Handle = std::shared_ptr<T>;
  using Action = std::function<void(T&)>;

  // A pool with optional hand-out and return hooks.
  explicit ObjectPool(Action actionOnGet = {}, Action actionOnRelease = {})
      : m_ActionOnGet(std::move(actionOnGet)), m_ActionOnRelease(std::move(actionOnRelease)) {}

  // Hands out the most recently returned idle object, or a new one.
  Handle Get() {
    Handle element;
    if (m_Stack.empty()) {
      element = std::make_shared<T>();
      ++m_CountAll;
    } else {
      element = std::move(m_Stack.back());
      m_Stack.pop_back();
    }
    m_idle[element.get()] = false;
    if (m_ActionOnGet) m_ActionOnGet(*element);
    return element;
  }

  // Takes an object back; one that is already idle is logged and not taken again.
  void Release(Handle element) {
    if (!element) return;
    bool& idle = m_idle[element.get()];
    if (idle) {
      detail::logRepeatedRelease();
      return;
    }
    if (m_ActionOnRelease) m_ActionOnRelease(*element);
    idle = true;
    m_Stack.push_back(std::move(element));
  }

  // Number of objects this pool has created.
  int CountAll() const { return m_CountAll; }
  void SetCountAll(int count) { m_CountAll = count; }
  // Objects handed out and not yet returned.
  int CountActive() const { return m_CountAll - CountInactive(); }
  // Idle objects waiting on the stack.
  int CountInactive() const { return static_cast<int>(m_Stack.size()); }

 private:
  std::vector<Handle> m_Stack;
  Action m_ActionOnGet;
  Action m_ActionOnRelease;
  int m_CountAll = 0;
  std::unordered_map<const T*, bool> m_idle;
};

}  // namespace korva::host
