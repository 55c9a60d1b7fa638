-- LanternCavern.lua: the cave east of Derwent; the ground trembles as the party comes in.
-- Written by hand for Kolvex's demo game.
import("Common.lua")
import("Rumble.lua")
import("Treasure.lua")
import("ChapterScenes.lua")

function onEntrance(map, entrance)
  noteQuestStep("cavern", "entered")
  rumble(1.5, 2, 1)
  enterLanternCavern()
end
