#pragma once
// A queue any thread may post work to; the frame loop drains it on the main thread.
#include <functional>

namespace korva {

class MainThread {
 public:
  // Queues fn to run on the main thread at the start of the next frame. Safe from any thread.
  static void post(std::function<void()> fn);
  // Runs everything queued so far (work posted while draining waits for the next drain).
  static int drain();
  // True on the thread that started the engine.
  static bool isMainThread();
  static void bindToCurrentThread();
};

}  // namespace korva
