#include "host/sdk/SdkWrapper.h"

namespace korva::host {

JavaObject SdkWrapper::findSdk(const std::string& sdkClass) {
  // A build without the maker's SDK has no wrapper class: every bridge call is then skipped.
  if (!JavaClass::exists(kClass)) return {};
  return JavaClass(kClass).callStatic<JavaObject>("findSdk", sdkClass);
}

}  // namespace korva::host
