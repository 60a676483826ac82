#pragma once
// Java objects that implement a Java interface with C++: a java.lang.reflect.Proxy whose invocation
// handler is native. The SDK may call them on any of its threads; the handler runs on that thread.
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "engine/android/JavaObject.h"

namespace korva {

class JavaProxy {
 public:
  // Receives each interface call: the method's name and its arguments (primitives boxed). The result is
  // the method's return value (an empty object for void, null, or a primitive's default). An exception
  // thrown here reaches the Java caller as a java.lang.RuntimeException with its message.
  using Handler = std::function<JavaObject(const std::string& method, std::span<const JavaObject> args)>;

  // Creates an object implementing the interface `interfaceName` (dotted or slashed). The handler lives
  // until Java no longer reaches the object. Throws JavaException when the interface is missing.
  static JavaObject create(std::string_view interfaceName, Handler handler);
  // The number of proxy handlers alive right now.
  static size_t liveHandlers();
};

}  // namespace korva
