-- The binding layer's base script: value types (Vector2/3/4, Color, Quaternion, Rect), iteration over
-- host list handles, frame events and script waits. Host code converts value types by field name.
local rawget, rawset, setmetatable, getmetatable, type = rawget, rawset, setmetatable, getmetatable, type
local sqrt, abs, min, max, acos, sin, cos, atan2 = math.sqrt, math.abs, math.min, math.max, math.acos, math.sin, math.cos, math.atan2
local format = string.format
local kEpsilon = 1e-5
local kRad2Deg, kDeg2Rad = 180 / math.pi, math.pi / 180

local function clamp(v, lo, hi) return v < lo and lo or (v > hi and hi or v) end

-- A value type: instances use `class` as metatable; `getters` are computed fields of instances and
-- `statics` computed fields of the class table (fresh values such as Vector3.zero).
local function valueType(class, getters, statics, new)
  class.__index = function(t, k)
    local m = rawget(class, k)
    if m ~= nil then return m end
    local g = getters[k]
    if g ~= nil then return g(t) end
    return nil
  end
  class.New = new
  setmetatable(class, {
    __call = function(_, ...) return new(...) end,
    __index = function(_, k)
      local s = statics[k]
      if s ~= nil then return s() end
      return nil
    end,
  })
  return class
end

---------------------------------------------------------------------------------------------------------
Vector2 = {}
local Vector2 = Vector2
local function newVector2(x, y) return setmetatable({x = x or 0, y = y or 0}, Vector2) end
valueType(Vector2, {
  magnitude = function(v) return sqrt(v.x * v.x + v.y * v.y) end,
  sqrMagnitude = function(v) return v.x * v.x + v.y * v.y end,
  normalized = function(v) return v:Clone():Normalize() end,
}, {
  zero = function() return newVector2(0, 0) end,
  one = function() return newVector2(1, 1) end,
  up = function() return newVector2(0, 1) end,
  down = function() return newVector2(0, -1) end,
  left = function() return newVector2(-1, 0) end,
  right = function() return newVector2(1, 0) end,
}, newVector2)
function Vector2:Set(x, y) self.x, self.y = x or 0, y or 0 return self end
function Vector2:Get() return self.x, self.y end
function Vector2:Clone() return newVector2(self.x, self.y) end
function Vector2:Normalize()
  local m = sqrt(self.x * self.x + self.y * self.y)
  if m > kEpsilon then self.x, self.y = self.x / m, self.y / m else self.x, self.y = 0, 0 end
  return self
end
function Vector2.Dot(a, b) return a.x * b.x + a.y * b.y end
function Vector2.Distance(a, b) local dx, dy = a.x - b.x, a.y - b.y return sqrt(dx * dx + dy * dy) end
function Vector2.Lerp(a, b, t) t = clamp(t, 0, 1) return newVector2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t) end
function Vector2.Scale(a, b) return newVector2(a.x * b.x, a.y * b.y) end
function Vector2.Angle(a, b)
  local d = sqrt((a.x * a.x + a.y * a.y) * (b.x * b.x + b.y * b.y))
  if d < 1e-15 then return 0 end
  return acos(clamp(Vector2.Dot(a, b) / d, -1, 1)) * kRad2Deg
end
Vector2.__add = function(a, b) return newVector2(a.x + b.x, a.y + b.y) end
Vector2.__sub = function(a, b) return newVector2(a.x - b.x, a.y - b.y) end
Vector2.__mul = function(a, b)
  if type(a) == "number" then return newVector2(a * b.x, a * b.y) end
  if type(b) == "number" then return newVector2(a.x * b, a.y * b) end
  return newVector2(a.x * b.x, a.y * b.y)
end
Vector2.__div = function(a, d) return newVector2(a.x / d, a.y / d) end
Vector2.__unm = function(a) return newVector2(-a.x, -a.y) end
Vector2.__eq = function(a, b) local dx, dy = a.x - b.x, a.y - b.y return dx * dx + dy * dy < 1e-10 end
Vector2.__tostring = function(v) return format("(%.2f, %.2f)", v.x, v.y) end

---------------------------------------------------------------------------------------------------------
Vector3 = {}
local Vector3 = Vector3
local function newVector3(x, y, z) return setmetatable({x = x or 0, y = y or 0, z = z or 0}, Vector3) end
valueType(Vector3, {
  magnitude = function(v) return sqrt(v.x * v.x + v.y * v.y + v.z * v.z) end,
  sqrMagnitude = function(v) return v.x * v.x + v.y * v.y + v.z * v.z end,
  normalized = function(v) return v:Clone():Normalize() end,
}, {
  zero = function() return newVector3(0, 0, 0) end,
  one = function() return newVector3(1, 1, 1) end,
  up = function() return newVector3(0, 1, 0) end,
  down = function() return newVector3(0, -1, 0) end,
  left = function() return newVector3(-1, 0, 0) end,
  right = function() return newVector3(1, 0, 0) end,
  forward = function() return newVector3(0, 0, 1) end,
  back = function() return newVector3(0, 0, -1) end,
}, newVector3)
function Vector3:Set(x, y, z) self.x, self.y, self.z = x or 0, y or 0, z or 0 return self end
function Vector3:Get() return self.x, self.y, self.z end
function Vector3:Clone() return newVector3(self.x, self.y, self.z) end
function Vector3:Normalize()
  local m = sqrt(self.x * self.x + self.y * self.y + self.z * self.z)
  if m > kEpsilon then
    self.x, self.y, self.z = self.x / m, self.y / m, self.z / m
  else
    self.x, self.y, self.z = 0, 0, 0
  end
  return self
end
function Vector3:Add(b) self.x, self.y, self.z = self.x + b.x, self.y + b.y, self.z + b.z return self end
function Vector3:Sub(b) self.x, self.y, self.z = self.x - b.x, self.y - b.y, self.z - b.z return self end
function Vector3:Mul(d) self.x, self.y, self.z = self.x * d, self.y * d, self.z * d return self end
function Vector3.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z end
function Vector3.Cross(a, b) return newVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x) end
function Vector3.Distance(a, b)
  local dx, dy, dz = a.x - b.x, a.y - b.y, a.z - b.z
  return sqrt(dx * dx + dy * dy + dz * dz)
end
function Vector3.Lerp(a, b, t)
  t = clamp(t, 0, 1)
  return newVector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t)
end
function Vector3.Scale(a, b) return newVector3(a.x * b.x, a.y * b.y, a.z * b.z) end
function Vector3.Max(a, b) return newVector3(max(a.x, b.x), max(a.y, b.y), max(a.z, b.z)) end
function Vector3.Min(a, b) return newVector3(min(a.x, b.x), min(a.y, b.y), min(a.z, b.z)) end
function Vector3.Angle(a, b)
  local d = sqrt(Vector3.Dot(a, a) * Vector3.Dot(b, b))
  if d < 1e-15 then return 0 end
  return acos(clamp(Vector3.Dot(a, b) / d, -1, 1)) * kRad2Deg
end
function Vector3.MoveTowards(a, b, maxDelta)
  local d = b - a
  local m = d.magnitude
  if m <= maxDelta or m < kEpsilon then return b:Clone() end
  return a + d / m * maxDelta
end
Vector3.__add = function(a, b) return newVector3(a.x + b.x, a.y + b.y, a.z + b.z) end
Vector3.__sub = function(a, b) return newVector3(a.x - b.x, a.y - b.y, a.z - b.z) end
Vector3.__mul = function(a, b)
  if type(a) == "number" then return newVector3(a * b.x, a * b.y, a * b.z) end
  if type(b) == "number" then return newVector3(a.x * b, a.y * b, a.z * b) end
  return newVector3(a.x * b.x, a.y * b.y, a.z * b.z)
end
Vector3.__div = function(a, d) return newVector3(a.x / d, a.y / d, a.z / d) end
Vector3.__unm = function(a) return newVector3(-a.x, -a.y, -a.z) end
Vector3.__eq = function(a, b)
  local dx, dy, dz = a.x - b.x, a.y - b.y, a.z - b.z
  return dx * dx + dy * dy + dz * dz < 1e-10
end
Vector3.__tostring = function(v) return format("(%.2f, %.2f, %.2f)", v.x, v.y, v.z) end

---------------------------------------------------------------------------------------------------------
Vector4 = {}
local Vector4 = Vector4
local function newVector4(x, y, z, w) return setmetatable({x = x or 0, y = y or 0, z = z or 0, w = w or 0}, Vector4) end
valueType(Vector4, {
  magnitude = function(v) return sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w) end,
  sqrMagnitude = function(v) return v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w end,
}, {
  zero = function() return newVector4(0, 0, 0, 0) end,
  one = function() return newVector4(1, 1, 1, 1) end,
}, newVector4)
function Vector4:Set(x, y, z, w) self.x, self.y, self.z, self.w = x or 0, y or 0, z or 0, w or 0 return self end
function Vector4:Get() return self.x, self.y, self.z, self.w end
function Vector4:Clone() return newVector4(self.x, self.y, self.z, self.w) end
function Vector4.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w end
Vector4.__add = function(a, b) return newVector4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w) end
Vector4.__sub = function(a, b) return newVector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w) end
Vector4.__mul = function(a, d)
  if type(a) == "number" then a, d = d, a end
  return newVector4(a.x * d, a.y * d, a.z * d, a.w * d)
end
Vector4.__div = function(a, d) return newVector4(a.x / d, a.y / d, a.z / d, a.w / d) end
Vector4.__unm = function(a) return newVector4(-a.x, -a.y, -a.z, -a.w) end
Vector4.__eq = function(a, b) return (a - b).sqrMagnitude < 1e-10 end
Vector4.__tostring = function(v) return format("(%.2f, %.2f, %.2f, %.2f)", v.x, v.y, v.z, v.w) end

---------------------------------------------------------------------------------------------------------
Color = {}
local Color = Color
local function newColor(r, g, b, a) return setmetatable({r = r or 0, g = g or 0, b = b or 0, a = a or 1}, Color) end
valueType(Color, {
  grayscale = function(c) return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b end,
}, {
  white = function() return newColor(1, 1, 1, 1) end,
  black = function() return newColor(0, 0, 0, 1) end,
  red = function() return newColor(1, 0, 0, 1) end,
  green = function() return newColor(0, 1, 0, 1) end,
  blue = function() return newColor(0, 0, 1, 1) end,
  yellow = function() return newColor(1, 0.92156863, 0.015686275, 1) end,
  gray = function() return newColor(0.5, 0.5, 0.5, 1) end,
  clear = function() return newColor(0, 0, 0, 0) end,
}, newColor)
function Color:Set(r, g, b, a) self.r, self.g, self.b, self.a = r or 0, g or 0, b or 0, a or 1 return self end
function Color:Get() return self.r, self.g, self.b, self.a end
function Color:Clone() return newColor(self.r, self.g, self.b, self.a) end
function Color.Lerp(a, b, t)
  t = clamp(t, 0, 1)
  return newColor(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t)
end
Color.__add = function(a, b) return newColor(a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a) end
Color.__sub = function(a, b) return newColor(a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a) end
Color.__mul = function(a, b)
  if type(a) == "number" then a, b = b, a end
  if type(b) == "number" then return newColor(a.r * b, a.g * b, a.b * b, a.a * b) end
  return newColor(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a)
end
Color.__div = function(a, d) return newColor(a.r / d, a.g / d, a.b / d, a.a / d) end
Color.__eq = function(a, b)
  return abs(a.r - b.r) < kEpsilon and abs(a.g - b.g) < kEpsilon and abs(a.b - b.b) < kEpsilon and abs(a.a - b.a) < kEpsilon
end
Color.__tostring = function(c) return format("RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a) end

---------------------------------------------------------------------------------------------------------
Quaternion = {}
local Quaternion = Quaternion
local function newQuaternion(x, y, z, w) return setmetatable({x = x or 0, y = y or 0, z = z or 0, w = w or 1}, Quaternion) end

-- Rotation by Euler angles in degrees, applied z, then x, then y (the engine's order).
local function euler(x, y, z)
  if type(x) == "table" then x, y, z = x.x, x.y, x.z end
  local hx, hy, hz = x * kDeg2Rad * 0.5, y * kDeg2Rad * 0.5, z * kDeg2Rad * 0.5
  local sx, cx, sy, cy, sz, cz = sin(hx), cos(hx), sin(hy), cos(hy), sin(hz), cos(hz)
  return newQuaternion(cy * sx * cz + sy * cx * sz, sy * cx * cz - cy * sx * sz, cy * cx * sz - sy * sx * cz,
                       cy * cx * cz + sy * sx * sz)
end

local function normalizeAngle(a)
  a = a % 360
  if a < 0 then a = a + 360 end
  return a
end

valueType(Quaternion, {
  eulerAngles = function(q)
    local x, y, z, w = q.x, q.y, q.z, q.w
    local sinx = 2 * (w * x - y * z)
    local ex, ey, ez
    if abs(sinx) >= 0.99999 then
      ex = (sinx > 0 and 90 or -90)
      ey = atan2(2 * (w * y - x * z), 1 - 2 * (y * y + z * z)) * kRad2Deg
      ez = 0
    else
      ex = math.asin(clamp(sinx, -1, 1)) * kRad2Deg
      ey = atan2(2 * (w * y + x * z), 1 - 2 * (x * x + y * y)) * kRad2Deg
      ez = atan2(2 * (w * z + x * y), 1 - 2 * (x * x + z * z)) * kRad2Deg
    end
    return newVector3(normalizeAngle(ex), normalizeAngle(ey), normalizeAngle(ez))
  end,
}, {
  identity = function() return newQuaternion(0, 0, 0, 1) end,
}, newQuaternion)
Quaternion.Euler = euler
function Quaternion:Set(x, y, z, w) self.x, self.y, self.z, self.w = x or 0, y or 0, z or 0, w or 1 return self end
function Quaternion:Get() return self.x, self.y, self.z, self.w end
function Quaternion:Clone() return newQuaternion(self.x, self.y, self.z, self.w) end
function Quaternion:Inverse() return newQuaternion(-self.x, -self.y, -self.z, self.w) end
function Quaternion.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w end
function Quaternion.AngleAxis(angle, axis)
  local n = newVector3(axis.x, axis.y, axis.z):Normalize()
  local h = angle * kDeg2Rad * 0.5
  local s = sin(h)
  return newQuaternion(n.x * s, n.y * s, n.z * s, cos(h))
end
function Quaternion.Angle(a, b)
  local d = min(abs(Quaternion.Dot(a, b)), 1)
  return d > 1 - 1e-6 and 0 or acos(d) * 2 * kRad2Deg
end
Quaternion.__mul = function(a, b)
  if getmetatable(b) == Vector3 then
    local x, y, z, w = a.x * 2, a.y * 2, a.z * 2, a.w
    local xx, yy, zz = a.x * x, a.y * y, a.z * z
    local xy, xz, yz = a.x * y, a.x * z, a.y * z
    local wx, wy, wz = w * x, w * y, w * z
    return newVector3((1 - (yy + zz)) * b.x + (xy - wz) * b.y + (xz + wy) * b.z,
                      (xy + wz) * b.x + (1 - (xx + zz)) * b.y + (yz - wx) * b.z,
                      (xz - wy) * b.x + (yz + wx) * b.y + (1 - (xx + yy)) * b.z)
  end
  return newQuaternion(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                       a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z)
end
Quaternion.__eq = function(a, b) return Quaternion.Dot(a, b) > 1 - 1e-6 end
Quaternion.__tostring = function(q) return format("(%.5f, %.5f, %.5f, %.5f)", q.x, q.y, q.z, q.w) end

---------------------------------------------------------------------------------------------------------
Rect = {}
local Rect = Rect
local function newRect(x, y, w, h) return setmetatable({x = x or 0, y = y or 0, width = w or 0, height = h or 0}, Rect) end
valueType(Rect, {
  xMin = function(r) return r.x end,
  yMin = function(r) return r.y end,
  xMax = function(r) return r.x + r.width end,
  yMax = function(r) return r.y + r.height end,
  center = function(r) return newVector2(r.x + r.width / 2, r.y + r.height / 2) end,
  position = function(r) return newVector2(r.x, r.y) end,
  size = function(r) return newVector2(r.width, r.height) end,
}, {
  zero = function() return newRect(0, 0, 0, 0) end,
}, newRect)
function Rect:Contains(p) return p.x >= self.x and p.x < self.x + self.width and p.y >= self.y and p.y < self.y + self.height end
function Rect:Overlaps(o)
  return o.x < self.x + self.width and o.x + o.width > self.x and o.y < self.y + self.height and o.y + o.height > self.y
end
function Rect:Clone() return newRect(self.x, self.y, self.width, self.height) end
Rect.__eq = function(a, b) return a.x == b.x and a.y == b.y and a.width == b.width and a.height == b.height end
Rect.__tostring = function(r) return format("(x:%.2f, y:%.2f, width:%.2f, height:%.2f)", r.x, r.y, r.width, r.height) end

---------------------------------------------------------------------------------------------------------
-- ipairs and pairs also walk host list handles (userdata whose metatable has __ipairs / __pairs).
local rawipairs, rawpairs = ipairs, pairs
function ipairs(t)
  if type(t) ~= "table" then
    local mt = getmetatable(t)
    if mt and mt.__ipairs then return mt.__ipairs(t) end
  end
  return rawipairs(t)
end
function pairs(t)
  if type(t) ~= "table" then
    local mt = getmetatable(t)
    if mt and mt.__pairs then return mt.__pairs(t) end
  end
  return rawpairs(t)
end

---------------------------------------------------------------------------------------------------------
-- Frame events: UpdateBeat, LateUpdateBeat and FixedUpdateBeat. Listeners are added with a function and
-- an optional self (called as fn(self, ...)); the host's per-frame driver raises them through
-- Korva.OnUpdate / OnLateUpdate / OnFixedUpdate. A failing listener is logged and the others still run.
-- Listeners added while an event is raised are first called the next time; removed ones at once stop.
Korva = Korva or {}
local Korva = Korva
local xpcall, traceback = xpcall, debug.traceback

local FrameEvent = {}
FrameEvent.__index = FrameEvent

-- list: the listeners in the order they were added ({fn, obj}, marked removed until the list is closed
-- up). index[fn][obj or NOSELF]: that pair's entry, or a queue {first = i, last = j, ...} of its entries
-- when it was added more than once, so Remove finds its entry without a scan.
local NOSELF = {}

local function newFrameEvent(name)
  return setmetatable({name = name, list = {}, raising = 0, removed = 0, index = {}}, FrameEvent)
end

local function compact(event)
  local kept = {}
  for _, e in rawipairs(event.list) do
    if not e.removed then kept[#kept + 1] = e end
  end
  event.list = kept
  event.removed = 0
end

-- Adds a listener: fn(...) or, with obj, fn(obj, ...).
function FrameEvent:Add(fn, obj)
  if type(fn) ~= "function" then error(format("%s:Add expects a function, got %s", self.name, type(fn)), 2) end
  local l = self.list
  local e = {fn, obj}
  l[#l + 1] = e
  local byFn = self.index[fn]
  if not byFn then byFn = {}; self.index[fn] = byFn end
  local key = obj == nil and NOSELF or obj
  local held = byFn[key]
  if held == nil then
    byFn[key] = e
  elseif held.first then
    held.last = held.last + 1
    held[held.last] = e
  else
    byFn[key] = {first = 1, last = 2, held, e}
  end
end

-- Removes the earliest listener added with the same function and self; true when one was found.
function FrameEvent:Remove(fn, obj)
  local byFn = self.index[fn]
  local key = obj == nil and NOSELF or obj
  local held = byFn and byFn[key]
  if not held then return false end
  local e = held
  if held.first then
    e = held[held.first]
    held[held.first] = nil
    held.first = held.first + 1
    if held.first > held.last then byFn[key] = nil end
  else
    byFn[key] = nil
  end
  if next(byFn) == nil then self.index[fn] = nil end
  e.removed = true
  self.removed = self.removed + 1
  -- Closed up once the removed outnumber the rest, so n removals cost O(n) together.
  if self.raising == 0 and self.removed * 2 > #self.list then compact(self) end
  return true
end

function FrameEvent:Clear()
  for _, e in rawipairs(self.list) do e.removed = true end
  self.index = {}
  self.removed = #self.list
  if self.raising == 0 then compact(self) end
end

function FrameEvent:Count()
  return #self.list - self.removed
end

-- The message handler keeps the error before it builds the traceback: after a stack overflow or when
-- memory is short the traceback itself can fail, and xpcall then reports only "error in error handling".
-- Out of memory, the handler is not called at all, and xpcall's own error value is the message.
local failedError, failedTraceback
local function failed(err)
  failedError = err
  failedTraceback = traceback("", 2)
  return err
end

local function logFailure(err)
  if failedError ~= nil then err = failedError end
  local tb = failedTraceback or ""
  failedError, failedTraceback = nil, nil
  local ok, text = pcall(tostring, err)
  Korva.logError(ok and text or "(an error whose text cannot be made)", tb)
end

function FrameEvent:Raise(...)
  local list = self.list
  self.raising = self.raising + 1
  for i = 1, #list do
    local e = list[i]
    if not e.removed then
      local ok, err
      if e[2] ~= nil then ok, err = xpcall(e[1], failed, e[2], ...) else ok, err = xpcall(e[1], failed, ...) end
      if not ok then logFailure(err) end
    end
  end
  self.raising = self.raising - 1
  if self.raising == 0 and self.removed > 0 then compact(self) end
end

UpdateBeat = newFrameEvent("UpdateBeat")
LateUpdateBeat = newFrameEvent("LateUpdateBeat")
FixedUpdateBeat = newFrameEvent("FixedUpdateBeat")
Korva.FrameEvent = newFrameEvent

function Korva.OnUpdate(deltaTime, unscaledDeltaTime) UpdateBeat:Raise(deltaTime, unscaledDeltaTime) end
function Korva.OnLateUpdate(deltaTime, unscaledDeltaTime) LateUpdateBeat:Raise(deltaTime, unscaledDeltaTime) end
function Korva.OnFixedUpdate(fixedDeltaTime) FixedUpdateBeat:Raise(fixedDeltaTime) end
