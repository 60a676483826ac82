package com.adjust.sdk;

public interface OnSessionTrackingSucceededListener {
  void onFinishedSessionTrackingSucceeded(AdjustSessionSuccess sessionSuccessResponseData);
}
