package com.adjust.sdk;

public interface OnSessionTrackingFailedListener {
  void onFinishedSessionTrackingFailed(AdjustSessionFailure failureResponseData);
}
