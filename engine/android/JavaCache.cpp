/*
 * Finds Java methods, constructors and fields by reflection, remembers them per class, and makes
 * the JNI calls through what it found. A call goes from invoke or construct to lookup, which scans
 * the class's list of entries; on a miss, resolve scores the public candidates with fit and
 * publishes the best one. marshal then turns the arguments into jvalues by the entry's type
 * letters, and the result comes back in a Raw tagged with its own letter. Entries are read without
 * a lock and added under the class's addMutex, and they stay in their list as long as the
 * ClassData lives.
 */
#include "engine/android/JavaCache.h"

#include <climits>
#include <unordered_map>

#include "engine/android/JavaVm.h"

namespace korva::java {

namespace {
constexpr jint kStatic = 0x0008;  // java.lang.reflect.Modifier.STATIC

// Every class met so far, kept for the process so that its resolved members stay cached. Never
// destroyed: VM threads may still look classes up while the process exits.
struct Classes {
  // Guards the vector alone; the entry lists inside each ClassData have their own addMutex.
  std::mutex mutex;
  std::vector<std::shared_ptr<ClassData>> all;
};
Classes& classes() {
  // A function-local static is initialized once even when several threads arrive together.
  static auto* c = new Classes;
  return *c;
}

// The type letter of a class object: Z B C S I J F D V for primitives, '[' arrays, 'L' other objects.
char typeCode(JNIEnv* e, jclass c, std::string* nameOut = nullptr) {
  std::string name = classNameOf(e, c);
  // Stays 'L' for boxed classes too: "java.lang.Integer" is not "int", so a native int does not
  // fit an Integer parameter.
  char code = 'L';
  if (name == "boolean") code = 'Z';
  else if (name == "byte") code = 'B';
  else if (name == "char") code = 'C';
  else if (name == "short") code = 'S';
  else if (name == "int") code = 'I';
  else if (name == "long") code = 'J';
  else if (name == "float") code = 'F';
  else if (name == "double") code = 'D';
  else if (name == "void") code = 'V';
  else if (!name.empty() && name[0] == '[') code = '[';
  if (nameOut) *nameOut = std::move(name);
  return code;
}

// The class name an array argument must match exactly. Arrays do not widen: a vector of int32_t
// fits int[] but not long[].
const char* arrayName(Kind k) {
  switch (k) {
    case Kind::BoolArray: return "[Z";
    case Kind::IntArray: return "[I";
    case Kind::LongArray: return "[J";
    case Kind::FloatArray: return "[F";
    case Kind::DoubleArray: return "[D";
    case Kind::ByteArray: return "[B";
    case Kind::StringArray: return "[Ljava.lang.String;";
    default: return nullptr;
  }
}

// How well an argument fits a parameter: 0 exactly, higher by widening, INT_MAX not at all.
int fit(JNIEnv* e, const Arg& a, char code, jclass param, const std::string& paramName) {
  // Marks a misfit; resolve stops looking at a candidate as soon as one argument returns it.
  constexpr int no = INT_MAX;
  switch (a.kind) {
    case Kind::Bool: return code == 'Z' ? 0 : no;
    // The scores follow Java's widening order, so the nearest wider type wins. For an int
    // argument, a long parameter scores 1 and a double 3.
    case Kind::Int: return code == 'I' ? 0 : code == 'J' ? 1 : code == 'F' ? 2 : code == 'D' ? 3 : no;
    case Kind::Long: return code == 'J' ? 0 : code == 'F' ? 1 : code == 'D' ? 2 : no;
    case Kind::Float: return code == 'F' ? 0 : code == 'D' ? 1 : no;
    case Kind::Double: return code == 'D' ? 0 : no;
    case Kind::String:
      if (code != 'L') return no;
      // A String parameter beats a supertype such as CharSequence or Object, which scores 1 below.
      if (e->IsSameObject(param, jni().String)) return 0;
      return e->IsAssignableFrom(jni().String, param) ? 1 : no;
    case Kind::Object: {
      if (code != 'L' && code != '[') return no;
      auto* o = static_cast<const JavaObject*>(a.p);
      // A null has no class to test, so it fits every reference parameter, one step worse than an
      // instance that matches.
      if (o->isNull()) return 1;
      return e->IsInstanceOf(static_cast<jobject>(o->jniRef()), param) ? 0 : no;
    }
    // rfind at position 0 is a prefix test: "[I" and "[[I" do not begin with "[L" and are refused.
    case Kind::ObjectArray: return code == '[' && paramName.rfind("[L", 0) == 0 ? 0 : no;
    default: return code == '[' && paramName == arrayName(a.kind) ? 0 : no;
  }
}

// Finds the public method (or constructor) that fits the arguments best among getMethods().
MethodEntry* resolve(JNIEnv* e, ClassData& cd, std::string_view name, const Kind* signature,
                     std::span<const Arg> args, bool isStatic, bool isConstructor) {
  // Names the class and member in the error messages; for a constructor the member part is
  // "<init>".
  std::string what = cd.name + "." + std::string(name);
  // getMethods also lists inherited public methods, while getConstructors lists only those the
  // class itself declares.
  Local members(e, e->CallObjectMethod(cd.cls, isConstructor ? jni().Class_getConstructors : jni().Class_getMethods));
  check(e, "look up", what);
  auto array = static_cast<jobjectArray>(members.get());
  jsize n = e->GetArrayLength(array);
  int bestScore = INT_MAX;
  std::unique_ptr<MethodEntry> best;
  for (jsize i = 0; i < n; ++i) {
    Local m(e, e->GetObjectArrayElement(array, i));
    // Constructors skip these tests: getName would give the class name rather than "<init>", and a
    // constructor is not static.
    if (!isConstructor) {
      Local mname(e, e->CallObjectMethod(m, jni().Method_getName));
      check(e, "look up", what);
      if (fromJava(e, static_cast<jstring>(mname.get())) != name) continue;
      bool memberStatic = (e->CallIntMethod(m, jni().Method_getModifiers) & kStatic) != 0;
      check(e, "look up", what);
      // The jmethodID of an instance method must not reach a CallStatic function, nor the other
      // way round, so the two kinds are kept apart here.
      if (memberStatic != isStatic) continue;
    }
    Local types(e, e->CallObjectMethod(m, isConstructor ? jni().Constructor_getParameterTypes
                                                        : jni().Method_getParameterTypes));
    check(e, "look up", what);
    auto typeArray = static_cast<jobjectArray>(types.get());
    // A varargs method counts as having one array parameter at its end, so its trailing values
    // must come as an array.
    if (static_cast<size_t>(e->GetArrayLength(typeArray)) != args.size()) continue;
    auto entry = std::make_unique<MethodEntry>();
    int score = 0;
    bool objects = false;
    for (size_t k = 0; k < args.size() && score != INT_MAX; ++k) {
      Local t(e, e->GetObjectArrayElement(typeArray, static_cast<jsize>(k)));
      std::string typeName;
      char code = typeCode(e, static_cast<jclass>(t.get()), &typeName);
      int f = fit(e, args[k], code, static_cast<jclass>(t.get()), typeName);
      if (f == INT_MAX) {
        score = INT_MAX;
        break;
      }
      // Scores add up over the parameters. For two int arguments, (long, long) costs 1 + 1 = 2 and
      // (int, double) costs 0 + 3 = 3, so the first is chosen.
      score += f;
      entry->params.push_back(code);
      bool object = args[k].kind == Kind::Object;
      objects = objects || object;
      // One item is pushed per parameter, nullptr included, so that paramClasses[k] lines up with
      // args[k]. The reference is global because the entry outlives this call and is used from
      // other threads, where a local reference is not valid.
      entry->paramClasses.push_back(object ? static_cast<jclass>(e->NewGlobalRef(t)) : nullptr);
    }
    // Catches misfits as well, since INT_MAX is never below bestScore. On a tie the candidate met
    // first stays. The class references are deleted by hand because destroying a MethodEntry does
    // not release them.
    if (score >= bestScore) {
      for (jclass c : entry->paramClasses)
        if (c) e->DeleteGlobalRef(c);
      continue;
    }
    // The former best is about to be replaced, so its global references go first.
    if (best)
      for (jclass c : best->paramClasses)
        if (c) e->DeleteGlobalRef(c);
    bestScore = score;
    entry->name = std::string(name);
    entry->signature = signature;
    entry->checksObjects = objects;
    // FromReflectedMethod accepts Method and Constructor objects alike, so both kinds share this
    // path.
    entry->id = e->FromReflectedMethod(m);
    if (isConstructor) {
      entry->result = 'L';
    } else {
      // The return type picks the JNI Call function later on, so it is stored with the entry
      // instead of being asked for on each call.
      Local r(e, e->CallObjectMethod(m, jni().Method_getReturnType));
      check(e, "look up", what);
      entry->result = typeCode(e, static_cast<jclass>(r.get()));
    }
    best = std::move(entry);
  }
  // Reached when nothing has the right name, kind and argument count, or when each such candidate
  // has an argument that does not fit.
  if (!best)
    throw JavaException("call", what, "java.lang.NoSuchMethodError",
                        "no public " + std::string(isStatic ? "static " : "") + "method fits " +
                            std::to_string(args.size()) + " argument(s) of these types");
  // Only writers take this lock. It orders them among themselves, which is why the relaxed load
  // below is enough.
  std::lock_guard lock(cd.addMutex);
  best->next = cd.methods.load(std::memory_order_relaxed);
  // From here the list owns the entry, and ~ClassData deletes it.
  MethodEntry* published = best.release();
  // The release store pairs with the acquire load in lookup: a reader that sees the pointer also
  // sees the finished entry. Nothing in the entry may change after this line.
  cd.methods.store(published, std::memory_order_release);
  return published;
}

// Tells whether a cached entry also suits these objects. The signature says only that an argument
// is an object, not its class, so an entry found for one class may not take another: one resolved
// to f(List) must not be handed a Map. Nulls pass, as they do in fit.
bool accepts(JNIEnv* e, const MethodEntry& m, std::span<const Arg> args) {
  if (!m.checksObjects) return true;
  for (size_t k = 0; k < args.size(); ++k) {
    if (args[k].kind != Kind::Object) continue;
    auto* o = static_cast<const JavaObject*>(args[k].p);
    if (!o->isNull() && !e->IsInstanceOf(static_cast<jobject>(o->jniRef()), m.paramClasses[k])) return false;
  }
  return true;
}

// Returns the cached entry for this call or resolves a new one. Signatures are compared by
// address, so calls share an entry only when they pass the same Kind array; an equal array at
// another address just leads to another resolve. New entries go to the front and are therefore met
// first.
MethodEntry* lookup(JNIEnv* e, ClassData& cd, std::string_view name, const Kind* signature,
                    std::span<const Arg> args, bool isStatic, bool isConstructor) {
  for (MethodEntry* m = cd.methods.load(std::memory_order_acquire); m; m = m->next)
    if (m->signature == signature && m->name == name && accepts(e, *m, args)) return m;
  return resolve(e, cd, name, signature, args, isStatic, isConstructor);
}

// Converts the arguments to the parameters' types; the local references made go to `locals`.
void marshal(JNIEnv* e, const MethodEntry& m, std::span<const Arg> args, jvalue* out, std::vector<jobject>& locals) {
  // out must have room for args.size() values.
  for (size_t k = 0; k < args.size(); ++k) {
    const Arg& a = args[k];
    jvalue& v = out[k];
    // Reads a numeric argument as a double, whichever of the number kinds it holds.
    auto number = [&]() -> double {
      switch (a.kind) {
        case Kind::Int: return a.i;
        case Kind::Long: return static_cast<double>(a.j);
        case Kind::Float: return a.f;
        default: return a.d;
      }
    };
    // The parameter's letter, not the argument's kind, decides which union member is written,
    // because JNI reads that member and converts nothing. An int 5 for a double parameter must be
    // stored as 5.0 in v.d; stored in v.i, it would be read as unrelated bits.
    switch (m.params[k]) {
      case 'Z': v.z = a.z; break;
      case 'I': v.i = a.i; break;
      case 'J': v.j = a.kind == Kind::Int ? a.i : a.j; break;
      // Large values round as in Java's own widening: the long 16777217 becomes the float
      // 16777216.
      case 'F': v.f = a.kind == Kind::Float ? a.f : static_cast<float>(number()); break;
      case 'D': v.d = number(); break;
      default:
        // A reference parameter. fit let through only strings, objects and arrays here, and each
        // but the plain object needs a new Java object.
        switch (a.kind) {
          case Kind::String: {
            jstring s = newString(e, *static_cast<const std::string*>(a.p));
            locals.push_back(s);
            v.l = s;
            break;
          }
          // Borrows the reference the JavaObject owns. It must not go to locals, which would
          // delete it as a local reference.
          case Kind::Object: v.l = static_cast<jobject>(static_cast<const JavaObject*>(a.p)->jniRef()); break;
          case Kind::IntArray: {
            auto& src = *static_cast<const std::vector<int32_t>*>(a.p);
            jintArray arr = e->NewIntArray(static_cast<jsize>(src.size()));
            e->SetIntArrayRegion(arr, 0, static_cast<jsize>(src.size()), reinterpret_cast<const jint*>(src.data()));
            locals.push_back(arr);
            v.l = arr;
            break;
          }
          case Kind::LongArray: {
            auto& src = *static_cast<const std::vector<int64_t>*>(a.p);
            jlongArray arr = e->NewLongArray(static_cast<jsize>(src.size()));
            e->SetLongArrayRegion(arr, 0, static_cast<jsize>(src.size()), reinterpret_cast<const jlong*>(src.data()));
            locals.push_back(arr);
            v.l = arr;
            break;
          }
          case Kind::DoubleArray: {
            auto& src = *static_cast<const std::vector<double>*>(a.p);
            jdoubleArray arr = e->NewDoubleArray(static_cast<jsize>(src.size()));
            e->SetDoubleArrayRegion(arr, 0, static_cast<jsize>(src.size()), src.data());
            locals.push_back(arr);
            v.l = arr;
            break;
          }
          case Kind::FloatArray: {
            auto& src = *static_cast<const std::vector<float>*>(a.p);
            jfloatArray arr = e->NewFloatArray(static_cast<jsize>(src.size()));
            e->SetFloatArrayRegion(arr, 0, static_cast<jsize>(src.size()), src.data());
            locals.push_back(arr);
            v.l = arr;
            break;
          }
          case Kind::BoolArray: {
            auto& src = *static_cast<const std::vector<bool>*>(a.p);
            jbooleanArray arr = e->NewBooleanArray(static_cast<jsize>(src.size()));
            // std::vector<bool> packs its elements into bits and has no array to copy from, so
            // they are stored one at a time.
            for (size_t i = 0; i < src.size(); ++i) {
              jboolean b = src[i];
              e->SetBooleanArrayRegion(arr, static_cast<jsize>(i), 1, &b);
            }
            locals.push_back(arr);
            v.l = arr;
            break;
          }
          case Kind::ByteArray: {
            auto& src = *static_cast<const std::vector<uint8_t>*>(a.p);
            jbyteArray arr = e->NewByteArray(static_cast<jsize>(src.size()));
            e->SetByteArrayRegion(arr, 0, static_cast<jsize>(src.size()), reinterpret_cast<const jbyte*>(src.data()));
            locals.push_back(arr);
            v.l = arr;
            break;
          }
          case Kind::StringArray: {
            auto& src = *static_cast<const std::vector<std::string>*>(a.p);
            jobjectArray arr = e->NewObjectArray(static_cast<jsize>(src.size()), jni().String, nullptr);
            // The Java array keeps its strings reachable, so only the array itself has to go to
            // locals.
            for (size_t i = 0; i < src.size(); ++i) {
              Local s(e, newString(e, src[i]));
              e->SetObjectArrayElement(arr, static_cast<jsize>(i), s);
            }
            locals.push_back(arr);
            v.l = arr;
            break;
          }
          case Kind::ObjectArray: {
            auto& src = *static_cast<const std::vector<JavaObject>*>(a.p);
            jobjectArray arr = e->NewObjectArray(static_cast<jsize>(src.size()), jni().Object, nullptr);
            // A null JavaObject gives a nullptr here and becomes a null element.
            for (size_t i = 0; i < src.size(); ++i)
              e->SetObjectArrayElement(arr, static_cast<jsize>(i), static_cast<jobject>(src[i].jniRef()));
            locals.push_back(arr);
            v.l = arr;
            break;
          }
          default: v.l = nullptr; break;
        }
    }
  }
}

// Deletes the local references marshal made, also when an exception leaves the call. A native
// thread that stays attached never returns to Java, which would otherwise free them, so they would
// pile up call after call.
struct LocalList {
  JNIEnv* e;
  std::vector<jobject> refs;
  ~LocalList() {
    for (jobject r : refs) e->DeleteLocalRef(r);
  }
};
}  // namespace

ClassData::~ClassData() {
  // Without a usable VM no JNI call may be made, so the entries and references are left as they
  // are.
  if (!JavaVm::available() || exiting()) return;
  try {
    JNIEnv* e = env();
    for (MethodEntry* m = methods.load(); m;) {
      // next is read before the entry that holds it is deleted.
      MethodEntry* next = m->next;
      for (jclass c : m->paramClasses)
        if (c) e->DeleteGlobalRef(c);
      delete m;
      m = next;
    }
    // Field entries hold just a jfieldID, which is not a reference and needs no release.
    for (FieldEntry* f = fields.load(); f;) {
      FieldEntry* next = f->next;
      delete f;
      f = next;
    }
    e->DeleteGlobalRef(cls);
  } catch (...) {
  }
}

std::shared_ptr<ClassData> classDataOf(JNIEnv* e, jclass c) {
  // Known classes are matched by identity (no name lookup): objects arriving from Java find their class
  // data with a few IsSameObject checks.
  Classes& registry = classes();
  {
    std::lock_guard lock(registry.mutex);
    // Compares the class objects themselves, so two classes of the same name from different class
    // loaders get separate data.
    for (const std::shared_ptr<ClassData>& known : registry.all)
      if (e->IsSameObject(known->cls, c)) return known;
  }
  auto cd = std::make_shared<ClassData>();
  cd->name = classNameOf(e, c);
  // The caller's reference may be a short-lived local one. The global one also keeps the class
  // from being unloaded, which would invalidate the cached method and field ids.
  cd->cls = static_cast<jclass>(e->NewGlobalRef(c));
  std::lock_guard lock(registry.mutex);
  registry.all.push_back(cd);
  return cd;
}

// Runs a method and returns its raw result. An object result is a local reference that the caller
// must pass on to one of the conversions or to discard.
Raw invoke(ClassData& cd, jobject target, std::string_view name, const Kind* signature, std::span<const Arg> args) {
  JNIEnv* e = env();
  MethodEntry* m = lookup(e, cd, name, signature, args, target == nullptr, false);
  // Up to 16 arguments need no heap memory; longer lists use the vector.
  jvalue values[16];
  std::vector<jvalue> many;
  jvalue* argv = values;
  if (args.size() > 16) {
    many.resize(args.size());
    argv = many.data();
  }
  // Declared before marshal fills it, so references already made are freed even if marshal throws.
  LocalList locals{e, {}};
  marshal(e, *m, args, argv, locals.refs);
  Raw r;
  r.code = m->result;
  if (target) {
    // JNI has one function per return type, and calling one that does not match the method is
    // undefined.
    switch (m->result) {
      case 'V': e->CallVoidMethodA(target, m->id, argv); break;
      case 'Z': r.z = e->CallBooleanMethodA(target, m->id, argv); break;
      // byte, char and short widen into r.i, where toInt reads them. A byte of -1 stays -1, while
      // a char is unsigned: 0x20AC becomes 8364.
      case 'B': r.i = e->CallByteMethodA(target, m->id, argv); break;
      case 'C': r.i = e->CallCharMethodA(target, m->id, argv); break;
      case 'S': r.i = e->CallShortMethodA(target, m->id, argv); break;
      case 'I': r.i = e->CallIntMethodA(target, m->id, argv); break;
      case 'J': r.j = e->CallLongMethodA(target, m->id, argv); break;
      case 'F': r.f = e->CallFloatMethodA(target, m->id, argv); break;
      case 'D': r.d = e->CallDoubleMethodA(target, m->id, argv); break;
      // Objects and arrays, letters 'L' and '['.
      default: r.object = e->CallObjectMethodA(target, m->id, argv); break;
    }
  } else {
    jclass c = cd.cls;
    switch (m->result) {
      case 'V': e->CallStaticVoidMethodA(c, m->id, argv); break;
      case 'Z': r.z = e->CallStaticBooleanMethodA(c, m->id, argv); break;
      case 'B': r.i = e->CallStaticByteMethodA(c, m->id, argv); break;
      case 'C': r.i = e->CallStaticCharMethodA(c, m->id, argv); break;
      case 'S': r.i = e->CallStaticShortMethodA(c, m->id, argv); break;
      case 'I': r.i = e->CallStaticIntMethodA(c, m->id, argv); break;
      case 'J': r.j = e->CallStaticLongMethodA(c, m->id, argv); break;
      case 'F': r.f = e->CallStaticFloatMethodA(c, m->id, argv); break;
      case 'D': r.d = e->CallStaticDoubleMethodA(c, m->id, argv); break;
      default: r.object = e->CallStaticObjectMethodA(c, m->id, argv); break;
    }
  }
  // Tested first so that the message text is built only after a failure. DeleteLocalRef is among
  // the few JNI functions allowed while an exception is pending.
  if (e->ExceptionCheck()) {
    if (r.object) e->DeleteLocalRef(static_cast<jobject>(r.object));
    check(e, "call", cd.name + "." + std::string(name));
  }
  return r;
}

// Shares the method cache under the name "<init>", which no ordinary Java method can have.
Raw construct(ClassData& cd, const Kind* signature, std::span<const Arg> args) {
  JNIEnv* e = env();
  MethodEntry* m = lookup(e, cd, "<init>", signature, args, false, true);
  // The extra slot keeps data() a real pointer when there are no arguments.
  std::vector<jvalue> argv(args.size() + 1);
  LocalList locals{e, {}};
  marshal(e, *m, args, argv.data(), locals.refs);
  Raw r;
  r.code = 'L';
  r.object = e->NewObjectA(cd.cls, m->id, argv.data());
  check(e, "create", cd.name);
  return r;
}

// Reads a public field, of target or, when target is nullptr, of the class. The first read of a
// name goes through reflection and caches the id and type letter; later reads only walk the list.
Raw readField(ClassData& cd, jobject target, std::string_view name) {
  JNIEnv* e = env();
  bool isStatic = target == nullptr;
  FieldEntry* f = cd.fields.load(std::memory_order_acquire);
  // isStatic is part of the key, so a read of the wrong kind never hits an entry and reaches the
  // check below.
  for (; f; f = f->next)
    if (f->isStatic == isStatic && f->name == name) break;
  std::string what = cd.name + "." + std::string(name);
  if (!f) {
    Local text(e, newString(e, name));
    // getField finds inherited public fields too. The argument is passed as text.get() because C
    // varargs would not convert the wrapper to a jobject.
    Local field(e, e->CallObjectMethod(cd.cls, jni().Class_getField, text.get()));
    check(e, "read field", what);
    bool fieldStatic = (e->CallIntMethod(field, jni().Field_getModifiers) & kStatic) != 0;
    check(e, "read field", what);
    // GetField and GetStaticField do not verify the kind of an id, so a mismatch has to stop here,
    // before anything is cached.
    if (fieldStatic != isStatic)
      throw JavaException("read field", what, "java.lang.NoSuchFieldError",
                          isStatic ? "the field is not static" : "the field is static");
    Local type(e, e->CallObjectMethod(field, jni().Field_getType));
    check(e, "read field", what);
    auto entry = new FieldEntry{std::string(name), e->FromReflectedField(field),
                                typeCode(e, static_cast<jclass>(type.get())), isStatic, nullptr};
    // Published as in resolve: link to the old head first, then a release store.
    std::lock_guard lock(cd.addMutex);
    entry->next = cd.fields.load(std::memory_order_relaxed);
    cd.fields.store(entry, std::memory_order_release);
    f = entry;
  }
  Raw r;
  r.code = f->code;
  if (target) {
    // As with calls, the accessor must match the field's type, and the small integer types share
    // r.i.
    switch (f->code) {
      case 'Z': r.z = e->GetBooleanField(target, f->id); break;
      case 'B': r.i = e->GetByteField(target, f->id); break;
      case 'C': r.i = e->GetCharField(target, f->id); break;
      case 'S': r.i = e->GetShortField(target, f->id); break;
      case 'I': r.i = e->GetIntField(target, f->id); break;
      case 'J': r.j = e->GetLongField(target, f->id); break;
      case 'F': r.f = e->GetFloatField(target, f->id); break;
      case 'D': r.d = e->GetDoubleField(target, f->id); break;
      default: r.object = e->GetObjectField(target, f->id); break;
    }
  } else {
    jclass c = cd.cls;
    switch (f->code) {
      case 'Z': r.z = e->GetStaticBooleanField(c, f->id); break;
      case 'B': r.i = e->GetStaticByteField(c, f->id); break;
      case 'C': r.i = e->GetStaticCharField(c, f->id); break;
      case 'S': r.i = e->GetStaticShortField(c, f->id); break;
      case 'I': r.i = e->GetStaticIntField(c, f->id); break;
      case 'J': r.j = e->GetStaticLongField(c, f->id); break;
      case 'F': r.f = e->GetStaticFloatField(c, f->id); break;
      case 'D': r.d = e->GetStaticDoubleField(c, f->id); break;
      default: r.object = e->GetStaticObjectField(c, f->id); break;
    }
  }
  check(e, "read field", what);
  return r;
}

}  // namespace korva::java
