package com.adjust.sdk;

import java.util.ArrayList;
import java.util.List;

// Stand-in of the attribution SDK's entry class: records each start and tracked event, and reports
// the session and each tracked event back through the configuration's listeners on its own thread.
public final class Adjust {
  private static final List<String> RECORDED = new ArrayList<>();
  private static volatile AdjustConfig config;

  private static void record(String s) {
    synchronized (RECORDED) { RECORDED.add(s); }
  }

  public static String[] recorded() {
    synchronized (RECORDED) { return RECORDED.toArray(new String[0]); }
  }

  public static void clear() {
    synchronized (RECORDED) { RECORDED.clear(); }
  }

  public static void onCreate(AdjustConfig c) {
    config = c;
    record("onCreate|" + c.appToken + "|" + c.environment + "|" + c.logLevel);
    AdjustSessionSuccess session = new AdjustSessionSuccess();
    session.message = "Session tracked";
    session.adid = "stand-in-adid";
    report(() -> { if (c.onSessionTrackingSucceeded != null) c.onSessionTrackingSucceeded.onFinishedSessionTrackingSucceeded(session); });
  }

  public static void trackEvent(AdjustEvent e) {
    record("trackEvent|" + e.eventToken + "|" + String.join("|", e.callbackParameters));
    AdjustConfig c = config;
    if (c == null) return;
    AdjustEventSuccess success = new AdjustEventSuccess();
    success.message = "Event tracked";
    success.eventToken = e.eventToken;
    success.jsonResponse = "{\"tracked\":true}";
    report(() -> { if (c.onEventTrackingSucceeded != null) c.onEventTrackingSucceeded.onFinishedEventTrackingSucceeded(success); });
  }

  private static void report(Runnable r) {
    Thread t = new Thread(r, "adjust-report");
    t.setDaemon(true);
    t.start();
  }
}
