/*
 * Holds the JNI groundwork for the bridge: a table of global class references and method IDs, the
 * turning of Java exceptions into JavaException, class lookup, and text conversion between UTF-8
 * and Java's UTF-16. initJni fills the table once a VM is there, and the other functions read it
 * through jni() without a lock, so it has to finish before other threads call in. check() belongs
 * right after a JNI call that can throw, since few JNI functions may be called while an exception
 * is pending.
 */
#include "engine/android/Jni.h"

#include <algorithm>

namespace korva {

// Without a class name the text holds just the message, as in "Failed to call 'Java': no Java VM
// runs in this process". The base class is initialized first, so both strings are read here before
// they are moved into the members.
JavaException::JavaException(const std::string& operation, const std::string& resource, std::string javaClass,
                             std::string javaMessage)
    : std::runtime_error("Failed to " + operation + " '" + resource + "': " +
                         (javaClass.empty() ? javaMessage
                                            : javaClass + (javaMessage.empty() ? "" : ": " + javaMessage))),
      m_class(std::move(javaClass)),
      m_message(std::move(javaMessage)) {}

namespace java {

namespace {
Jni g_jni;

// Builds its exception directly instead of using check(), which needs method IDs that are not in
// the table yet while initJni is filling it.
jclass globalClass(JNIEnv* e, const char* name) {
  jclass local = e->FindClass(name);
  if (!local) {
    e->ExceptionClear();
    throw JavaException("find class", name, "java.lang.NoClassDefFoundError", "");
  }
  auto global = static_cast<jclass>(e->NewGlobalRef(local));
  e->DeleteLocalRef(local);
  return global;
}

// The ID stays valid while its class is loaded, which the global reference in the table ensures.
jmethodID method(JNIEnv* e, jclass c, const char* name, const char* sig, bool isStatic = false) {
  jmethodID id = isStatic ? e->GetStaticMethodID(c, name, sig) : e->GetMethodID(c, name, sig);
  if (!id) {
    e->ExceptionClear();
    throw JavaException("find method", name, "java.lang.NoSuchMethodError", sig);
  }
  return id;
}
}  // namespace

const Jni& jni() {
  return g_jni;
}

void initJni(JNIEnv* e, jobject loader) {
  Jni& j = g_jni;
  j.Object = globalClass(e, "java/lang/Object");
  j.Class = globalClass(e, "java/lang/Class");
  j.String = globalClass(e, "java/lang/String");
  j.Method = globalClass(e, "java/lang/reflect/Method");
  j.Field = globalClass(e, "java/lang/reflect/Field");
  j.Constructor = globalClass(e, "java/lang/reflect/Constructor");
  j.Modifier = globalClass(e, "java/lang/reflect/Modifier");
  j.Throwable = globalClass(e, "java/lang/Throwable");
  j.ClassLoader = globalClass(e, "java/lang/ClassLoader");
  j.Proxy = globalClass(e, "java/lang/reflect/Proxy");
  j.Boolean = globalClass(e, "java/lang/Boolean");
  j.Integer = globalClass(e, "java/lang/Integer");
  j.Long = globalClass(e, "java/lang/Long");
  j.Double = globalClass(e, "java/lang/Double");
  // The lookups need the class references above, so the classes come first.
  j.Object_getClass = method(e, j.Object, "getClass", "()Ljava/lang/Class;");
  j.Object_toString = method(e, j.Object, "toString", "()Ljava/lang/String;");
  j.Class_getName = method(e, j.Class, "getName", "()Ljava/lang/String;");
  j.Class_getMethods = method(e, j.Class, "getMethods", "()[Ljava/lang/reflect/Method;");
  j.Class_getConstructors = method(e, j.Class, "getConstructors", "()[Ljava/lang/reflect/Constructor;");
  j.Class_getField = method(e, j.Class, "getField", "(Ljava/lang/String;)Ljava/lang/reflect/Field;");
  j.Class_isPrimitive = method(e, j.Class, "isPrimitive", "()Z");
  j.Method_getName = method(e, j.Method, "getName", "()Ljava/lang/String;");
  j.Method_getParameterTypes = method(e, j.Method, "getParameterTypes", "()[Ljava/lang/Class;");
  j.Method_getReturnType = method(e, j.Method, "getReturnType", "()Ljava/lang/Class;");
  j.Method_getModifiers = method(e, j.Method, "getModifiers", "()I");
  j.Constructor_getParameterTypes = method(e, j.Constructor, "getParameterTypes", "()[Ljava/lang/Class;");
  j.Field_getType = method(e, j.Field, "getType", "()Ljava/lang/Class;");
  j.Field_getModifiers = method(e, j.Field, "getModifiers", "()I");
  j.Throwable_getMessage = method(e, j.Throwable, "getMessage", "()Ljava/lang/String;");
  j.ClassLoader_loadClass = method(e, j.ClassLoader, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
  j.Proxy_newProxyInstance =
      method(e, j.Proxy, "newProxyInstance",
             "(Ljava/lang/ClassLoader;[Ljava/lang/Class;Ljava/lang/reflect/InvocationHandler;)Ljava/lang/Object;", true);
  j.Boolean_valueOf = method(e, j.Boolean, "valueOf", "(Z)Ljava/lang/Boolean;", true);
  j.Integer_valueOf = method(e, j.Integer, "valueOf", "(I)Ljava/lang/Integer;", true);
  j.Long_valueOf = method(e, j.Long, "valueOf", "(J)Ljava/lang/Long;", true);
  j.Double_valueOf = method(e, j.Double, "valueOf", "(D)Ljava/lang/Double;", true);
  // This comes last because check() relies on Class_getName and Throwable_getMessage if the call
  // fails.
  if (!loader) {
    jmethodID system = method(e, j.ClassLoader, "getSystemClassLoader", "()Ljava/lang/ClassLoader;", true);
    Local l(e, e->CallStaticObjectMethod(j.ClassLoader, system));
    check(e, "find", "the system class loader");
    j.loader = e->NewGlobalRef(l);
  } else {
    j.loader = e->NewGlobalRef(loader);
  }
}

// Swallows its own failure and returns "?", because check() calls it while reporting another
// exception.
std::string classNameOf(JNIEnv* e, jclass c) {
  Local name(e, e->CallObjectMethod(c, jni().Class_getName));
  if (e->ExceptionCheck()) {
    e->ExceptionClear();
    return "?";
  }
  return fromJava(e, static_cast<jstring>(name.get()));
}

// Does nothing when no exception is pending; otherwise it clears the exception and throws, so the
// code after it runs only on success.
void check(JNIEnv* e, std::string_view operation, std::string_view resource) {
  if (!e->ExceptionCheck()) return;
  // The reference has to be fetched before clearing, and the exception cleared before the calls
  // below are allowed.
  Local thrown(e, e->ExceptionOccurred());
  e->ExceptionClear();
  Local cls(e, e->GetObjectClass(thrown));
  std::string className = classNameOf(e, static_cast<jclass>(cls.get()));
  Local message(e, e->CallObjectMethod(thrown, jni().Throwable_getMessage));
  std::string text;
  // getMessage() can be overridden and may itself throw; the report then goes out with the class
  // name alone.
  if (e->ExceptionCheck())
    e->ExceptionClear();
  else if (message.get())
    text = fromJava(e, static_cast<jstring>(message.get()));
  throw JavaException(std::string(operation), std::string(resource), std::move(className), std::move(text));
}

// Goes through the stored loader because FindClass on a natively attached thread would search only
// the system loader. Returns a local reference the caller must release, or null for whatever
// exception loadClass raised.
jclass findClass(JNIEnv* e, std::string_view name) {
  std::string dotted(name);
  // loadClass expects dots: "com/example/Sdk" becomes "com.example.Sdk".
  std::replace(dotted.begin(), dotted.end(), '/', '.');
  Local text(e, newString(e, dotted));
  jobject c = e->CallObjectMethod(jni().loader, jni().ClassLoader_loadClass, text.get());
  if (e->ExceptionCheck()) {
    e->ExceptionClear();
    return nullptr;
  }
  return static_cast<jclass>(c);
}

// NewStringUTF is no substitute, since it expects Java's modified UTF-8, which encodes NUL and
// characters above U+FFFF differently.
jstring newString(JNIEnv* e, std::string_view s) {
  // UTF-8 to UTF-16; a malformed byte becomes U+FFFD.
  std::u16string out;
  // Enough for any input: no sequence yields more UTF-16 units than it has bytes.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0xFFFD;
    // The lead byte's top bits give the sequence length; 0 marks a byte that can't start one. A
    // sequence cut off by the end of the text is also treated as malformed.
    size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
      ++i;
    } else {
      // Keeps the lead byte's payload bits; each following byte adds six. For C3 A9, 3 shifted by
      // six is C0, and adding 29 gives U+00E9.
      cp = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
      bool ok = true;
      for (size_t k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c >> 6) != 2) ok = false;
        cp = (cp << 6) | (c & 0x3F);
      }
      if (!ok || cp > 0x10FFFF) cp = 0xFFFD;
      // After a bad continuation byte only the lead byte is skipped, so C3 41 gives U+FFFD and
      // then "A".
      i += ok ? len : 1;
    }
    if (cp >= 0x10000) {
      // Splits into a surrogate pair: U+1F600 leaves F600, whose upper bits 3D give D83D and lower
      // bits 200 give DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  jstring r = e->NewString(reinterpret_cast<const jchar*>(out.data()), static_cast<jsize>(out.size()));
  check(e, "make", "a Java string");
  return r;
}

std::string fromJava(JNIEnv* e, jstring s) {
  if (!s) return {};
  jsize n = e->GetStringLength(s);
  // Until the release below, no other JNI call may be made and the thread must not block, as the
  // VM may hold off garbage collection. The loop therefore only appends to a C++ string.
  const jchar* chars = e->GetStringCritical(s, nullptr);
  std::string out;
  out.reserve(static_cast<size_t>(n));
  for (jsize i = 0; i < n; ++i) {
    uint32_t cp = chars[i];
    // Joins a high and a low surrogate: D83D DE00 becomes U+1F600. A surrogate without its partner
    // turns into U+FFFD below, as UTF-8 has no form for it.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n && chars[i + 1] >= 0xDC00 && chars[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      // For example, U+20AC becomes E2 82 AC: the top four bits, then two groups of six.
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  e->ReleaseStringCritical(s, chars);
  return out;
}

}  // namespace java
}  // namespace korva
