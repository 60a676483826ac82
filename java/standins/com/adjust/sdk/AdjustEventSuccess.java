package com.adjust.sdk;

public class AdjustEventSuccess {
  public String message, timestamp, adid, eventToken, callbackId;
  public Object jsonResponse;
}
