package com.adjust.sdk;

// Stand-in of the attribution SDK's configuration, with the same Java shape.
public class AdjustConfig {
  public static final String ENVIRONMENT_SANDBOX = "sandbox";
  public static final String ENVIRONMENT_PRODUCTION = "production";

  public final String appToken, environment;
  public LogLevel logLevel = LogLevel.INFO;
  public OnEventTrackingSucceededListener onEventTrackingSucceeded;
  public OnEventTrackingFailedListener onEventTrackingFailed;
  public OnSessionTrackingSucceededListener onSessionTrackingSucceeded;
  public OnSessionTrackingFailedListener onSessionTrackingFailed;
  public OnDeeplinkResponseListener onDeeplinkResponse;
  public OnAttributionChangedListener onAttributionChanged;

  public AdjustConfig(Object context, String appToken, String environment) {
    this.appToken = appToken;
    this.environment = environment;
  }

  public void setLogLevel(LogLevel level) { logLevel = level; }
  public void setOnEventTrackingSucceededListener(OnEventTrackingSucceededListener l) { onEventTrackingSucceeded = l; }
  public void setOnEventTrackingFailedListener(OnEventTrackingFailedListener l) { onEventTrackingFailed = l; }
  public void setOnSessionTrackingSucceededListener(OnSessionTrackingSucceededListener l) { onSessionTrackingSucceeded = l; }
  public void setOnSessionTrackingFailedListener(OnSessionTrackingFailedListener l) { onSessionTrackingFailed = l; }
  public void setOnDeeplinkResponseListener(OnDeeplinkResponseListener l) { onDeeplinkResponse = l; }
  public void setOnAttributionChangedListener(OnAttributionChangedListener l) { onAttributionChanged = l; }
}
