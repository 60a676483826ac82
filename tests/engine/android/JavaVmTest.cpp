// The Java bridge in a process without a JVM: a VM that cannot load is a clear error, and calls fail
// cleanly instead of crashing.
#include <gtest/gtest.h>

#include "engine/android/JavaObject.h"
#include "engine/android/JavaVm.h"

namespace korva {
namespace {

TEST(JavaVmWithout, AMissingLibraryIsAnErrorAndCallsFailCleanly) {
  std::string error;
  JavaVmOptions options;
  options.libjvm = "/nonexistent/libjvm.so";
  EXPECT_FALSE(JavaVm::start(options, &error));
  EXPECT_EQ(error.rfind("Failed to load '/nonexistent/libjvm.so': ", 0), 0u) << error;
  EXPECT_FALSE(JavaVm::available());
  try {
    JavaClass("com.qngame.qnbasemod.SdkWrapper");
    ADD_FAILURE() << "no exception";
  } catch (const JavaException& e) {
    EXPECT_STREQ(e.what(), "Failed to call 'Java': no Java VM runs in this process");
  }
  JavaObject none;  // an empty object needs no VM
  EXPECT_TRUE(none.isNull());
  EXPECT_EQ(none.toString(), "null");
}

}  // namespace
}  // namespace korva
