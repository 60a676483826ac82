#pragma once
// Per-class caches of resolved methods and fields, and the calls made through them. Internal to the bridge.
#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/android/JavaObject.h"
#include "engine/android/Jni.h"

namespace korva::java {

// A method or constructor resolved for one name and argument signature. Immutable once published.
struct MethodEntry {
  std::string name;
  const Kind* signature;
  jmethodID id;
  char result;                      // the Java result's type letter
  std::string params;               // one type letter per parameter
  std::vector<jclass> paramClasses; // global references to the object parameters' classes (nullptr else)
  bool checksObjects;               // an object argument must be an instance of its parameter's class
  MethodEntry* next;
};

struct FieldEntry {
  std::string name;
  jfieldID id;
  char code;
  bool isStatic;
  FieldEntry* next;
};

// One Java class: its global reference, name and caches. Lookups read lock-free lists that only grow.
struct ClassData {
  jclass cls = nullptr;
  std::string name;
  std::atomic<MethodEntry*> methods{nullptr};
  std::atomic<FieldEntry*> fields{nullptr};
  std::mutex addMutex;
  ~ClassData();
};

// A global reference with the class data of its object, found on first use.
struct GlobalRef {
  explicit GlobalRef(jobject global);
  ~GlobalRef();
  ClassData& classData();
  jobject ref;
  std::once_flag once;
  std::shared_ptr<ClassData> cls;
};

// The class data of a class, shared by every object of it.
std::shared_ptr<ClassData> classDataOf(JNIEnv* e, jclass c);
// Calls method `name` on target (nullptr: a static method of cd).
Raw invoke(ClassData& cd, jobject target, std::string_view name, const Kind* signature, std::span<const Arg> args);
Raw construct(ClassData& cd, const Kind* signature, std::span<const Arg> args);
Raw readField(ClassData& cd, jobject target, std::string_view name);

}  // namespace korva::java
