package com.adjust.sdk;

public interface OnEventTrackingFailedListener {
  void onFinishedEventTrackingFailed(AdjustEventFailure eventFailureResponseData);
}
