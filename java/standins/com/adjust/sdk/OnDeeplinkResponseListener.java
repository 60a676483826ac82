package com.adjust.sdk;

public interface OnDeeplinkResponseListener {
  boolean launchReceivedDeeplink(Object deeplink);
}
