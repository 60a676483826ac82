package com.adjust.sdk;

public class AdjustSessionSuccess {
  public String message, timestamp, adid;
  public Object jsonResponse;
}
