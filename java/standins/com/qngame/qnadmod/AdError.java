package com.qngame.qnadmod;

public final class AdError {
  private final String message;

  public AdError(String message) { this.message = message; }

  public String getErrorMsg() { return message; }
}
