/*
 * Gives scripts one static entry point for ads and passes nearly every call straight to
 * qnAdSdkAnd, which deals with a missing JVM or SDK. Requests return no outcome; what the SDK
 * reports later comes through qnAdCallbackAnd as bus messages. The provider number tables are
 * plain data and need neither a JVM nor an initialised SDK.
 */
#include "host/sdk/qnAdSdk.h"

#include "engine/core/Log.h"
#include "host/sdk/qnAdSdkAnd.h"

namespace korva::host {

void qnAdSdk::Initialize() {
  // Only Initialize looks at the switch; the other calls here are forwarded whether it is on or
  // off.
  if (!QnAdNeedPlaySwitch) return;
  Log::info("初始化");
  Log::info("KORVA_ANDROID  QNSDK init begin ");
  qnAdSdkAnd::Initialize(appType, isDebug);
}

// The question itself may trigger the lookup of the SDK object, since qnAdSdkAnd finds it on first
// use. False therefore means either no ad ready or no SDK to ask.
bool qnAdSdk::isAdLoaded(int type) {
  return qnAdSdkAnd::isAdLoaded(type);
}

// Returns before the outcome is known. A cached report arrives as message 3001, a load error as
// 3002 with the error text.
void qnAdSdk::preloadAd(int type, int adpos) {
  qnAdSdkAnd::preloadAd(type, adpos);
}

// Type selects the kind as the callbacks report it: when the SDK reports type 1 as complete,
// listeners get 1004, and for type 2 they get 2004.
void qnAdSdk::playAd(int type, int adpos) {
  qnAdSdkAnd::playAd(type, adpos);
}

// Keeps the (type, pos) order of the other calls; qnAdSdkAnd::loadNative does the swap to the
// placement-first order of the Java method, so swapping here as well would undo it.
void qnAdSdk::loadNative(int type, int pos) {
  qnAdSdkAnd::loadNative(type, pos);
}

void qnAdSdk::hideNative() {
  qnAdSdkAnd::hideNative();
}

// The parameter is unnamed because it is ignored. The user id that does reach an SDK goes through
// qnEventSdk::setUserId.
void qnAdSdk::setUserId(const std::string&) {}

// Display names are separate from the constant names below and cover fewer numbers: 36 gives
// "Applovin", whereas 9 has a constant but no case and gives "9".
std::string qnAdSdk::AdProviderName(int type) {
  switch (type) {
    case 0: return "none";
    case 1: return "Tapjoy";
    case 2: return "Sponsorpay";
    case 3: return "Flurry";
    case 4: return "Adcolony";
    case 5: return "Aarki";
    case 6: return "Supersonic";
    case 12: return "Youmi";
    case 17: return "Mediabrix";
    case 20: return "Gdt";
    case 22: return "Flurry native";
    case 26: return "Amazon";
    case 27: return "Pubnative";
    case 28: return "Admob";
    case 31: return "HyprMX";
    case 32: return "Tremor";
    case 33: return "Flurry Native Video";
    case 34: return "Admob Native";
    case 36: return "Applovin";
    case 38: return "AppNext";
    case 39: return "FacebookNative";
    case 44: return "Smaato";
    case 45: return "AppNextVideo";
    case 48: return "Motive";
    case 49: return "HyprMXVideo";
    case 98: return "INTERSTITIAL";
    case 99: return "SUPEROFFERWALL";
    case 100: return "GIANTOFFERWALL";
    case 112: return "MopubNative";
    // Unknown and negative numbers also end here, so the result is never empty: -1 gives "-1".
    default: return std::to_string(type);  // 51 to 54 among them: their names are their numbers
  }
}

// Holds a constant for every number AdProviderName has a case for, plus many it only prints as
// digits. Names are unique but values are not: 106 belongs to both AD_OFFER_ID_MIRUX and
// AD_PROVIDER_MOPUBNATIVE_SOW, so a search by value has to expect two hits.
std::span<const AdProviderConstant> qnAdSdk::providerConstants() {
  // Static storage keeps the returned span valid after the call; a plain local array would leave
  // it dangling.
  static const AdProviderConstant values[] = {
      {"AD_PROVIDER_TYPE_NONE", 0},
      {"AD_PROVIDER_TYPE_TAPJOY", 1},
      {"AD_PROVIDER_TYPE_SPONSORPAY", 2},
      {"AD_PROVIDER_TYPE_FLURRY", 3},
      {"AD_PROVIDER_TYPE_ADCOLONY", 4},
      {"AD_PROVIDER_TYPE_AARKI", 5},
      {"AD_PROVIDER_TYPE_SUPERSONIC", 6},
      {"AD_PROVIDER_TYPE_KP", 9},
      {"AD_PROVIDER_TYPE_WAPS", 11},
      {"AD_PROVIDER_TYPE_YOUMI", 12},
      {"AD_PROVIDER_TYPE_LIMEI", 13},
      {"AD_PROVIDER_TYPE_DUOMEN", 14},
      {"AD_PROVIDER_TYPE_DIANLE", 15},
      {"AD_PROVIDER_TYPE_MEDIABRIX", 17},
      {"AD_PROVIDER_TYPE_GROW", 18},
      {"AD_PROVIDER_TYPE_GDT", 20},
      {"AD_PROVIDER_TYPE_FLURRY_NATIVE", 22},
      {"AD_PROVIDER_TYPE_AMAZON", 26},
      {"AD_PROVIDER_TYPE_PUBNATIVE", 27},
      {"AD_PROVIDER_TYPE_ADMOB", 28},
      {"AD_PROVIDER_TYPE_HYPRMX", 31},
      {"AD_PROVIDER_TYPE_TREMOR", 32},
      {"AD_PROVIDER_TYPE_FLURRY_NATIVE_VIDEO", 33},
      {"AD_PROVIDER_TYPE_ADMOB_NATIVE", 34},
      {"AD_PROVIDER_TYPE_APPLOVIN_VIDEO", 36},
      {"AD_PROVIDER_TYPE_APP_NEXT", 38},
      {"AD_PROVIDER_TYPE_FB_NATIVE", 39},
      {"AD_PROVIDER_TYPE_PERS_LY", 40},
      {"AD_PROVIDER_TYPE_PEANUTLABS", 41},
      {"AD_PROVIDER_TYPE_TAPRESEARCH", 42},
      {"AD_PROVIDER_TYPE_POLLFISH", 43},
      {"AD_PROVIDER_TYPE_SMAATO", 44},
      {"AD_PROVIDER_TYPE_APPNEXT_VIDEO", 45},
      {"AD_PROVIDER_TYPE_MOTIVE", 46},
      {"AD_PROVIDER_TYPE_MOTIVE_VIDEO", 47},
      {"AD_PROVIDER_TYPE_APPOW_MOTIVE", 48},
      {"AD_PROVIDER_TYPE_HYPR_VIDEO", 49},
      {"AD_PROVIDER_TYPE_51", 51},
      {"AD_PROVIDER_TYPE_52", 52},
      {"AD_PROVIDER_TYPE_53", 53},
      {"AD_PROVIDER_TYPE_54", 54},
      {"AD_PROVIDER_TYPE_55", 55},
      {"AD_PROVIDER_TYPE_APPLIFT", 56},
      {"AD_PROVIDER_TYPE_APP_OFFER_WALL_NATIVE", 97},
      {"AD_PROVIDER_TYPE_INTERSTITIAL", 98},
      {"AD_PROVIDER_TYPE_SUPEROFFERWALL", 99},
      {"AD_PROVIDER_TYPE_GIANTOFFERWALL", 100},
      {"AD_PROVIDER_TYPE_INHOUSE", 101},
      {"AD_PROVIDER_TYPE_LOCATION", 102},
      {"AD_PROVIDER_TYPE_PROMOTION", 103},
      {"AD_PROVIDER_VIDEO_AFTER_INTERSTITIAL", 104},
      {"AD_OFFER_ID_TORNEL_NEW_VERSION", 105},
      {"AD_OFFER_ID_MIRUX", 106},
      {"AD_PROVIDER_MOPUBNATIVE_SOW", 106},
      {"AD_OFFER_ID_TORNEL", 107},
      {"AD_PROVIDER_TYPE_MOPUB_REWARDEDVIDEO", 110},
      {"AD_PROVIDER_TYPE_MOPUB_INTERSTITIAL", 111},
      {"AD_PROVIDER_TYPE_MOPUB_NATIVE", 112},
      {"AD_PROVIDER_TYPE_ADMOB_REWARDEDVIDEO", 118},
      {"AD_PROVIDER_TYPE_VUNGLE_VIDEO", 120},
      {"AD_PROVIDER_TYPE_SOW_PN_NATIVE", 122},
      {"AD_PROVIDER_TYPE_SOW_MO_NATIVE", 123},
      {"AD_PROVIDER_TYPE_FYBER", 129},
      {"AD_PROVIDER_TYPE_VUNGLE_INTERSTITIAL", 130},
      {"AD_PROVIDER_TYPE_KORVA_ADS_VIDEO_NEW", 325},
      {"AD_PROVIDER_TYPE_KORVA_ADS_INTERSTITIAL", 326},
      {"AD_PROVIDER_TYPE_KORVA_ADS_VIDEO", 327},
      {"AD_PROVIDER_TYPE_NEW3", 998},
      {"AD_PROVIDER_TYPE_MNATIVEINTERSTITIAL", 999},
      {"AD_PROVIDER_TYPE_MSOWTIP", 1001},
      {"AD_PROVIDER_TYPE_AMAZON_INTERSTITIAL", 1231},
      {"AD_PROVIDER_TYPE_FACEBOOK_INTERSTITIAL", 1236},
      {"AD_PROVIDER_TYPE_FACEBOOK_VIDEO", 1237},
      {"AD_PROVIDER_TYPE_ADCOLONY_INTERSTITIAL", 1238},
      {"AD_PROVIDER_TYPE_APPLOVIN_INTERSTITIAL", 1239},
      {"AD_PROVIDER_TYPE_INMOBI_NATIVE", 1240},
      {"AD_PROVIDER_TYPE_INMOBI_INTERSTITIAL", 1241},
      {"AD_PROVIDER_TYPE_INMOBI_VIDEO", 1242},
      {"AD_PROVIDER_TYPE_SMAATO_NATIVE", 1243},
      {"AD_PROVIDER_TYPE_SMAATO_VIDEO", 1245},
      {"AD_PROVIDER_TYPE_SMAATO_INTERSTITIAL", 1246},
      {"AD_PROVIDER_TYPE_REWARD_ADMOBNATIVE", 5001},
      {"AD_PROVIDER_TYPE_REWARD_FLURRYNATIVE", 5002},
      {"AD_PROVIDER_TYPE_REWARD_CLICK_NATIVE", 5010},
  };
  return values;
}

void qnAdSdk::resetForTests() {
  // The switch also gates qnEventSdk::Initialize, so this reset affects the event side too; that
  // side's own initd flag is cleared by its own resetForTests.
  QnAdNeedPlaySwitch = true;
  adbranch = "CN_AD";
  qnAdSdkAnd::resetForTests();
}

}  // namespace korva::host
