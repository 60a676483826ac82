#pragma once
// Java classes and objects as the host calls them: static and instance calls, field reads, boxing.
// Methods and fields are found by name and argument types on first use and cached per class.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/android/JavaException.h"

namespace korva {

class JavaObject;

namespace java {
// What a C++ argument is on the Java side.
enum class Kind : uint8_t {
  Void,
  Bool,
  Int,
  Long,
  Float,
  Double,
  String,
  Object,
  BoolArray,
  IntArray,
  LongArray,
  FloatArray,
  DoubleArray,
  ByteArray,
  StringArray,
  ObjectArray,
};

// One argument of a call, pointing at the caller's value (alive for the call).
struct Arg {
  Kind kind;
  union {
    bool z;
    int32_t i;
    int64_t j;
    float f;
    double d;
    const void* p;
  };
};

template <class T>
struct KindOf;
template <> struct KindOf<bool> { static constexpr Kind value = Kind::Bool; };
template <> struct KindOf<int32_t> { static constexpr Kind value = Kind::Int; };
template <> struct KindOf<int64_t> { static constexpr Kind value = Kind::Long; };
template <> struct KindOf<float> { static constexpr Kind value = Kind::Float; };
template <> struct KindOf<double> { static constexpr Kind value = Kind::Double; };
template <> struct KindOf<std::string> { static constexpr Kind value = Kind::String; };
template <> struct KindOf<JavaObject> { static constexpr Kind value = Kind::Object; };
template <> struct KindOf<std::vector<bool>> { static constexpr Kind value = Kind::BoolArray; };
template <> struct KindOf<std::vector<int32_t>> { static constexpr Kind value = Kind::IntArray; };
template <> struct KindOf<std::vector<int64_t>> { static constexpr Kind value = Kind::LongArray; };
template <> struct KindOf<std::vector<float>> { static constexpr Kind value = Kind::FloatArray; };
template <> struct KindOf<std::vector<double>> { static constexpr Kind value = Kind::DoubleArray; };
template <> struct KindOf<std::vector<uint8_t>> { static constexpr Kind value = Kind::ByteArray; };
template <> struct KindOf<std::vector<std::string>> { static constexpr Kind value = Kind::StringArray; };
template <> struct KindOf<std::vector<JavaObject>> { static constexpr Kind value = Kind::ObjectArray; };

// Text arguments (literals, views) travel as std::string.
template <class T>
using ArgType = std::conditional_t<std::is_convertible_v<const T&, std::string_view> &&
                                       !std::is_same_v<std::remove_cvref_t<T>, JavaObject>,
                                   std::string, std::remove_cvref_t<T>>;

// The argument kinds of one call signature; its address identifies the signature in the caches.
template <class... A>
inline constexpr Kind kSignature[sizeof...(A) + 1] = {KindOf<A>::value..., Kind::Void};

template <class T>
Arg makeArg(const T& v) {
  Arg a;
  a.kind = KindOf<T>::value;
  if constexpr (std::is_same_v<T, bool>)
    a.z = v;
  else if constexpr (std::is_same_v<T, int32_t>)
    a.i = v;
  else if constexpr (std::is_same_v<T, int64_t>)
    a.j = v;
  else if constexpr (std::is_same_v<T, float>)
    a.f = v;
  else if constexpr (std::is_same_v<T, double>)
    a.d = v;
  else
    a.p = &v;
  return a;
}

// A call's result before conversion: a primitive, or a local reference to an object.
struct Raw {
  char code = 'V';  // the Java type letter of the method's result ('L' for any object, '[' arrays)
  union {
    bool z;
    int32_t i;
    int64_t j;
    float f;
    double d;
  };
  void* object = nullptr;  // a local reference; the conversion below deletes it
};

bool toBool(const Raw& r, std::string_view what);
int32_t toInt(const Raw& r, std::string_view what);
int64_t toLong(const Raw& r, std::string_view what);
float toFloat(const Raw& r, std::string_view what);
double toDouble(const Raw& r, std::string_view what);
std::optional<std::string> toString(Raw& r, std::string_view what);
JavaObject toObject(Raw& r);
std::vector<int32_t> toIntArray(Raw& r, std::string_view what);
std::vector<uint8_t> toByteArray(Raw& r, std::string_view what);
std::vector<std::string> toStringArray(Raw& r, std::string_view what);
std::vector<JavaObject> toObjectArray(Raw& r, std::string_view what);
void discard(Raw& r);

// Converts a call's raw result to R (defined below, once JavaObject is complete).
template <class R>
R convert(Raw& r, std::string_view what);

struct ClassData;
struct GlobalRef;
}  // namespace java

// A Java object held by a global reference (shared by copies); empty for Java's null.
class JavaObject {
 public:
  JavaObject() = default;

  // True for Java's null.
  bool isNull() const { return !m_ref; }
  explicit operator bool() const { return !isNull(); }
  // The name of the object's class ("java.lang.String"); empty for null.
  std::string className() const;
  // Calls the public instance method `name` whose parameters fit the arguments; throws JavaException.
  template <class R = void, class... A>
  R call(std::string_view name, const A&... args) const {
    return callAs<R, java::ArgType<A>...>(name, args...);
  }
  // Reads the public instance field `name`.
  template <class R>
  R get(std::string_view name) const {
    java::Raw r = getFieldRaw(name);
    return java::convert<R>(r, name);
  }
  // The result of the object's toString(); "null" for null.
  std::string toString() const;
  // True when both name the same Java object (or both are null).
  bool sameAs(const JavaObject& other) const;

  // Boxed Java values, as proxies return them and as Object parameters take them.
  static JavaObject box(bool v);
  static JavaObject box(int32_t v);
  static JavaObject box(int64_t v);
  static JavaObject box(double v);
  static JavaObject box(std::string_view text);
  // The number of global references the bridge holds right now (to check that nothing leaks).
  static long liveReferences();

  // Takes over a JNI local reference (jobject): makes it global and deletes the local one.
  static JavaObject adoptLocal(void* localRef);
  // The JNI reference (jobject), valid while this object lives.
  void* jniRef() const;

 private:
  friend class JavaClass;
  template <class R, class... A>
  R callAs(std::string_view name, const A&... args) const {
    const java::Arg argv[sizeof...(A) + 1] = {java::makeArg<A>(args)..., {}};
    java::Raw r = invokeRaw(name, java::kSignature<A...>, std::span(argv, sizeof...(A)));
    return java::convert<R>(r, name);
  }
  java::Raw invokeRaw(std::string_view name, const java::Kind* signature, std::span<const java::Arg> args) const;
  java::Raw getFieldRaw(std::string_view name) const;
  java::ClassData& classData() const;

  std::shared_ptr<java::GlobalRef> m_ref;
  mutable std::shared_ptr<java::ClassData> m_class;
  friend JavaObject java::toObject(java::Raw& r);
};

// A Java class found by its name ("com.example.Sdk" or "com/example/Sdk") through the game's class loader.
class JavaClass {
 public:
  // Finds the class; throws JavaException when it is missing.
  explicit JavaClass(std::string_view name);
  // True when the class can be found (a missing class is not an error here).
  static bool exists(std::string_view name);

  const std::string& name() const;
  // Calls the public static method `name` whose parameters fit the arguments; throws JavaException.
  template <class R = void, class... A>
  R callStatic(std::string_view name, const A&... args) const {
    return callStaticAs<R, java::ArgType<A>...>(name, args...);
  }
  // Reads the public static field `name`.
  template <class R>
  R getStatic(std::string_view name) const {
    java::Raw r = getStaticRaw(name);
    return java::convert<R>(r, name);
  }
  // Creates an object with the public constructor whose parameters fit the arguments.
  template <class... A>
  JavaObject newObject(const A&... args) const {
    return newObjectAs<java::ArgType<A>...>(args...);
  }
  // The class object itself (java.lang.Class).
  JavaObject object() const;

 private:
  template <class R, class... A>
  R callStaticAs(std::string_view name, const A&... args) const {
    const java::Arg argv[sizeof...(A) + 1] = {java::makeArg<A>(args)..., {}};
    java::Raw r = invokeStaticRaw(name, java::kSignature<A...>, std::span(argv, sizeof...(A)));
    return java::convert<R>(r, name);
  }
  template <class... A>
  JavaObject newObjectAs(const A&... args) const {
    const java::Arg argv[sizeof...(A) + 1] = {java::makeArg<A>(args)..., {}};
    java::Raw r = newObjectRaw(java::kSignature<A...>, std::span(argv, sizeof...(A)));
    return java::toObject(r);
  }
  java::Raw invokeStaticRaw(std::string_view name, const java::Kind* signature,
                            std::span<const java::Arg> args) const;
  java::Raw getStaticRaw(std::string_view name) const;
  java::Raw newObjectRaw(const java::Kind* signature, std::span<const java::Arg> args) const;

  std::shared_ptr<java::ClassData> m_class;
};

namespace java {
template <class R>
R convert(Raw& r, std::string_view what) {
  if constexpr (std::is_void_v<R>)
    discard(r);
  else if constexpr (std::is_same_v<R, bool>)
    return toBool(r, what);
  else if constexpr (std::is_same_v<R, int32_t>)
    return toInt(r, what);
  else if constexpr (std::is_same_v<R, int64_t>)
    return toLong(r, what);
  else if constexpr (std::is_same_v<R, float>)
    return toFloat(r, what);
  else if constexpr (std::is_same_v<R, double>)
    return toDouble(r, what);
  else if constexpr (std::is_same_v<R, std::optional<std::string>>)
    return toString(r, what);
  else if constexpr (std::is_same_v<R, std::string>)
    return toString(r, what).value_or(std::string());
  else if constexpr (std::is_same_v<R, JavaObject>)
    return toObject(r);
  else if constexpr (std::is_same_v<R, std::vector<int32_t>>)
    return toIntArray(r, what);
  else if constexpr (std::is_same_v<R, std::vector<uint8_t>>)
    return toByteArray(r, what);
  else if constexpr (std::is_same_v<R, std::vector<std::string>>)
    return toStringArray(r, what);
  else if constexpr (std::is_same_v<R, std::vector<JavaObject>>)
    return toObjectArray(r, what);
  else
    static_assert(sizeof(R) == 0, "unsupported Java result type");
}
}  // namespace java

}  // namespace korva
