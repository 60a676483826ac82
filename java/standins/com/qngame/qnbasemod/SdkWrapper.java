package com.qngame.qnbasemod;

import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;

// Stand-in of the SDK wrapper: finds (creates once) the SDK object of a class name.
public final class SdkWrapper {
  private static final Map<String, Object> SDKS = new ConcurrentHashMap<>();
  private static volatile boolean hidden = false;

  public static Object findSdk(String className) {
    if (hidden) return null;
    return SDKS.computeIfAbsent(className, name -> {
      try {
        return Class.forName(name).getConstructor().newInstance();
      } catch (ReflectiveOperationException e) {
        return null;
      }
    });
  }

  // Test control: hides every SDK (findSdk answers null) or shows them again.
  public static void setHidden(boolean value) { hidden = value; }
  // Test control: forgets the SDK objects made so far.
  public static void reset() { SDKS.clear(); }
}
