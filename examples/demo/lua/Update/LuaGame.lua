-- The demo's entry module: the host requires "Update/LuaGame" and calls LuaGame.Start once it is up.
local cjson = require "cjson"
local Greeter = require "Game.Greeter"
local HotUpdate = require "Update.HotUpdate"

LuaGame = {}

local frames = 0

function LuaGame.Start()
  Debug.Log("demo: boot worked: LuaGame.Start on " .. Application.platform)
  Debug.Log("demo: " .. Greeter.greet("Korva"))
  -- Given an update address, the demo updates itself, shows the updated Greeter and ends there.
  if HotUpdate.Run() then return end
  local config = CAssetManager.GetLuaScript("Game/Greeter") and "found" or "missing"
  Debug.Log("demo: script reader says Game/Greeter is " .. config)
  Debug.Log("demo: cjson says " .. cjson.encode({ ok = true }))

  UpdateBeat:Add(function() frames = frames + 1 end)
  coroutine.start(function()
    coroutine.wait(0.5)
    Debug.Log(string.format("demo: half a second of game time passed in %d frames", frames))
    Application.Quit(0)
  end)
end

function LuaGame.Destroy()
  Debug.Log("demo: LuaGame.Destroy")
end
