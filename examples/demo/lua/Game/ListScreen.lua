-- The demo's list screen: a 10,000-item grid, groups that expand and collapse, and pages with their
-- navigation dots, each filled by the callbacks below as its cells come into view. The home screen's
-- "Lists" button opens it; its "Back" button closes it.
local ListScreen = {}

local screen = nil
local whenClosed = {}

local gridColors = { Color.New(0.18, 0.21, 0.31, 1), Color.New(0.22, 0.26, 0.38, 1) }
local pageColors = {
  Color.New(0.95, 0.55, 0.45, 1), Color.New(0.55, 0.85, 0.55, 1), Color.New(0.5, 0.7, 0.98, 1),
  Color.New(0.98, 0.85, 0.45, 1), Color.New(0.8, 0.6, 0.95, 1),
}
local groupCounts = { 5, 3, 8, 2, 6, 4 }

local function label(go)
  return go.transform:Find("Label"):GetComponent(Text)
end

local function openGrid(grid)
  grid:Init(function(cell, index)
    label(cell).text = tostring(index)
    cell:GetComponent(Image).color = gridColors[index % 2 + 1]
  end, function(cell, index)
    Debug.Log("demo: grid item " .. index .. " clicked")
  end)
  grid:ShowList(10000)
end

local function openGroups(groups)
  groups:Init(function(header, cell, g, j)
    if cell then
      label(cell).text = string.format("Item %d.%d", g, j)
    else
      label(header).text = string.format("  Group %d  (%d)", g, groupCounts[g])
    end
  end, function(header, cell, g, j)
    Debug.Log(string.format("demo: group item %d.%d clicked", g, j))
  end, function(g, expanded)
    Debug.Log("demo: group " .. g .. (expanded and " expanded" or " collapsed"))
  end)
  groups:ShowList(table.concat(groupCounts, "|"))
end

local function openPages(pages)
  pages:SetPageCallBack(function(page)
    Debug.Log("demo: page " .. page)
  end)
  pages:Init(function(cell, index)
    label(cell).text = "Page " .. index
    cell:GetComponent(Image).color = pageColors[(index - 1) % #pageColors + 1]
  end)
  pages:ShowList(#pageColors)
end

-- Opens the screen over the home screen (once).
function ListScreen.Open()
  if screen then return end
  screen = Object.Instantiate(CAssetManager.GetAsset("UI/Lists/Lists.prefab"))
  local find = function(path) return screen.transform:Find(path) end
  openGrid(find("Grid"):GetComponent(UILoopScrollView))
  openGroups(find("Groups"):GetComponent(ExpandLoopScrollView))
  openPages(find("Pages"):GetComponent(FlipPageLoopScrollView))
  find("Back"):GetComponent(Button).onClick:AddListener(ListScreen.Close)
  Debug.Log("demo: list screen open")
end

-- Closes the screen; what waited for it runs.
function ListScreen.Close()
  if not screen then return end
  Object.Destroy(screen)
  screen = nil
  Debug.Log("demo: list screen closed")
  local waiting = whenClosed
  whenClosed = {}
  for _, fn in ipairs(waiting) do fn() end
end

-- Calls fn now when the screen is closed, else once it closes.
function ListScreen.WhenClosed(fn)
  if screen then whenClosed[#whenClosed + 1] = fn else fn() end
end

-- Makes the home screen's button open the list screen.
function ListScreen.Attach(home)
  home.transform:Find("ListsButton"):GetComponent(Button).onClick:AddListener(ListScreen.Open)
end

return ListScreen
