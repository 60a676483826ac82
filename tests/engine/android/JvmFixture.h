#pragma once
// Starts the one JVM of the test program with the Java stand-ins on its class path.
#include <gtest/gtest.h>

#include <string>

#include "engine/android/JavaVm.h"

namespace korva::test {

inline void startTestJvm() {
  std::string error;
  JavaVmOptions options;
  options.classPath = KORVA_STANDINS_CLASSPATH;
  options.options = {"-Xcheck:jni", "-Xmx128m"};
  ASSERT_TRUE(JavaVm::start(options, &error)) << error;
}

}  // namespace korva::test
