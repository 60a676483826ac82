// AppConst for scripts: read-only constants and platform flags, and "New".
#include <string>

#include "host/boot/wrap_AppConst.h"

#include "binding/Class.h"
#include "host/boot/AppConst.h"

namespace korva::host {

// The values given to constant are read while this runs, ExtName as a std::string copy, whereas
// the four static properties are bound to the address of their AppConst member.
void wrap_AppConst(binding::State& s) {
  binding::beginClass<AppConst>(s, "AppConst")
      .constructor<>()
      .constant("LuaByteMode", AppConst::LuaByteMode)
      .constant("ExtName", std::string(AppConst::ExtName))
      .staticProperty<&AppConst::IsKorvaEditor>("IsKorvaEditor")
      .staticProperty<&AppConst::IsAndroid>("IsAndroid")
      .staticProperty<&AppConst::IsIphone>("IsIphone")
      .staticProperty<&AppConst::QnSdkPlayAd>("QnSdkPlayAd");
}

}  // namespace korva::host
