// The Java bridge against a real JVM: calls of every argument and result type, fields, exceptions,
// references and thread attachment.
#include <thread>

#include "engine/android/JavaObject.h"
#include "tests/engine/android/JvmFixture.h"

namespace korva::test {
namespace {

using JavaCall = JvmTest;

// The template argument names the C++ result type, while the C++ types of the arguments take part
// in choosing the Java method, so a wrong count or type fails as a lookup.
TEST_F(JavaCall, StaticCallsOfEveryArgumentAndResultType) {
  JavaClass t("korva.test.CallTable");
  EXPECT_EQ(t.callStatic<int>("add", 2, 40), 42);
  // 2^40 needs more than 32 bits, so a cut to int anywhere on the way in or out would yield 0
  // instead of 2^41.
  EXPECT_EQ(t.callStatic<int64_t>("twice", int64_t(1) << 40), int64_t(1) << 41);
  EXPECT_EQ(t.callStatic<int64_t>("widen", 5), 6);  // an int argument widens to a long parameter
  EXPECT_FALSE(t.callStatic<bool>("not", true));
  EXPECT_DOUBLE_EQ(t.callStatic<double>("half", 3.0), 1.5);
  EXPECT_FLOAT_EQ(t.callStatic<float>("third", 3.0f), 1.0f);
  // Text crosses as UTF-8 both ways, including characters outside the BMP.
  EXPECT_EQ(t.callStatic<std::string>("echo", "开始安装新包 😀"), "开始安装新包 😀");
  EXPECT_EQ(t.callStatic<int>("length", "😀"), 2);  // one UTF-16 surrogate pair
  // An empty JavaObject is passed as Java null. The optional result keeps null distinct from an
  // empty string.
  EXPECT_EQ(t.callStatic<std::optional<std::string>>("echo", JavaObject()), std::nullopt);
  EXPECT_EQ(t.callStatic<std::string>("join", std::vector<std::string>{"a", "b", "c"}), "a,b,c");
  EXPECT_EQ(t.callStatic<std::vector<int32_t>>("range", 4), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(t.callStatic<int>("sum", std::vector<int32_t>{1, 2, 3}), 6);
  // Java bytes are signed, so 255 is -1 on the Java side and must come back as 255.
  EXPECT_EQ(t.callStatic<std::vector<uint8_t>>("reversed", std::vector<uint8_t>{1, 2, 255}),
            (std::vector<uint8_t>{255, 2, 1}));
  EXPECT_EQ(t.callStatic<std::vector<std::string>>("split", "x,y"), (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(t.callStatic<JavaObject>("nothing").isNull());
  // Overloads: the exact parameter type wins over a wider one.
  EXPECT_EQ(t.callStatic<std::string>("kind", "s"), "string");
  // A boxed Integer is not a String, so this call has to land on a wider overload than the one
  // above.
  EXPECT_EQ(t.callStatic<std::string>("kind", JavaObject::box(3)), "java.lang.Integer");
}

TEST_F(JavaCall, ObjectsInstanceCallsAndFieldReads) {
  JavaClass t("korva.test.CallTable");
  JavaObject a = t.newObject("a", 5);
  JavaObject b = t.callStatic<JavaObject>("make", "b");
  EXPECT_EQ(a.className(), "korva.test.CallTable");
  EXPECT_EQ(a.call<std::string>("label"), "a");
  // This call changes the object: 5 + 3 = 8 is both the result and the value that the read of
  // "count" expects below, so it has to run before that read.
  EXPECT_EQ(a.call<int>("addTo", 3), 8);
  EXPECT_EQ(a.call<std::string>("describe", b), "a+b");
  EXPECT_EQ(a.call<std::string>("describe", JavaObject()), "a+null");
  a.call("adopt", b);
  // The field read yields a JavaObject separate from b, so the check is for the same Java object
  // behind both.
  EXPECT_TRUE(a.get<JavaObject>("child").sameAs(b));
  EXPECT_EQ(a.get<int>("count"), 8);
  EXPECT_EQ(a.get<std::string>("label"), "a");
  EXPECT_DOUBLE_EQ(a.get<double>("ratio"), 0.5);
  EXPECT_TRUE(a.get<bool>("flag"));
  EXPECT_EQ(t.getStatic<std::string>("NAME"), "call-table");
  EXPECT_EQ(t.getStatic<int>("counter"), 7);
  EXPECT_EQ(t.getStatic<int64_t>("big"), int64_t(1) << 40);
}

TEST_F(JavaCall, JavaExceptionsAndFailedLookupsBecomeClearErrors) {
  JavaClass t("korva.test.CallTable");
  // The text in `what` is searched for inside the message, so a row may give just the part that
  // matters, such as the class and member name.
  struct Case {
    std::function<void()> call;
    std::string javaClass, what;
  };
  // The rows cover a throwing Java method, a wrong argument count, a wrong argument type, an
  // absent field, an absent class and a call on null. Most lambdas hold t by reference, so t has
  // to outlive the loop.
  const Case cases[] = {
      {[&] { t.callStatic("fail", "the SDK is not ready"); }, "java.lang.IllegalStateException",
       "Failed to call 'korva.test.CallTable.fail': java.lang.IllegalStateException: the SDK is not ready"},
      {[&] { t.callStatic<int>("add", 1); }, "java.lang.NoSuchMethodError", "korva.test.CallTable.add"},
      {[&] { t.callStatic<int>("add", "x", 1); }, "java.lang.NoSuchMethodError", "korva.test.CallTable.add"},
      {[&] { t.getStatic<int>("missing"); }, "java.lang.NoSuchFieldException", "korva.test.CallTable.missing"},
      {[] { JavaClass("korva.test.Missing"); }, "java.lang.ClassNotFoundException", "korva.test.Missing"},
      {[] { JavaObject().call("toString"); }, "java.lang.NullPointerException", "null"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // This failure is not fatal, so the remaining rows still run.
      ADD_FAILURE() << "no exception for " << c.what;
    } catch (const JavaException& e) {
      EXPECT_EQ(e.javaClass(), c.javaClass);
      EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
    }
  }
  // The VM is usable after each of them.
  EXPECT_EQ(t.callStatic<int>("add", 1, 1), 2);
  // The query answers false for the same name that makes the constructor throw in the table above.
  EXPECT_FALSE(JavaClass::exists("korva.test.Missing"));
}

TEST_F(JavaCall, ThousandsOfCallsOnAnAttachedThreadLeakNoReferences) {
  long before = JavaObject::liveReferences();
  // A new std::thread is unknown to the JVM until it is attached. Local references made on such a
  // thread are not freed by a return to Java, so a leak in the loop would pile up.
  std::thread worker([] {
    JavaClass t("korva.test.CallTable");
    for (int i = 0; i < 5000; ++i) {
      JavaObject o = t.callStatic<JavaObject>("make", "x");
      // A failed ASSERT returns from the lambda only, so the thread still ends normally and can be
      // joined.
      ASSERT_EQ(o.call<std::string>("describe", o), "x+x");
      ASSERT_EQ(t.callStatic<std::vector<std::string>>("split", "a,b").size(), 2u);
      ASSERT_EQ(t.callStatic<std::string>("echo", std::to_string(i)), std::to_string(i));
    }
  });
  worker.join();
  // The count is comparable only after the join, when the worker's own JavaClass and JavaObject
  // locals are gone.
  EXPECT_EQ(JavaObject::liveReferences(), before);
}

}  // namespace
}  // namespace korva::test
