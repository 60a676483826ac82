#pragma once
// The bridge's JNI internals: the cached classes and method ids of java.lang, local references and
// the exception check every call ends with. Included only by engine/android/*.cpp.
#include <jni.h>

#include <string>
#include <string_view>

#include "engine/android/JavaException.h"

namespace korva::java {

// Classes and members of the platform that the bridge itself uses, found once when the VM starts.
struct Jni {
  jclass Object, Class, String, Method, Field, Constructor, Modifier, Throwable, ClassLoader, Proxy;
  jclass Boolean, Integer, Long, Double;
  jobject loader;  // the class loader of the game's classes (a global reference)
  jmethodID Object_getClass, Object_toString, Class_getName, Class_getMethods, Class_getConstructors,
      Class_getField, Class_isPrimitive, Method_getName, Method_getParameterTypes, Method_getReturnType,
      Method_getModifiers, Constructor_getParameterTypes, Field_getType, Field_getModifiers,
      Throwable_getMessage, ClassLoader_loadClass, Proxy_newProxyInstance, Boolean_valueOf, Integer_valueOf,
      Long_valueOf, Double_valueOf;
};
const Jni& jni();
// Fills jni() from env with `loader` as the game's class loader (nullptr: the system class loader).
void initJni(JNIEnv* env, jobject loader);
// Defines the bridge's own proxy handler class in the game's class loader and binds its native methods.
void initProxies(JNIEnv* env);

// The calling thread's env (attached once).
JNIEnv* env();
// True once the process has begun to exit: references are then left to the VM.
bool exiting();

// A local reference deleted at the end of the scope.
class Local {
 public:
  Local(JNIEnv* e, jobject o) : m_env(e), m_obj(o) {}
  ~Local() {
    if (m_obj) m_env->DeleteLocalRef(m_obj);
  }
  Local(const Local&) = delete;
  Local& operator=(const Local&) = delete;
  jobject get() const { return m_obj; }
  operator jobject() const { return m_obj; }
  jobject release() {
    jobject o = m_obj;
    m_obj = nullptr;
    return o;
  }

 private:
  JNIEnv* m_env;
  jobject m_obj;
};

// Throws JavaException (operation, resource, class, message) when a Java exception is pending, after
// clearing it.
void check(JNIEnv* e, std::string_view operation, std::string_view resource);
// Finds a class through the game's class loader; nullptr (nothing pending) when it is missing.
jclass findClass(JNIEnv* e, std::string_view name);
// UTF-8 to a new Java string (a local reference) and back; Java strings are UTF-16.
jstring newString(JNIEnv* e, std::string_view utf8);
std::string fromJava(JNIEnv* e, jstring s);
// The getName() of a class object.
std::string classNameOf(JNIEnv* e, jclass c);

}  // namespace korva::java
