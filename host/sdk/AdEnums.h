#pragma once
// The ad bridge's enumerations: ad kinds, the scripts' placements and the callback message numbers.
#include <span>
#include <string_view>

namespace korva::host {

enum class AdTypeEnum : int { None = 0, Ad_Video = 1, Ad_Insert = 2 };

enum class AdPosIdEnum : int {
  Video_StaminaShopViewGetStamina = 1001,
  Video_FinishAtOneceByAd = 1002,
  Video_BridgeGetDiamond = 1003,
  Video_DiamondStoreViewGetDiamond = 1004,
};

// Message numbers of the ad callbacks on the notification bus.
enum class AdCallbackIdEnum : int {
  AdVideoShowCallBack = 1001,
  AdVideoCloseCallBack = 1002,
  AdVideoAdCachedCallBack = 1003,
  AdVideoCompleteCallBack = 1004,
  AdVideoClickCallBack = 1005,
  AdInsertShowCallBack = 2001,
  AdInsertCloseCallBack = 2002,
  AdInsertAdCachedCallback = 2003,
  AdInsertCompleteCallBack = 2004,
  AdInsertClickCallBack = 2005,
  AdLoadSuccessCallBack = 3001,
  AdLoadErrorCallBack = 3002,
  AdStartLoadCallBack = 3003,
  AdPlayErrorCallBack = 3004,
  AdNativeLoadSuccessCallBack = 4001,
  AdNativeLoadFailCallBack = 4002,
  AdNativeClickCallBack = 4003,
  AdNativeShowSuccessCallBack = 4004,
};

template <class E>
struct NamedValue {
  std::string_view name;
  E value;
};

// Every named value, in declaration order (for registration).
std::span<const NamedValue<AdTypeEnum>> adTypeValues();
std::span<const NamedValue<AdPosIdEnum>> adPosIdValues();
std::span<const NamedValue<AdCallbackIdEnum>> adCallbackIdValues();

}  // namespace korva::host
