#pragma once
// The background thread of asynchronous bundle work: file reads, parsing and decoding, in order.
#include <functional>

namespace korva {

class AssetWorker {
 public:
  // Runs job on the worker thread after the jobs posted before it. Jobs never touch engine objects.
  static void post(std::function<void()> job);
};

}  // namespace korva
