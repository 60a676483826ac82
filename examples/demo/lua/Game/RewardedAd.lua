-- The demo's rewarded video: preload it, play it once it is cached, grant the reward on message 1004.
-- Ad listeners are one-shot: each is registered right before the call whose answer it waits for.
local RewardedAd = { answered = false, finished = false }

local video = AdTypeEnum.Ad_Video:ToInt()
local placement = AdPosIdEnum.Video_DiamondStoreViewGetDiamond:ToInt()

function RewardedAd.Start()
  qnAdSdk.Initialize()
  NotifySystem.Listening(AdCallbackIdEnum.AdStartLoadCallBack:ToInt(), function() RewardedAd.answered = true end)
  NotifySystem.Listening(AdCallbackIdEnum.AdPlayErrorCallBack:ToInt(), function(info)
    Debug.Log("demo: the rewarded video failed to play: " .. info)
    RewardedAd.finished = true
  end)
  NotifySystem.Listening(AdCallbackIdEnum.AdVideoAdCachedCallBack:ToInt(), function()
    NotifySystem.Listening(AdCallbackIdEnum.AdVideoCompleteCallBack:ToInt(), function(info)
      Debug.Log("demo: rewarded video complete, granting 50 gems for " .. info)
      RewardedAd.finished = true
    end)
    qnAdSdk.playAd(video, placement)
  end)
  qnAdSdk.preloadAd(video, placement)
end

-- True while an ad the SDK has answered for is still on its way (without the SDK nothing answers).
function RewardedAd.Pending()
  return RewardedAd.answered and not RewardedAd.finished
end

return RewardedAd
