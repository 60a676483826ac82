-- The demo's tutorial step: a little after the home screen is up, a guidance mask dims the screen except
-- a circle that shrinks onto the Play button. A press on the button (inside the circle) reaches it and
-- ends the step; presses anywhere else are caught by the mask, which says to tap Play.
local Tutorial = {}

local SHOW_AFTER = 0.6  -- seconds after the start

function Tutorial.Start()
  coroutine.start(function()
    coroutine.wait(SHOW_AFTER)
    -- The mask finds its canvas by the name "Canvas", which the prefab's root carries.
    local screen = Object.Instantiate(CAssetManager.GetAsset("UI/Tutorial/Tutorial.prefab"))
    screen.name = "Canvas"
    local button = screen.transform:Find("PlayButton"):GetComponent(Button)
    local guide = screen.transform:Find("GuideMask")
    local mask = guide:GetComponent(CircleGuidanceMask)
    mask.target = button.transform
    mask:RefreshMask()
    Debug.Log("demo: tutorial step shows the play button")
    button.onClick:AddListener(function()
      Debug.Log("demo: tutorial step done at frame " .. Time.frameCount .. ": the press reached the play button")
      guide.gameObject:SetActive(false)
    end)
    guide:GetComponent(Button).onClick:AddListener(function()
      Debug.Log("demo: tutorial mask caught a press at frame " .. Time.frameCount .. ": tap Play to go on")
    end)
  end)
end

return Tutorial
