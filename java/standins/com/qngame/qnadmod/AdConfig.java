package com.qngame.qnadmod;

// The configuration an ad event carries; the bridge reads its fields directly.
public final class AdConfig {
  public int adProviderType;
  public String adPlacementId;

  public AdConfig(int adProviderType, String adPlacementId) {
    this.adProviderType = adProviderType;
    this.adPlacementId = adPlacementId;
  }
}
