#pragma once
// The maker's SDK wrapper class on the Android side: finds an SDK object by its class name.
#include <string>

#include "engine/android/JavaObject.h"

namespace korva::host {

class SdkWrapper {
 public:
  static constexpr const char* kClass = "com.qngame.qnbasemod.SdkWrapper";
  // The wrapper's static "findSdk"(className); null when the wrapper or the SDK is missing.
  static JavaObject findSdk(const std::string& sdkClass);
};

}  // namespace korva::host
