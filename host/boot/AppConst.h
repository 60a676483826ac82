#pragma once
// Fixed application constants and the flags of the platform the build targets.
#include <string_view>

namespace korva::host {

class AppConst {
 public:
  AppConst() = default;

  // Scripts ship as source text, not as compiled byte code.
  static constexpr bool LuaByteMode = false;
  // The file extension of asset bundles.
  static constexpr std::string_view ExtName = ".korva3d";

  // True only inside the engine's editor.
  static bool IsKorvaEditor();
  // True: the host presents itself as the Android build.
  static bool IsAndroid();
  // False: the host presents itself as the Android build.
  static bool IsIphone();
  // True: ads are played through the maker's ad SDK.
  static bool QnSdkPlayAd();
};

}  // namespace korva::host
