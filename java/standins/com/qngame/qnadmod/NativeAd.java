package com.qngame.qnadmod;

public final class NativeAd {
  private final String name, title;
  private final int type, provider;

  public NativeAd(String name, int type, String title, int provider) {
    this.name = name;
    this.type = type;
    this.title = title;
    this.provider = provider;
  }

  public String getAdName() { return name; }
  public int getAdType() { return type; }
  public String getTitle() { return title; }
  public int getAdProviderType() { return provider; }
}
