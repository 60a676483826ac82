package com.qngame.qneventmod;

import java.util.ArrayList;
import java.util.List;

// Stand-in of the event SDK: records every call with its values.
public final class qnEventSdk {
  private static final List<String> RECORDED = new ArrayList<>();

  private static void record(String s) {
    synchronized (RECORDED) { RECORDED.add(s); }
  }

  public static String[] recorded() {
    synchronized (RECORDED) { return RECORDED.toArray(new String[0]); }
  }

  public static void clear() {
    synchronized (RECORDED) { RECORDED.clear(); }
  }

  public void initSdk(String url) { record("initSdk|" + url); }
  public void setUserId(long userId) { record("setUserId|" + userId); }
  public void trackEvent(String c, String a, String l, long v, String m) {
    record("trackEvent|" + c + "|" + a + "|" + l + "|" + v + "|" + m);
  }
  public void trackEventNow(String c, String a, String l, long v, String m) {
    record("trackEventNow|" + c + "|" + a + "|" + l + "|" + v + "|" + m);
  }
  public String GetAndroidDeviceId() { return "a1b2c3d4e5f60718"; }
}
