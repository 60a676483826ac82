package com.adjust.sdk;

import java.util.ArrayList;
import java.util.List;

public class AdjustEvent {
  public final String eventToken;
  public final List<String> callbackParameters = new ArrayList<>();

  public AdjustEvent(String eventToken) { this.eventToken = eventToken; }

  public void addCallbackParameter(String key, String value) { callbackParameters.add(key + "=" + value); }
}
