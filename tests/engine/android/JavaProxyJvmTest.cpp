// Proxies: Java interfaces implemented in C++, called from Java threads.
#include <atomic>
#include <mutex>
#include <thread>

#include "engine/android/JavaProxy.h"
#include "tests/engine/android/JvmFixture.h"

namespace korva::test {
namespace {

using JavaProxyTest = JvmTest;

// Four Java threads make 500 calls each on one proxy, and each call must carry its own arguments
// in and its own answer back.
TEST_F(JavaProxyTest, CallsFromSeveralJavaThreadsReachTheHandlerWithTheirArguments) {
  std::mutex mutex;
  bool onCaller = false;
  const std::thread::id caller = std::this_thread::get_id();
  // The handler indexes this by thread number without growing it, so its size must match the
  // thread count given to driveFromThreads.
  std::vector<std::vector<int>> sequences(4);
  // The handler holds the locals above by reference. They are declared before the listener, so
  // they are destroyed after it.
  JavaObject listener = JavaProxy::create("korva.test.CallTable$Listener",
                                          [&](const std::string& method, std::span<const JavaObject> args) {
                                            EXPECT_EQ(method, "onValue");
                                            // Arguments arrive as objects, so the numbers are
                                            // boxed and have to be unwrapped through intValue.
                                            int thread = args[0].call<int>("intValue");
                                            int sequence = args[1].call<int>("intValue");
                                            EXPECT_EQ(args[2].toString(), "t" + std::to_string(thread));
                                            // The calls into Java are finished before the lock is
                                            // taken, so it guards just the shared results.
                                            std::lock_guard lock(mutex);
                                            onCaller = onCaller || std::this_thread::get_id() == caller;
                                            sequences[thread].push_back(sequence);
                                            return JavaObject::box(sequence);
                                          });
  JavaClass t("korva.test.CallTable");
  // The baseline is taken once the listener and the class exist, because both still hold their
  // references at the final count.
  long before = JavaObject::liveReferences();
  int64_t sum = t.callStatic<int64_t>("driveFromThreads", listener, 4, 500);
  // Each thread sends 0 to 499, which adds up to 124750, so four threads give 499000. A lost or
  // wrong answer would normally change the sum.
  EXPECT_EQ(sum, 4 * (499 * 500 / 2));  // every answer came back to its Java caller
  // Read under the handlers' lock: Java's thread joins are invisible to ThreadSanitizer.
  std::lock_guard lock(mutex);
  EXPECT_FALSE(onCaller) << "the handler runs on the Java threads, not on the caller's";
  for (const auto& s : sequences) {
    // The size check is fatal because the loop below indexes up to 499. That loop then proves that
    // each thread's calls arrived in order.
    ASSERT_EQ(s.size(), 500u);
    for (int i = 0; i < 500; ++i) EXPECT_EQ(s[i], i);
  }
  EXPECT_EQ(JavaObject::liveReferences(), before);
  // Object's own methods answer without the handler.
  EXPECT_EQ(t.callStatic<std::string>("describeProxy", listener), "true,true");
}

TEST_F(JavaProxyTest, AHandlerErrorReachesTheJavaCallerAndAVoidResultGivesTheDefault) {
  JavaClass t("korva.test.CallTable");
  // The return type is spelled out because a body that only throws would be deduced as returning
  // void.
  JavaObject throwing = JavaProxy::create("korva.test.CallTable$Listener",
                                          [](const std::string&, std::span<const JavaObject>) -> JavaObject {
                                            throw std::runtime_error("Failed to grant 'reward': no listener");
                                          });
  // The C++ exception surfaces in Java as a RuntimeException carrying the what() text unchanged,
  // where Java code can catch it.
  EXPECT_EQ(t.callStatic<std::string>("callAndCatch", throwing),
            "java.lang.RuntimeException: Failed to grant 'reward': no listener");
  JavaObject silent =
      JavaProxy::create("korva.test.CallTable$Listener", [](const std::string&, std::span<const JavaObject>) {
        // A null result cannot be unboxed to a number, so the Java caller receives 0 rather than
        // an exception.
        return JavaObject();
      });
  EXPECT_EQ(t.callStatic<std::string>("callAndCatch", silent), "returned 0");
  // An unknown interface is reported by create itself, before there is a proxy to call.
  EXPECT_THROW(JavaProxy::create("korva.test.NoSuchListener", {}), JavaException);
}

}  // namespace
}  // namespace korva::test
