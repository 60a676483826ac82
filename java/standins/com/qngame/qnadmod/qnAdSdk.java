package com.qngame.qnadmod;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;

// Stand-in of the ad SDK: answers preload, play and native-ad calls with callbacks on its own thread
// after a short delay, and records every call it receives.
public final class qnAdSdk {
  public static final int PROVIDER = 28;
  private static final int DELAY_MS = 10;
  private static final List<String> CALLS = new ArrayList<>();

  private final ExecutorService thread = Executors.newSingleThreadExecutor(r -> {
    Thread t = new Thread(r, "qnAdSdk");
    t.setDaemon(true);
    return t;
  });
  private volatile qnAdCallback callback;
  private final boolean[] loaded = new boolean[8];

  private static void record(String call) {
    synchronized (CALLS) { CALLS.add(call); }
  }

  // The calls received so far, as "name(arg,arg)".
  public static String[] calls() {
    synchronized (CALLS) { return CALLS.toArray(new String[0]); }
  }

  public static void clearCalls() {
    synchronized (CALLS) { CALLS.clear(); }
  }

  private void later(Runnable r) {
    thread.execute(() -> {
      try {
        Thread.sleep(DELAY_MS);
      } catch (InterruptedException e) {
        return;
      }
      qnAdCallback cb = callback;
      if (cb != null) r.run();
    });
  }

  private static AdConfig config(int pos) { return new AdConfig(PROVIDER, "pos-" + pos); }

  public void setCallback(qnAdCallback cb) {
    record("setCallback");
    callback = cb;
  }

  public void initSdk(String appType, boolean debug) { record("initSdk(" + appType + "," + debug + ")"); }

  public boolean isAdLoaded(int type) {
    record("isAdLoaded(" + type + ")");
    synchronized (loaded) { return type >= 0 && type < loaded.length && loaded[type]; }
  }

  public void preloadAd(int type, int pos) {
    record("preloadAd(" + type + "," + pos + ")");
    later(() -> {
      callback.onAdStartLoading(type, config(pos));
      synchronized (loaded) { if (type >= 0 && type < loaded.length) loaded[type] = true; }
      callback.onAdCached(type, config(pos));
    });
  }

  public void playAd(int type, int pos) {
    record("playAd(" + type + "," + pos + ")");
    later(() -> {
      boolean ready;
      synchronized (loaded) {
        ready = type >= 0 && type < loaded.length && loaded[type];
        if (ready) loaded[type] = false;
      }
      if (!ready) {
        callback.onAdPlayError(type, config(pos));
        return;
      }
      callback.onAdShowing(type, config(pos));
      callback.onAdComplete(type, config(pos));
      callback.onAdClosed(type, config(pos));
    });
  }

  public void loadNative(int pos, int type) {
    record("loadNative(" + pos + "," + type + ")");
    later(() -> {
      callback.onNativeLoadSuccess(new NativeAd("native-" + pos, type, "A native ad", PROVIDER));
      callback.onNativeImpression(type);
    });
  }

  public void hideNative() { record("hideNative"); }

  // Test control: raises one callback by name on the SDK's thread.
  public void raise(String name, int type) {
    later(() -> {
      AdConfig c = config(type);
      switch (name) {
        case "onAdShowing": callback.onAdShowing(type, c); break;
        case "onAdClosed": callback.onAdClosed(type, c); break;
        case "onAdCached": callback.onAdCached(type, c); break;
        case "onAdStartLoading": callback.onAdStartLoading(type, c); break;
        case "onAdComplete": callback.onAdComplete(type, c); break;
        case "onAdPlayError": callback.onAdPlayError(type, c); break;
        case "onAdClick": callback.onAdClick(type, c); break;
        case "onAdLoadError": callback.onAdLoadError(new AdError("no fill " + type)); break;
        case "onNativeLoadFailed": callback.onNativeLoadFailed(new AdError("no native " + type)); break;
        case "onNativeLoadSuccess": callback.onNativeLoadSuccess(new NativeAd("n", type, "t", PROVIDER)); break;
        case "onNativeClick": callback.onNativeClick(type); break;
        case "onNativeImpression": callback.onNativeImpression(type); break;
        default: throw new IllegalArgumentException("no callback " + name);
      }
    });
  }

  // Test control: raises onAdStartLoading at once on the SDK's thread (no delay).
  public void raiseNow(int type) {
    thread.execute(() -> {
      qnAdCallback cb = callback;
      if (cb != null) cb.onAdStartLoading(type, config(type));
    });
  }

  // Test control: `threads` threads each raise onAdStartLoading `count` times at once, with the
  // placement "<thread>:<sequence>"; returns when all have been raised.
  public void burst(int threads, int count) throws InterruptedException {
    qnAdCallback cb = callback;
    List<Thread> started = new ArrayList<>();
    for (int t = 0; t < threads; ++t) {
      final int id = t;
      Thread th = new Thread(() -> {
        for (int i = 0; i < count; ++i) cb.onAdStartLoading(1, new AdConfig(id, id + ":" + i));
      }, "qnAdSdk-burst-" + t);
      th.start();
      started.add(th);
    }
    for (Thread th : started) th.join(TimeUnit.SECONDS.toMillis(30));
  }
}
