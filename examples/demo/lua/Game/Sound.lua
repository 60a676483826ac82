-- The demo's sound: a music track that fades into a second one, and an effect on a button press.
local Sound = {}

local done = false
local whenDone = nil

-- What the play button does when pressed: a click over the music, and the switch to the second track
-- (the first fades out over two seconds, then the second starts at the music volume).
local function onPlayPressed(click, second)
  SoundManager.PlaySoundEffect(click)
  SoundManager.PlayMusic(second, true, 2, 0)
  Debug.Log("demo: play pressed: click, and the music fades into the second track")
end

function Sound.Start()
  GameObject.New("SoundManager"):AddComponent(SoundManager)
  local first = CAssetManager.GetAsset("Sound/Theme_A.ogg")
  local second = CAssetManager.GetAsset("Sound/Theme_B.ogg")
  local click = CAssetManager.GetAsset("Sound/Click.wav")
  SoundManager.BgmVolume = 0.8
  SoundManager.PlayMusic(first, true, 0, 0)
  Debug.Log(string.format("demo: music '%s' plays (%.1f s, streamed: %s)", first.name, first.length,
    tostring(first.streamed)))
  coroutine.start(function()
    coroutine.wait(0.5)
    -- A scripted press; the UI event system calls the same function for a real one.
    onPlayPressed(click, second)
    coroutine.wait(2.5)
    Debug.Log("demo: the second track plays")
    done = true
    if whenDone then whenDone() end
  end)
end

-- Calls fn once the sound part of the demo has played.
function Sound.WhenDone(fn)
  if done then fn() else whenDone = fn end
end

return Sound
