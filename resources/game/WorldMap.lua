-- WorldMap.lua: the overworld, with Derwent village and the Lantern Cavern on it.
-- Written by hand for Kolvex's demo game.
import("Common.lua")
import("BattleCues.lua")

function onEntrance(map, entrance)
  if entrance == "cave" and chapter() == 1 then
    noteQuestStep("cavern", "entered")
  end
end
