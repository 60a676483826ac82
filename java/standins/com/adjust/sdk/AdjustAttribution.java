package com.adjust.sdk;

public class AdjustAttribution {
  public String trackerToken, trackerName, network, campaign, adgroup, creative, clickLabel, adid;
}
