/*
 * Finds or starts the Java VM and gives each thread its JNIEnv. start() loads libjvm and joins a
 * VM already running in the process or creates one, while adopt() takes a VM handed in by the
 * host. Both fill the JNI tables and set up the proxies before they publish the VM in g_vm, so a
 * thread that sees the VM can use those tables. After that, java::env() serves calls from any
 * thread and keeps the result in a thread-local. Text printed by a VM created here is collected
 * through a hook.
 */
#include "engine/android/JavaVm.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "engine/android/Jni.h"

namespace korva {

namespace {
std::atomic<JavaVM*> g_vm{nullptr};
// Held for the whole of start() and adopt(), so two threads can't set up the VM at once.
std::mutex g_startMutex;
std::atomic<bool> g_exiting{false};
// The VM's printed messages. Never destroyed: VM threads may print while the process exits.
struct Messages {
  std::mutex mutex;
  std::vector<std::string> lines;
};
Messages& messages() {
  static auto* m = new Messages;
  return *m;
}

// Registered once a VM runs, so it runs before the destructors of objects made earlier (statics
// holding Java objects): from then on, releasing a reference leaves it to the exiting VM.
void markExiting() {
  g_exiting.store(true);
}

// Detaches the threads the bridge attached when they end; threads the VM made stay as they are.
struct Attachment {
  JNIEnv* env = nullptr;
  // Set only when env() did the attaching; detaching a thread the VM made would pull it from under
  // its running Java code.
  bool attachedHere = false;
  ~Attachment() {
    if (JavaVM* vm = g_vm.load(); vm && attachedHere) vm->DetachCurrentThread();
  }
};
thread_local Attachment t_attachment;

// The VM's printed messages: kept for vmMessages() and echoed to stderr.
jint JNICALL vmPrint(FILE* stream, const char* format, va_list args) {
  // Longer text is cut to 2047 characters plus the terminator, while the returned count is still
  // the full length.
  char buffer[2048];
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(buffer, sizeof buffer, format, copy);
  va_end(copy);
  {
    Messages& m = messages();
    std::lock_guard lock(m.mutex);
    // Each call of the hook adds one entry, so text the VM prints in pieces spans several.
    m.lines.emplace_back(buffer);
  }
  std::fputs(buffer, stream ? stream : stderr);
  return n;
}

using CreateJavaVM = jint(JNICALL*)(JavaVM**, void**, void*);
using GetCreatedJavaVMs = jint(JNICALL*)(JavaVM**, jsize, jsize*);
}  // namespace

std::string JavaVm::findLibJvm() {
  namespace fs = std::filesystem;
  // Tried in order: a JAVA_HOME without a libjvm falls through to the system's JVM.
  std::vector<fs::path> homes;
  if (const char* home = std::getenv("JAVA_HOME"); home && *home) homes.emplace_back(home);
  std::error_code ec;
  // The system's default JVM: what /usr/bin/java resolves to, then Debian's default-java link.
  fs::path java = fs::canonical("/usr/bin/java", ec);
  // Two steps up from the program gives the home: /usr/lib/jvm/x/bin/java becomes /usr/lib/jvm/x.
  if (!ec) homes.push_back(java.parent_path().parent_path());
  homes.emplace_back("/usr/lib/jvm/default-java");
  for (const fs::path& home : homes) {
    for (const char* sub : {"lib/server/libjvm.so", "jre/lib/amd64/server/libjvm.so", "lib/client/libjvm.so"}) {
      fs::path lib = home / sub;
      if (fs::is_regular_file(lib, ec)) return lib.string();
    }
  }
  return {};
}

bool JavaVm::start(const JavaVmOptions& options, std::string* error) {
  std::lock_guard lock(g_startMutex);
  if (g_vm.load()) return true;
  auto fail = [&](const std::string& reason) {
    if (error) *error = reason;
    return false;
  };
  std::string lib = options.libjvm.empty() ? findLibJvm() : options.libjvm;
  if (lib.empty()) return fail("Failed to find 'libjvm.so': set JAVA_HOME or install a JDK");
  void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!handle) return fail("Failed to load '" + lib + "': " + dlerror());
  auto created = reinterpret_cast<GetCreatedJavaVMs>(dlsym(handle, "JNI_GetCreatedJavaVMs"));
  auto create = reinterpret_cast<CreateJavaVM>(dlsym(handle, "JNI_CreateJavaVM"));
  if (!create || !created) return fail("Failed to load '" + lib + "': no JNI_CreateJavaVM");

  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
  jsize count = 0;
  // A process can hold only one VM, so a running one is joined, and the class path and options are
  // then not applied. This also serves a new attempt after the setup below failed with the VM
  // already created.
  if (created(&vm, 1, &count) == JNI_OK && count == 1) {
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK)
      return fail("Failed to attach to the running Java VM");
  } else {
    // -Xrs keeps the VM from taking over signals such as SIGINT and SIGTERM, which stay with the
    // host.
    std::vector<std::string> texts = {"-Djava.class.path=" + options.classPath, "-Xrs"};
    for (const std::string& o : options.options) texts.push_back(o);
    std::vector<JavaVMOption> vmOptions;
    // Pointers are taken only once texts is complete, because a further push_back could move the
    // strings and leave them dangling.
    for (std::string& t : texts) vmOptions.push_back({t.data(), nullptr});
    vmOptions.push_back({const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&vmPrint)});
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(vmOptions.size());
    args.options = vmOptions.data();
    // An option the VM doesn't know makes the start fail instead of being skipped.
    args.ignoreUnrecognized = JNI_FALSE;
    jint rc = create(&vm, reinterpret_cast<void**>(&env), &args);
    if (rc != JNI_OK) return fail("Failed to start the Java VM from '" + lib + "': error " + std::to_string(rc));
  }
  try {
    java::initJni(env, nullptr);
    java::initProxies(env);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  t_attachment.env = env;
  g_vm.store(vm);
  std::atexit(&markExiting);
  return true;
}

// The calling thread must already be attached to the VM, as it is in JNI_OnLoad, because GetEnv
// doesn't attach it. Unlike start(), this lets setup exceptions reach the caller.
void JavaVm::adopt(void* javaVM, void* anchor) {
  std::lock_guard lock(g_startMutex);
  auto* vm = static_cast<JavaVM*>(javaVM);
  JNIEnv* env = nullptr;
  vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
  jobject loader = nullptr;
  if (anchor) {
    // The anchor should be an instance of an app class. For a Class object this would give
    // java.lang.Class, whose loader doesn't know the app's classes.
    jclass c = env->GetObjectClass(static_cast<jobject>(anchor));
    jmethodID getLoader = env->GetMethodID(env->FindClass("java/lang/Class"), "getClassLoader",
                                           "()Ljava/lang/ClassLoader;");
    loader = env->CallObjectMethod(c, getLoader);
    env->DeleteLocalRef(c);
  }
  java::initJni(env, loader);
  java::initProxies(env);
  t_attachment.env = env;
  g_vm.store(vm);
  std::atexit(&markExiting);
}

bool JavaVm::available() {
  return g_vm.load() != nullptr;
}

void* JavaVm::env() {
  return java::env();
}

std::vector<std::string> JavaVm::vmMessages() {
  Messages& m = messages();
  std::lock_guard lock(m.mutex);
  return m.lines;
}

namespace java {
bool exiting() {
  return g_exiting.load();
}

JNIEnv* env() {
  // The fast path: after a thread's first call, no VM lookup is needed.
  if (t_attachment.env) return t_attachment.env;
  JavaVM* vm = g_vm.load();
  if (!vm) throw JavaException("call", "Java", "", "no Java VM runs in this process");
  JNIEnv* e = nullptr;
  if (vm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6) == JNI_OK) {
    t_attachment.env = e;  // a thread of the VM's own
    return e;
  }
  // Attached as a daemon so that a native thread still running doesn't hold up the VM's shutdown.
  if (vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&e), nullptr) != JNI_OK)
    throw JavaException("attach", "Java VM", "", "AttachCurrentThread failed");
  t_attachment.env = e;
  t_attachment.attachedHere = true;
  return e;
}
}  // namespace java

}  // namespace korva
