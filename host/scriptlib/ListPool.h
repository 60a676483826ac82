#pragma once
// One process-wide pool of lists per element type; returned lists are emptied and keep their storage.
#include <vector>

#include "host/scriptlib/ObjectPool.h"

namespace korva::host {

template <class T>
class ListPool {
 public:
  using List = std::vector<T>;

  // Hands out an empty list.
  static std::shared_ptr<List> Get() { return listPool().Get(); }
  // Returns a list to the pool; it is cleared at once.
  static void Release(std::shared_ptr<List> toRelease) { listPool().Release(std::move(toRelease)); }

  // The pool behind it, created on first use.
  static ObjectPool<List>& listPool() {
    static ObjectPool<List> pool({}, [](List& list) { list.clear(); });
    return pool;
  }
};

}  // namespace korva::host
