/*
 * Lets Java call back into C++. create() stores a handler in a process-wide table under a number
 * and builds a Java proxy whose invocation handler object carries that number. Calls on the proxy
 * arrive in invokeNative, which looks the number up, converts the arguments and runs the handler;
 * releaseNative removes the entry. initProxies has to run before create(), since it defines the
 * handler class and binds both native functions to it. One mutex guards the table, and handlers
 * run outside it.
 */
#include "engine/android/JavaProxy.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/android/Jni.h"
#include "engine/android/ProxyHandlerClass.h"

namespace korva {

namespace {
// The live handlers by id. Never destroyed: the VM's cleaner thread may release one while the
// process exits.
struct Handlers {
  std::mutex mutex;
  // Shared pointers let a running call keep its handler alive after the entry has been erased.
  std::unordered_map<jlong, std::shared_ptr<JavaProxy::Handler>> byId;
  // Numbers only go up and are not reused: once entry 1 is released, a late call with 1 finds
  // nothing instead of a newer handler.
  jlong nextId = 1;
};
Handlers& handlers() {
  static auto* h = new Handlers;
  return *h;
}
jclass g_handlerClass = nullptr;
jmethodID g_handlerInit = nullptr;

std::shared_ptr<JavaProxy::Handler> handlerOf(jlong id) {
  Handlers& h = handlers();
  std::lock_guard lock(h.mutex);
  auto it = h.byId.find(id);
  return it == h.byId.end() ? nullptr : it->second;
}

// If FindClass fails, its own error stays pending, so the Java caller still gets an exception.
void throwToJava(JNIEnv* e, const std::string& message) {
  jclass c = e->FindClass("java/lang/RuntimeException");
  if (c) e->ThrowNew(c, message.c_str());
}

jobject JNICALL invokeNative(JNIEnv* e, jclass, jlong peer, jobject, jobject method, jobjectArray args) {
  std::string failure;
  try {
    std::shared_ptr<JavaProxy::Handler> handler = handlerOf(peer);
    if (!handler) throw std::runtime_error("the native proxy handler was released");
    java::Local name(e, e->CallObjectMethod(method, java::jni().Method_getName));
    java::check(e, "read", "the proxy method's name");
    std::string methodName = java::fromJava(e, static_cast<jstring>(name.get()));
    std::vector<JavaObject> argv;
    // Java's Proxy passes null, not an empty array, for a method without parameters.
    if (args) {
      jsize n = e->GetArrayLength(args);
      argv.reserve(static_cast<size_t>(n));
      for (jsize i = 0; i < n; ++i) argv.push_back(JavaObject::adoptLocal(e->GetObjectArrayElement(args, i)));
    }
    JavaObject result = (*handler)(methodName, argv);
    // The global reference in result may go when this function returns, so Java gets a fresh local
    // reference.
    return result.isNull() ? nullptr : e->NewLocalRef(static_cast<jobject>(result.jniRef()));
  } catch (const std::exception& ex) {
    failure = ex.what();
  } catch (...) {
    failure = "unknown native exception";
  }
  // Thrown after the C++ frames above are gone, so no C++ object is alive across the Java exception.
  throwToJava(e, failure);
  return nullptr;
}

void JNICALL releaseNative(JNIEnv*, jclass, jlong peer) {
  // Declared outside the locked block so that the handler is destroyed after the mutex is free.
  // Its captures may run code that enters this table again, which would deadlock on the
  // non-recursive mutex.
  std::shared_ptr<JavaProxy::Handler> dropped;
  {
    Handlers& h = handlers();
    std::lock_guard lock(h.mutex);
    auto it = h.byId.find(peer);
    if (it == h.byId.end()) return;
    dropped = std::move(it->second);
    h.byId.erase(it);
  }
}

jclass define(JNIEnv* e, const char* name, const unsigned char* bytes, size_t size) {
  jclass c = e->DefineClass(name, java::jni().loader, reinterpret_cast<const jbyte*>(bytes), static_cast<jsize>(size));
  if (!c) {
    // Already defined (a VM adopted after an earlier start): find it instead.
    e->ExceptionClear();
    c = java::findClass(e, name);
  }
  if (!c) java::check(e, "define", name);
  return c;
}
}  // namespace

namespace java {
void initProxies(JNIEnv* e) {
  Local release(e, define(e, "korva/bridge/ReleasePeer", kReleasePeerClass, kReleasePeerClassSize));
  jclass handler = define(e, "korva/bridge/NativeInvocationHandler", kNativeInvocationHandlerClass,
                          kNativeInvocationHandlerClassSize);
  if (!handler) throw JavaException("define", "korva.bridge.NativeInvocationHandler", "", "DefineClass failed");
  JNINativeMethod natives[] = {
      {const_cast<char*>("invokeNative"),
       const_cast<char*>("(JLjava/lang/Object;Ljava/lang/reflect/Method;[Ljava/lang/Object;)Ljava/lang/Object;"),
       reinterpret_cast<void*>(&invokeNative)},
      {const_cast<char*>("releaseNative"), const_cast<char*>("(J)V"), reinterpret_cast<void*>(&releaseNative)},
  };
  if (e->RegisterNatives(handler, natives, 2) != JNI_OK) check(e, "bind", "korva.bridge.NativeInvocationHandler");
  // A local reference ends with the current native frame and belongs to one thread; create() needs
  // the class later and from other threads.
  g_handlerClass = static_cast<jclass>(e->NewGlobalRef(handler));
  e->DeleteLocalRef(handler);
  g_handlerInit = e->GetMethodID(g_handlerClass, "<init>", "(J)V");
  check(e, "find", "korva.bridge.NativeInvocationHandler.<init>");
}
}  // namespace java

JavaObject JavaProxy::create(std::string_view interfaceName, Handler handler) {
  JNIEnv* e = java::env();
  // The interface is looked up before the handler is stored, so a missing one leaves no entry
  // behind.
  java::Local iface(e, java::findClass(e, interfaceName));
  if (!iface.get())
    throw JavaException("create proxy of", std::string(interfaceName), "java.lang.ClassNotFoundException", "");
  jlong id;
  {
    Handlers& h = handlers();
    std::lock_guard lock(h.mutex);
    id = h.nextId++;
    h.byId.emplace(id, std::make_shared<Handler>(std::move(handler)));
  }
  java::Local h(e, e->NewObject(g_handlerClass, g_handlerInit, id));
  if (e->ExceptionCheck()) {
    // No Java object carries the number when construction fails, so the entry is removed by hand
    // before check throws. From here on, the Java handler object is what leads to the release.
    releaseNative(e, nullptr, id);
    java::check(e, "create proxy of", interfaceName);
  }
  java::Local interfaces(e, e->NewObjectArray(1, java::jni().Class, iface.get()));
  jobject proxy = e->CallStaticObjectMethod(java::jni().Proxy, java::jni().Proxy_newProxyInstance, java::jni().loader,
                                            interfaces.get(), h.get());
  java::check(e, "create proxy of", interfaceName);
  return JavaObject::adoptLocal(proxy);
}

// Counts table entries; a handler released in the middle of its last call is no longer included.
size_t JavaProxy::liveHandlers() {
  Handlers& h = handlers();
  std::lock_guard lock(h.mutex);
  return h.byId.size();
}

}  // namespace korva
