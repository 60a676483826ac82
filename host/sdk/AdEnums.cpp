/*
 * Pairs each ad enumerator with its name, so that registration code can walk the values instead of
 * listing them again. Each function returns a view of its own constant table. The rows are written
 * by hand: a new enumerator stays out of the view until it gets a row here.
 */
#include "host/sdk/AdEnums.h"

namespace korva::host {

std::span<const NamedValue<AdTypeEnum>> adTypeValues() {
  // Static because the returned span only points at the array; a local array would be gone when
  // the caller reads it.
  static const NamedValue<AdTypeEnum> values[] = {
      {"None", AdTypeEnum::None}, {"Ad_Video", AdTypeEnum::Ad_Video}, {"Ad_Insert", AdTypeEnum::Ad_Insert}};
  return values;
}

std::span<const NamedValue<AdPosIdEnum>> adPosIdValues() {
  using P = AdPosIdEnum;
  // These numbers start at 1001, as the video callbacks do, so a bare number does not tell which
  // enumeration it belongs to.
  static const NamedValue<P> values[] = {
      {"Video_StaminaShopViewGetStamina", P::Video_StaminaShopViewGetStamina},
      {"Video_FinishAtOneceByAd", P::Video_FinishAtOneceByAd},
      {"Video_BridgeGetDiamond", P::Video_BridgeGetDiamond},
      {"Video_DiamondStoreViewGetDiamond", P::Video_DiamondStoreViewGetDiamond},
  };
  return values;
}

std::span<const NamedValue<AdCallbackIdEnum>> adCallbackIdValues() {
  using C = AdCallbackIdEnum;
  // Rows follow the declaration order, in blocks from 1001, 2001, 3001 and 4001.
  static const NamedValue<C> values[] = {
      {"AdVideoShowCallBack", C::AdVideoShowCallBack},
      {"AdVideoCloseCallBack", C::AdVideoCloseCallBack},
      {"AdVideoAdCachedCallBack", C::AdVideoAdCachedCallBack},
      {"AdVideoCompleteCallBack", C::AdVideoCompleteCallBack},
      {"AdVideoClickCallBack", C::AdVideoClickCallBack},
      {"AdInsertShowCallBack", C::AdInsertShowCallBack},
      {"AdInsertCloseCallBack", C::AdInsertCloseCallBack},
      {"AdInsertAdCachedCallback", C::AdInsertAdCachedCallback},
      {"AdInsertCompleteCallBack", C::AdInsertCompleteCallBack},
      {"AdInsertClickCallBack", C::AdInsertClickCallBack},
      {"AdLoadSuccessCallBack", C::AdLoadSuccessCallBack},
      {"AdLoadErrorCallBack", C::AdLoadErrorCallBack},
      {"AdStartLoadCallBack", C::AdStartLoadCallBack},
      {"AdPlayErrorCallBack", C::AdPlayErrorCallBack},
      {"AdNativeLoadSuccessCallBack", C::AdNativeLoadSuccessCallBack},
      {"AdNativeLoadFailCallBack", C::AdNativeLoadFailCallBack},
      {"AdNativeClickCallBack", C::AdNativeClickCallBack},
      {"AdNativeShowSuccessCallBack", C::AdNativeShowSuccessCallBack},
  };
  return values;
}

}  // namespace korva::host
