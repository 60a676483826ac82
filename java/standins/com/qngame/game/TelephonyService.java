package com.qngame.game;

// Stand-in of the telephony service of a dual-SIM phone whose second slot is empty.
public final class TelephonyService {
  public static volatile String[] imeis = {"861234567890123", null};
  public static volatile boolean denied = false;

  public String getImei(int slot) {
    if (denied) throw new SecurityException("READ_PHONE_STATE not granted");
    return slot >= 0 && slot < imeis.length ? imeis[slot] : null;
  }

  public static void setDenied(boolean value) { denied = value; }
  public static void setImeis(String first, String second) { imeis = new String[] {first, second}; }
}
