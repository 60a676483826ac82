-- The hero of the demo: a class whose instances the hero prefab's CLuaTableBehaviour makes with New.
-- The prefab's editor-set values (speed, title) are in the instance before Awake runs.
Hero = {}
Hero.__index = Hero

function Hero.New(class)
  return setmetatable({}, class)
end

function Hero:Awake(gameObject)
  Debug.Log(string.format("demo: Hero Awake on %s, %s, speed %g", gameObject.name, self.title, self.speed))
end

function Hero:Start()
  Debug.Log("demo: Hero Start")
end

function Hero:Destroy()
  Debug.Log("demo: Hero Destroy")
end
