package com.adjust.sdk;

public class AdjustEventFailure {
  public String message, timestamp, adid, eventToken, callbackId;
  public boolean willRetry;
  public Object jsonResponse;
}
