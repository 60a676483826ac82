-- A module of the demo, loaded from its bundle like every script.
local Greeter = {}

function Greeter.greet(name)
  return "hello from a bundled module, " .. name
end

return Greeter
