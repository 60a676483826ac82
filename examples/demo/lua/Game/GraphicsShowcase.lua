-- The graphics screen of the demo: a pie timer, a polygon badge, an area chart on a rounded panel, a
-- gradient title with an outline, and a text with an inline emoji and links. The home screen's
-- "Graphics" button opens it; its "go back" link closes it.
local GraphicsShowcase = {}

local SECONDS = 5

-- Hooks the home screen's button to the screen.
function GraphicsShowcase.AddEntry(home)
  local button = home.transform:Find("GraphicsButton"):GetComponent(Button)
  button.onClick:AddListener(GraphicsShowcase.Open)
end

function GraphicsShowcase.Open()
  if GraphicsShowcase.screen then return end
  -- Inline images of linked texts come from the home screen's icons.
  LinkImageText.funLoadSprite = function(name)
    return CAssetManager.GetAssetSprite(name, "UI/Home/Icons.png")
  end
  local screen = Object.Instantiate(CAssetManager.GetAsset("UI/Graphics/Graphics.prefab"))
  GraphicsShowcase.screen = screen
  local card = screen.transform:Find("Card")
  local timer = card:Find("TimerTrack/Timer"):GetComponent(CircleImage)
  local seconds = card:Find("TimerTrack/Seconds"):GetComponent(Text)
  local link = card:Find("Link"):GetComponent(LinkImageText)
  link.onHrefClick = HrefClickEvent(function(name)
    Debug.Log("demo: graphics link '" .. name .. "'")
    if name == "back" then GraphicsShowcase.Close() end
  end)

  -- The pie runs down over five seconds and starts again; its setters only store, so each frame asks
  -- for the new shape.
  local started = Time.time
  GraphicsShowcase.tick = function()
    local left = SECONDS - (Time.time - started) % SECONDS
    timer.FillPercent = left / SECONDS
    timer:SetVerticesDirty()
    seconds.text = tostring(math.ceil(left))
  end
  UpdateBeat:Add(GraphicsShowcase.tick)
  Debug.Log("demo: graphics screen open")
end

function GraphicsShowcase.Close()
  UpdateBeat:Remove(GraphicsShowcase.tick)
  Object.Destroy(GraphicsShowcase.screen)
  GraphicsShowcase.screen = nil
  Debug.Log("demo: graphics screen closed")
end

return GraphicsShowcase
