package com.adjust.sdk;

public class AdjustSessionFailure {
  public String message, timestamp, adid;
  public boolean willRetry;
  public Object jsonResponse;
}
