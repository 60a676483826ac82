-- The demo's hot update. Given an update address (the setting debugResHotURL, for example
-- `korva run --set debugResHotURL=http://127.0.0.1:8000/update.pkg`), it downloads the package that
-- `korva update-pack` made, and its signature (`<address>.sig`, which `--sign` writes) when the server has
-- one, unpacks it into the persistent folder, reloads the manifest, the catalogue and the bundles from
-- there, and shows what the updated Game modules do. A run that checks signatures
-- (`--update-public-key`, or a build made with a key) refuses a package without a matching signature.
-- A partial package left by an interrupted run is resumed, not fetched again.
local HotUpdate = {}

-- Limits for the server's answer and for each read of the body, in milliseconds.
local kTimeOutMs = 10000
-- Every failure reaches the error callback, but a body that ends short of the length ends the transfer
-- without one: after this many seconds without news from the downloader the update counts as failed.
local kSilentSeconds = 15

local function fail(reason)
  Debug.LogError("demo: hot update failed: " .. tostring(reason))
  Application.Quit(1)
end

-- The update address of this run, or nil when the run has none.
function HotUpdate.Address()
  local url = ProjectSetting.instance.debugResHotURL
  if url == nil or url == "" then return nil end
  return url
end

-- Downloads url into path, a frame at a time (inside a coroutine); returns nil, or why it failed.
-- quiet: no progress lines (for the small signature file).
local function download(url, path, quiet)
  local loader = HttpDownLoad.New()
  local failed = false
  local lastNews = Time.realtimeSinceStartup
  loader:SetDownloadProgressCallBack(function(bytes)
    lastNews = Time.realtimeSinceStartup
    if not quiet then
      Debug.Log(string.format("demo: update downloaded %d bytes (%.0f%%)", bytes, loader.progress * 100))
    end
  end)
  loader:SetDownloadExceptionCallBack(function() failed = true end)
  loader:DownLoad(url, path, 0, kTimeOutMs, kTimeOutMs)
  local problem
  while not loader.isDone and not problem do
    if failed then
      problem = "the download of " .. url .. " failed"
    elseif Time.realtimeSinceStartup - lastNews > kSilentSeconds then
      problem = string.format("no news of the download of %s for %d seconds", url, kSilentSeconds)
    else
      coroutine.step()
    end
  end
  -- The last progress report is handed to the main thread before isDone turns true: let it arrive.
  coroutine.step()
  loader:Destroy()
  return problem
end

-- Forgets every loaded Game module, so that the next require reads the updated script.
local function forgetGameModules()
  local names = {}
  for name in pairs(package.loaded) do
    if name:find("^Game[./]") then names[#names + 1] = name end
  end
  for _, name in ipairs(names) do package.loaded[name] = nil end
end

-- Once the catalogue is loaded again: the updated modules take over, and the demo ends.
local function takeOver()
  forgetGameModules()
  local Greeter = require "Game.Greeter"
  Debug.Log("demo: " .. Greeter.greet("Korva"))
  Application.Quit(0)
end

-- Starts the update when the run has an address and returns true; the update ends the demo (with
-- code 0, or 1 after a failure). Returns false, doing nothing, without an address.
function HotUpdate.Run()
  local url = HotUpdate.Address()
  if not url then return false end
  coroutine.start(function()
    local folder = Application.persistentDataPath
    local package = folder .. "/update.pkg"
    Debug.Log("demo: hot update from " .. url)
    local problem = download(url, package)
    if problem then return fail(problem) end
    -- The signature is fetched whole each time (a stale one would not match). A server without one is
    -- no failure here: the unpacker decides whether this run needs it.
    CLuaFunction.DeleteFile(package .. ".sig")
    if download(url .. ".sig", package .. ".sig", true) then
      CLuaFunction.DeleteFile(package .. ".sig")
      Debug.Log("demo: the update has no signature at " .. url .. ".sig")
    else
      Debug.Log("demo: update signature downloaded")
    end

    local unpacked, err = pcall(CLuaFunction.UnpackUpdateFile, package, folder)
    if not unpacked then return fail(err) end
    -- Unpacked files now shadow the packaged ones; the package and its signature are of no further use.
    CLuaFunction.DeleteFile(package)
    CLuaFunction.DeleteFile(package .. ".sig")
    Debug.Log("demo: update unpacked into " .. folder)

    CAssetManager.ClearAllBundle()
    if not CAssetManager.SetGameModule(takeOver) then fail("the bundle manifest cannot be read") end
  end)
  return true
end

return HotUpdate
