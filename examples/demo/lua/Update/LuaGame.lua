-- The demo's entry module: the host requires "Update/LuaGame" and calls LuaGame.Start once it is up.
local cjson = require "cjson"
local Greeter = require "Game.Greeter"
local HotUpdate = require "Update.HotUpdate"
local Sound = require "Game.Sound"
local RewardedAd = require "Game.RewardedAd"
local Tutorial = require "Game.Tutorial"
local GraphicsShowcase = require "Game.GraphicsShowcase"
local WidgetScreen = require "Game.WidgetScreen"
local ListScreen = require "Game.ListScreen"

LuaGame = {}

local frames = 0

function LuaGame.Start()
  -- The on-screen log console, first, so it holds every line below: the back-quote key, three fingers or
  -- a shake open it (the demo checks its input once a frame).
  local console = Object.Instantiate(CAssetManager.GetAsset("UI/Console/Console.prefab")):GetComponent(Custom.Log.DebugerGUI)
  local shown = false
  UpdateBeat:Add(function()
    console:Running()
    if console.visible ~= shown then
      shown = console.visible
      Debug.Log("demo: console " .. (shown and "shown" or "hidden"))
    end
  end)
  Debug.Log("demo: boot worked: LuaGame.Start on " .. Application.platform)
  Debug.Log("demo: " .. Greeter.greet("Korva"))
  -- Given an update address, the demo updates itself, shows the updated Greeter and ends there.
  if HotUpdate.Run() then return end
  local config = CAssetManager.GetLuaScript("Game/Greeter") and "found" or "missing"
  Debug.Log("demo: script reader says Game/Greeter is " .. config)
  Debug.Log("demo: cjson says " .. cjson.encode({ ok = true }))

  -- The hero prefab's bundle depends on the atlas bundle: GetAsset opens the atlas first, so the prefab's
  -- sprite reference resolves; its CLuaTableBehaviour binds a Game.Hero instance.
  local hero = Object.Instantiate(CAssetManager.GetAsset("UI/Hero/Hero.prefab"))
  CAssetManager.GetAssetSpriteAsync("gem", "UI/Atlas/Demo.png", function(sprite)
    Debug.Log("demo: loaded the sprite " .. sprite.name .. " of the atlas in the background")
  end)

  -- The home screen: a canvas prefab with a sliced panel, English and Chinese text, atlas icons and a
  -- masked quest log; its ring fills as the frames go by.
  local home = Object.Instantiate(CAssetManager.GetAsset("UI/Home/Home.prefab"))
  local ring = home.transform:Find("Panel/Masked/Ring"):GetComponent(Image)
  Debug.Log("demo: home screen up, title says " .. home.transform:Find("Title"):GetComponent(Text).text)
  -- Its "Graphics" button opens the procedural images, effects and linked text.
  GraphicsShowcase.AddEntry(home)
  -- Its "Widgets" button opens the widget screen.
  WidgetScreen.Attach(home)
  ListScreen.Attach(home)

  UpdateBeat:Add(function()
    frames = frames + 1
    ring.fillAmount = math.min(1, 0.4 + frames / 60)
  end)
  -- Over the home screen, a tutorial step that guides the player's first press.
  Tutorial.Start()
  Sound.Start()
  -- Through the stand-in ad SDK when run with --java-classpath; without it the ad calls are skipped.
  RewardedAd.Start()
  coroutine.start(function()
    coroutine.wait(0.25)
    Object.Destroy(hero)
    coroutine.wait(0.25)
    CAssetManager.UnloadAsset("UI/Hero/Hero.prefab")
    Debug.Log(string.format("demo: half a second of game time passed in %d frames", frames))
    local waited = 0
    while RewardedAd.Pending() and waited < 3 do
      coroutine.wait(0.05)
      waited = waited + 0.05
    end
    -- Headless runs end here (once an open list screen is closed); in a window the demo stays until it
    -- is closed.
    Sound.WhenDone(function()
      ListScreen.WhenClosed(function()
        if Application.isBatchMode then Application.Quit(0) end
      end)
    end)
  end)
end

function LuaGame.Destroy()
  Debug.Log("demo: LuaGame.Destroy")
end
