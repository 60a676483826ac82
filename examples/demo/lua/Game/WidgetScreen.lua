-- The demo's widget screen: an endless number picker (five cells recycled over 100 numbers), pages that
-- flip by a drag longer than a quarter page, and three tabs, the last holding two radio buttons. The home
-- screen's "Widgets" button opens it; its "Back" button closes it.
local WidgetScreen = {}

local screen = nil
local SLOT = 80          -- a picker row: a cell of 70 and a spacing of 10
local PAGE = 220         -- a banner page
local PAGES = 4

local function openPicker(find)
  local content = find("Picker/Viewport/Content")
  local labels = {}
  for i = 0, content.childCount - 1 do
    labels[i] = content:GetChild(i):Find("Label"):GetComponent(Text)
  end
  -- Item i (0-based) shows the number i + 1; a cell that moves takes the number of its new item.
  local function show(cell, item)
    labels[cell].text = tostring(item + 1)
  end
  for i = 0, content.childCount - 1 do show(i, i) end
  local picker = content:GetComponent(CInfinityLoopComponent)
  picker.onDragMove:AddListener(show)
  picker.onAutoMoveTo:AddListener(function(items)
    for i = 1, #items do show(i - 1, items[i]) end
  end)
  picker:SetAmount(100)

  -- The middle of the three rows is the pick.
  local picked = find("Picked"):GetComponent(Text)
  local last = 2
  find("Picker"):GetComponent(ScrollRect).onValueChanged:AddListener(function()
    local number = math.max(1, math.min(100, math.floor(content.anchoredPosition.y / SLOT + 0.5) + 2))
    if number ~= last then
      last = number
      picked.text = "Picked: " .. number
      Debug.Log("demo: picker shows " .. number .. " in the middle")
    end
  end)
  picked.text = "Picked: " .. last
end

local function openBanner(find)
  local banner = find("Banner"):GetComponent(ScrollRectExtend)
  local content = find("Banner/Viewport/Content")
  local number = find("PageNumber"):GetComponent(Text)
  banner:SetDragBeginCallBack(OnDragBegin(function() number.text = "..." end))
  banner.onAutoMoveEnd:AddListener(function()
    local page = math.floor(-content.anchoredPosition.x / PAGE + 0.5) + 1
    number.text = string.format("Page %d of %d", page, PAGES)
    Debug.Log("demo: banner on page " .. page)
  end)
end

local function openTabs(find)
  for _, name in ipairs({ "Items", "Quests", "Settings" }) do
    find("Tabs/" .. name .. "Tab"):GetComponent(Tab).onValueChanged:AddListener(function(on)
      if on then Debug.Log("demo: tab " .. name) end
    end)
  end
  for _, name in ipairs({ "Sound", "Music" }) do
    find("TabPages/Settings/" .. name):GetComponent(RadioButton).OnValueChanged = function(on)
      Debug.Log("demo: " .. string.lower(name) .. " " .. (on and "on" or "off"))
    end
  end
end

-- Opens the screen over the home screen (once).
function WidgetScreen.Open()
  if screen then return end
  screen = Object.Instantiate(CAssetManager.GetAsset("UI/Widgets/Widgets.prefab"))
  local find = function(path) return screen.transform:Find(path) end
  openPicker(find)
  openBanner(find)
  openTabs(find)
  find("Back"):GetComponent(Button).onClick:AddListener(WidgetScreen.Close)
  Debug.Log("demo: widget screen open")
end

function WidgetScreen.Close()
  if not screen then return end
  Object.Destroy(screen)
  screen = nil
  Debug.Log("demo: widget screen closed")
end

-- The home screen's "Widgets" button opens the screen.
function WidgetScreen.Attach(home)
  home.transform:Find("WidgetsButton"):GetComponent(Button).onClick:AddListener(WidgetScreen.Open)
end

return WidgetScreen
