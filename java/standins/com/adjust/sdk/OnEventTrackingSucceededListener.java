package com.adjust.sdk;

public interface OnEventTrackingSucceededListener {
  void onFinishedEventTrackingSucceeded(AdjustEventSuccess eventSuccessResponseData);
}
