package com.qngame.qnadmod;

// The ad SDK's callback interface.
public interface qnAdCallback {
  void onAdShowing(int type, AdConfig config);
  void onAdClosed(int type, AdConfig config);
  void onAdCached(int type, AdConfig config);
  void onAdStartLoading(int type, AdConfig config);
  void onAdComplete(int type, AdConfig config);
  void onAdPlayError(int type, AdConfig config);
  void onAdClick(int type, AdConfig config);
  void onAdLoadError(AdError error);
  void onNativeLoadFailed(AdError error);
  void onNativeLoadSuccess(NativeAd ad);
  void onNativeClick(int adType);
  void onNativeImpression(int adType);
}
