package com.qngame.game;

import java.io.File;
import java.util.ArrayList;
import java.util.List;

// Stand-in of the game's activity: records installs and answers the telephony service.
public final class GameActivity {
  private static final List<String> INSTALLED = new ArrayList<>();

  public void installApk(File file) {
    synchronized (INSTALLED) { INSTALLED.add(file.getPath()); }
  }

  public static String[] installed() {
    synchronized (INSTALLED) { return INSTALLED.toArray(new String[0]); }
  }

  public Object getSystemService(String name) {
    return "phone".equals(name) ? new TelephonyService() : null;
  }
}
