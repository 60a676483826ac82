/*
 * Holds Java objects for native code as shared global references and converts raw call results to
 * C++ values. Calls start in JavaObject or JavaClass, go through the class data to the cache's
 * invoke, construct or readField, and return a Raw. The conversions here check its type letter and
 * throw a JavaException when it does not suit the wanted type. An object in a Raw is a local
 * reference with one owner: whoever takes it clears the field, so that it is deleted only once.
 */
#include "engine/android/JavaObject.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "engine/android/JavaCache.h"
#include "engine/android/JavaVm.h"
#include "engine/android/Jni.h"

namespace korva {

namespace java {
namespace {
// Counts GlobalRef instances. It orders no other memory, so relaxed updates are enough.
std::atomic<long> g_liveRefs{0};
}

// Takes over the global reference; the destructor deletes it.
GlobalRef::GlobalRef(jobject global) : ref(global) {
  g_liveRefs.fetch_add(1, std::memory_order_relaxed);
}

GlobalRef::~GlobalRef() {
  g_liveRefs.fetch_sub(1, std::memory_order_relaxed);
  // The count above drops even when the VM is gone and the reference itself cannot be deleted.
  if (!JavaVm::available() || exiting()) return;
  try {
    env()->DeleteGlobalRef(ref);
  } catch (...) {
    // A reference let go while the thread can no longer attach: the VM keeps the object.
  }
}

ClassData& GlobalRef::classData() {
  // Threads sharing the object wait for one lookup. If it throws, call_once leaves the flag unset
  // and the next call tries again.
  std::call_once(once, [this] {
    JNIEnv* e = env();
    Local c(e, e->GetObjectClass(ref));
    cls = classDataOf(e, static_cast<jclass>(c.get()));
  });
  return *cls;
}

bool toBool(const Raw& r, std::string_view what) {
  if (r.code != 'Z') throw JavaException("read", std::string(what), "", "the Java value is not a boolean");
  return r.z;
}

// Takes the types Java widens to int, all of which invoke and readField store in r.i. A long is
// refused rather than cut short.
int32_t toInt(const Raw& r, std::string_view what) {
  if (r.code == 'I' || r.code == 'S' || r.code == 'B' || r.code == 'C') return r.i;
  throw JavaException("read", std::string(what), "", "the Java value is not an int");
}

int64_t toLong(const Raw& r, std::string_view what) {
  if (r.code == 'J') return r.j;
  return toInt(r, what);
}

// Accepts float and the integer types. A double is not narrowed: it falls through toLong to toInt,
// which throws.
float toFloat(const Raw& r, std::string_view what) {
  if (r.code == 'F') return r.f;
  return static_cast<float>(toLong(r, what));
}

double toDouble(const Raw& r, std::string_view what) {
  if (r.code == 'D') return r.d;
  if (r.code == 'F') return r.f;
  return static_cast<double>(toLong(r, what));
}

// Drops a result nobody wants. Clearing the pointer makes a second call do nothing.
void discard(Raw& r) {
  if (r.object) env()->DeleteLocalRef(static_cast<jobject>(r.object));
  r.object = nullptr;
}

namespace {
// Takes the raw object for a conversion, checking that it is an object at all.
jobject takeObject(Raw& r, std::string_view what) {
  if (r.code != 'L' && r.code != '[')
    throw JavaException("read", std::string(what), "", "the Java value is not an object");
  jobject o = static_cast<jobject>(r.object);
  // The caller owns the reference now; a later discard of the same Raw finds nothing to delete.
  r.object = nullptr;
  return o;
}

// Copies a primitive array out in one JNI call. The class name is checked first because a region
// function used on another array type is undefined. A null array gives an empty vector.
template <class T, class J, class Get>
std::vector<T> primitiveArray(Raw& r, std::string_view what, const char* type, Get get) {
  JNIEnv* e = env();
  Local a(e, takeObject(r, what));
  if (!a.get()) return {};
  Local cls(e, e->GetObjectClass(a));
  if (classNameOf(e, static_cast<jclass>(cls.get())) != type)
    throw JavaException("read", std::string(what), "", std::string("the Java value is not a ") + type);
  jsize n = e->GetArrayLength(static_cast<jarray>(a.get()));
  std::vector<J> buffer(static_cast<size_t>(n));
  (e->*get)(static_cast<typename std::conditional_t<std::is_same_v<J, jint>, jintArray, jbyteArray>>(a.get()), 0, n,
            buffer.data());
  // Converts element by element: a Java byte of -1 becomes the uint8_t 255.
  return std::vector<T>(buffer.begin(), buffer.end());
}
}  // namespace

// A Java null gives nullopt, a String its text, and another object the result of its toString
// method.
std::optional<std::string> toString(Raw& r, std::string_view what) {
  JNIEnv* e = env();
  Local o(e, takeObject(r, what));
  if (!o.get()) return std::nullopt;
  if (e->IsInstanceOf(o, jni().String)) return fromJava(e, static_cast<jstring>(o.get()));
  Local text(e, e->CallObjectMethod(o, jni().Object_toString));
  check(e, "call", "toString");
  return fromJava(e, static_cast<jstring>(text.get()));
}

// Makes an object of any result, boxing primitives. A float becomes a Double, and byte, char and
// short become an Integer, so the char 'A' arrives as 65.
JavaObject toObject(Raw& r) {
  switch (r.code) {
    case 'L':
    case '[': {
      void* o = r.object;
      r.object = nullptr;
      return JavaObject::adoptLocal(o);
    }
    case 'Z': return JavaObject::box(r.z);
    case 'J': return JavaObject::box(static_cast<int64_t>(r.j));
    case 'F': return JavaObject::box(static_cast<double>(r.f));
    case 'D': return JavaObject::box(r.d);
    case 'V': return {};
    default: return JavaObject::box(static_cast<int32_t>(r.i));
  }
}

std::vector<int32_t> toIntArray(Raw& r, std::string_view what) {
  return primitiveArray<int32_t, jint>(r, what, "[I", &JNIEnv::GetIntArrayRegion);
}

std::vector<uint8_t> toByteArray(Raw& r, std::string_view what) {
  return primitiveArray<uint8_t, jbyte>(r, what, "[B", &JNIEnv::GetByteArrayRegion);
}

std::vector<JavaObject> toObjectArray(Raw& r, std::string_view what) {
  JNIEnv* e = env();
  Local a(e, takeObject(r, what));
  if (!a.get()) return {};
  jsize n = e->GetArrayLength(static_cast<jarray>(a.get()));
  std::vector<JavaObject> out;
  out.reserve(static_cast<size_t>(n));
  for (jsize i = 0; i < n; ++i) {
    jobject element = e->GetObjectArrayElement(static_cast<jobjectArray>(a.get()), i);
    check(e, "read", what);
    // adoptLocal deletes each element's local reference at once, so a long array does not fill the
    // VM's local reference table.
    out.push_back(JavaObject::adoptLocal(element));
  }
  return out;
}

std::vector<std::string> toStringArray(Raw& r, std::string_view what) {
  std::vector<std::string> out;
  for (const JavaObject& o : toObjectArray(r, what)) {
    JNIEnv* e = env();
    // A null element cannot be told from an empty string in the result.
    out.push_back(o.isNull() ? std::string() : fromJava(e, static_cast<jstring>(o.jniRef())));
  }
  return out;
}
}  // namespace java

// Swaps a local reference, which it deletes, for a global one that any thread may use. The caller
// must not use localRef afterwards; null gives a null object.
JavaObject JavaObject::adoptLocal(void* localRef) {
  JavaObject o;
  if (!localRef) return o;
  JNIEnv* e = java::env();
  auto local = static_cast<jobject>(localRef);
  jobject global = e->NewGlobalRef(local);
  e->DeleteLocalRef(local);
  o.m_ref = std::make_shared<java::GlobalRef>(global);
  return o;
}

// The reference is borrowed: it lasts only while this object or a copy of it does.
void* JavaObject::jniRef() const {
  return m_ref ? m_ref->ref : nullptr;
}

long JavaObject::liveReferences() {
  return java::g_liveRefs.load();
}

java::ClassData& JavaObject::classData() const {
  if (!m_ref) throw JavaException("call", "null", "java.lang.NullPointerException", "the object is null");
  return m_ref->classData();
}

std::string JavaObject::className() const {
  return m_ref ? classData().name : std::string();
}

std::string JavaObject::toString() const {
  if (!m_ref) return "null";
  JNIEnv* e = java::env();
  java::Local text(e, e->CallObjectMethod(m_ref->ref, java::jni().Object_toString));
  if (e->ExceptionCheck()) java::check(e, "call", className() + ".toString");
  return java::fromJava(e, static_cast<jstring>(text.get()));
}

bool JavaObject::sameAs(const JavaObject& other) const {
  // Two nulls are the same; a null and an object are not.
  if (isNull() || other.isNull()) return isNull() == other.isNull();
  // Identity, not equals(). The handles cannot be compared directly, since one object may have
  // several global references.
  return java::env()->IsSameObject(m_ref->ref, other.m_ref->ref);
}

java::Raw JavaObject::invokeRaw(std::string_view name, const java::Kind* signature,
                                std::span<const java::Arg> args) const {
  // Must come before m_ref is used: classData throws for a null object.
  java::ClassData& cd = classData();
  return java::invoke(cd, static_cast<jobject>(m_ref->ref), name, signature, args);
}

java::Raw JavaObject::getFieldRaw(std::string_view name) const {
  java::ClassData& cd = classData();
  return java::readField(cd, static_cast<jobject>(m_ref->ref), name);
}

namespace {
// The valueOf methods may return a shared box, so sameAs can hold for two values boxed separately.
JavaObject boxed(jclass c, jmethodID m, jvalue v) {
  JNIEnv* e = java::env();
  jobject o = e->CallStaticObjectMethodA(c, m, &v);
  java::check(e, "box", "a value");
  return JavaObject::adoptLocal(o);
}
}  // namespace

JavaObject JavaObject::box(bool v) {
  jvalue j;
  j.z = v;
  return boxed(java::jni().Boolean, java::jni().Boolean_valueOf, j);
}
JavaObject JavaObject::box(int32_t v) {
  jvalue j;
  j.i = v;
  return boxed(java::jni().Integer, java::jni().Integer_valueOf, j);
}
JavaObject JavaObject::box(int64_t v) {
  jvalue j;
  j.j = v;
  return boxed(java::jni().Long, java::jni().Long_valueOf, j);
}
JavaObject JavaObject::box(double v) {
  jvalue j;
  j.d = v;
  return boxed(java::jni().Double, java::jni().Double_valueOf, j);
}
JavaObject JavaObject::box(std::string_view text) {
  JNIEnv* e = java::env();
  return adoptLocal(java::newString(e, text));
}

// Finds the class and attaches to its cached data, so later calls need no lookup by name.
JavaClass::JavaClass(std::string_view name) {
  JNIEnv* e = java::env();
  java::Local c(e, java::findClass(e, name));
  if (!c.get()) throw JavaException("find class", std::string(name), "java.lang.ClassNotFoundException", "");
  m_class = java::classDataOf(e, static_cast<jclass>(c.get()));
}

bool JavaClass::exists(std::string_view name) {
  JNIEnv* e = java::env();
  java::Local c(e, java::findClass(e, name));
  return c.get() != nullptr;
}

const std::string& JavaClass::name() const {
  return m_class->name;
}

JavaObject JavaClass::object() const {
  JNIEnv* e = java::env();
  // adoptLocal deletes the reference it is given, so it gets a new one and the class data keeps
  // its own.
  return JavaObject::adoptLocal(e->NewLocalRef(m_class->cls));
}

java::Raw JavaClass::invokeStaticRaw(std::string_view name, const java::Kind* signature,
                                     std::span<const java::Arg> args) const {
  // The nullptr target is what selects static methods, and static fields in getStaticRaw.
  return java::invoke(*m_class, nullptr, name, signature, args);
}

java::Raw JavaClass::getStaticRaw(std::string_view name) const {
  return java::readField(*m_class, nullptr, name);
}

java::Raw JavaClass::newObjectRaw(const java::Kind* signature, std::span<const java::Arg> args) const {
  return java::construct(*m_class, signature, args);
}

}  // namespace korva
