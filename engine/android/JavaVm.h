#pragma once
// The Java VM the bridge calls into: the app's VM on the device, an embedded one on Linux.
#include <string>
#include <vector>

namespace korva {

struct JavaVmOptions {
  std::string classPath;              // folders and jars, separated by ':'
  std::vector<std::string> options;   // further VM options ("-Xcheck:jni", "-Xmx64m")
  std::string libjvm;                 // the VM library; empty = found through JAVA_HOME or the default JVM
};

class JavaVm {
 public:
  // Loads libjvm at run time and starts a VM with the options (one per process). Returns false and
  // sets error when there is no JVM or it fails to start; true at once when a VM already runs.
  static bool start(const JavaVmOptions& options, std::string* error = nullptr);
  // Adopts the VM that loaded the host (JNI_OnLoad on the device), with the class loader of `anchor`
  // (a jobject of the app's classes) for finding classes from any thread.
  static void adopt(void* javaVM, void* anchor);
  // True once a VM runs; without one every SDK bridge uses its stub side.
  static bool available();
  // The libjvm that start() would load: JAVA_HOME's, else the system's default JVM; empty when none.
  static std::string findLibJvm();
  // The JNIEnv* of the calling thread, attaching the thread once (it detaches when the thread ends).
  // Throws JavaException when no VM runs.
  static void* env();
  // Messages the VM printed through its vfprintf hook since start (JNI check warnings among them).
  static std::vector<std::string> vmMessages();
};

}  // namespace korva
