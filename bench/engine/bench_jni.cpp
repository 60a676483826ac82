// The Java bridge against hand-written JNI in the same run: a static Java call with two ints (the
// baseline caches its class and method id), and the two halves of an SDK callback reaching a script
// listener: a Java thread raising it into the main-thread queue, and the queue's dispatch to a Lua
// listener on the notification bus.
#include <benchmark/benchmark.h>
#include <jni.h>

#include <cstdio>
#include <cstdlib>

#include "binding/Class.h"
#include "engine/android/JavaObject.h"
#include "engine/android/JavaVm.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "host/scriptlib/NotifySystem.h"
#include "host/scriptlib/wrap_NotifySystem.h"
#include "host/sdk/qnAdCallbackAnd.h"
#include "host/sdk/qnAdSdkAnd.h"

namespace {

using namespace korva;

void startJvm() {
  static bool started = [] {
    JavaVmOptions o;
    o.classPath = KORVA_STANDINS_CLASSPATH;
    std::string error;
    if (!JavaVm::start(o, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    Log::setEcho(false);
    return true;
  }();
  (void)started;
}

// Microseconds per callback, from the real time of each iteration of `perIteration` callbacks.
benchmark::Counter perCallback(int perIteration) {
  return benchmark::Counter(perIteration * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

void BM_StaticIntCall_Baseline(benchmark::State& state) {
  startJvm();
  auto* env = static_cast<JNIEnv*>(JavaVm::env());
  jclass local = env->FindClass("korva/test/CallTable");
  auto cls = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  jmethodID add = env->GetStaticMethodID(cls, "add", "(II)I");
  jint i = 0;
  for (auto _ : state) {
    jint r = env->CallStaticIntMethod(cls, add, i, 2);
    if (env->ExceptionCheck()) env->ExceptionClear();
    benchmark::DoNotOptimize(r);
    ++i;
  }
  env->DeleteGlobalRef(cls);
}
BENCHMARK(BM_StaticIntCall_Baseline);

void BM_StaticIntCall_Bridge(benchmark::State& state) {
  startJvm();
  JavaClass t("korva.test.CallTable");
  int i = 0;
  for (auto _ : state) {
    int r = t.callStatic<int>("add", i, 2);
    benchmark::DoNotOptimize(r);
    ++i;
  }
}
BENCHMARK(BM_StaticIntCall_Bridge);

// A Java thread raises onAdStartLoading through the callback proxy: reading the configuration's fields
// and queueing the callback for the main thread. Time per callback.
void BM_AdCallbackJavaThreadToQueue(benchmark::State& state) {
  startJvm();
  JavaObject sdk = JavaClass("com.qngame.qnadmod.qnAdSdk").newObject();
  sdk.call("setCallback", host::qnAdCallbackAnd::create());
  constexpr int kBatch = 1000;
  for (auto _ : state) {
    sdk.call("burst", 1, kBatch);
    state.PauseTiming();
    MainThread::drain();
    host::NotifySystem::RemoveAll();
    state.ResumeTiming();
  }
  state.counters["us_per_callback"] = perCallback(kBatch);
}
// Real time: the work runs on the Java thread while this one waits. Time per batch of 1000.
BENCHMARK(BM_AdCallbackJavaThreadToQueue)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The main thread dispatches one queued callback: logs it, sends 3003 to a script listener (which the
// script registered before, as it does before each play) and removes the listeners.
void BM_AdCallbackQueueToScriptListener(benchmark::State& state) {
  Log::setEcho(false);
  binding::State lua;
  lua.openNativeModules();
  host::wrap_NotifySystem(lua);
  lua.doString("heard = 0\nlocal function onStart(info) heard = heard + 1 end\n"
               "function arm() NotifySystem.Listening(3003, onStart) end", "=bench");
  host::AdInfo info{1, 28, std::string("pos-1001")};
  for (auto _ : state) {
    lua.callFunction("arm");
    MainThread::post([info] { host::qnAdCallbackAnd::onAdStartLoading(1, info); });
    MainThread::drain();
  }
  state.counters["us_per_callback"] = perCallback(1);
  host::NotifySystem::RemoveAll();
}
BENCHMARK(BM_AdCallbackQueueToScriptListener)->UseRealTime();

// The whole way of one callback: the SDK's thread raises it, the main thread drains the queue until
// the script listener has run. Includes the SDK thread's wake-up.
void BM_AdCallbackJavaThreadToScriptListener(benchmark::State& state) {
  startJvm();
  binding::State lua;
  lua.openNativeModules();
  host::wrap_NotifySystem(lua);
  lua.doString("heard = 0\nlocal function onStart(info) heard = heard + 1 end\n"
               "function arm() NotifySystem.Listening(3003, onStart) end\n"
               "function count() return heard end", "=bench");
  JavaObject sdk = JavaClass("com.qngame.qnadmod.qnAdSdk").newObject();
  sdk.call("setCallback", host::qnAdCallbackAnd::create());
  double heard = 0;
  for (auto _ : state) {
    lua.callFunction("arm");
    sdk.call("raiseNow", 1);
    for (;;) {
      MainThread::drain();
      auto r = lua.callFunction("count");
      double now = r && !r->empty() ? std::get<double>((*r)[0]) : 0;
      if (now > heard) {
        heard = now;
        break;
      }
    }
  }
  state.counters["us_per_callback"] = perCallback(1);
  host::NotifySystem::RemoveAll();
}
BENCHMARK(BM_AdCallbackJavaThreadToScriptListener)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
