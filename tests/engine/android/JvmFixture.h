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

// -Xcheck:jni reports every misuse of JNI (an unchecked exception, too many local references on a
// thread) as a VM message; a test that caused one fails.
inline void expectNoJniWarnings() {
  for (const std::string& m : JavaVm::vmMessages())
    EXPECT_TRUE(m.find("WARNING") == std::string::npos && m.find("FATAL") == std::string::npos) << m;
}

// A test that runs against the JVM.
class JvmTest : public ::testing::Test {
 protected:
  void SetUp() override { startTestJvm(); }
  void TearDown() override { expectNoJniWarnings(); }
};

}  // namespace korva::test
