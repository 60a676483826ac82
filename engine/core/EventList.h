#pragma once
// An event list: listeners added by engine or host code or scripts, called in order by Invoke. Scripts
// reach it through binding::beginEvent (AddListener / RemoveListener / RemoveAllListeners / Invoke).
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace korva {

template <class... A>
class EventList {
 public:
  using Listener = std::function<void(A...)>;

  // Adds a listener; returns its id.
  int AddListener(Listener listener) {
    m_listeners.push_back({++m_nextId, std::move(listener)});
    return m_nextId;
  }
  // Removes the listener with this id.
  void RemoveListener(int id) {
    std::erase_if(m_listeners, [id](const Entry& e) { return e.id == id; });
  }
  // Removes every listener for which pred(listener) is true; returns how many.
  template <class Pred>
  int RemoveListenersIf(Pred pred) {
    return int(std::erase_if(m_listeners, [&](const Entry& e) { return pred(e.fn); }));
  }
  // Removes every listener.
  void RemoveAllListeners() { m_listeners.clear(); }
  // Calls every listener in the order added; listeners added or removed meanwhile take effect next time.
  // A listener that throws does not keep the later ones from running: the first error is thrown again
  // once all have run (to the script or engine code that invoked the list), later ones are logged.
  void Invoke(A... args) const {
    auto listeners = m_listeners;
    std::exception_ptr first;
    for (auto& e : listeners) {
      try {
        e.fn(args...);
      } catch (const std::exception& error) {
        if (first)
          Log::exception(error);
        else
          first = std::current_exception();
      }
    }
    if (first) std::rethrow_exception(first);
  }
  int listenerCount() const { return int(m_listeners.size()); }

 private:
  struct Entry {
    int id;
    Listener fn;
  };
  std::vector<Entry> m_listeners;
  int m_nextId = 0;
};

}  // namespace korva
