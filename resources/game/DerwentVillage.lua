-- DerwentVillage.lua: the village of chapter 1. Chapter 2 has its own variant,
-- "Pelkins1_DerwentVillage.lua". Written by hand for Kolvex's demo game.
import("Common.lua")
import("VillageShop.lua")
import("VillageCrafting.lua")
import("Treasure.lua")
import("ChapterScenes.lua")
import("VillageQuest.lua")
import("VillageRespawn.lua")

function onEntrance(map, entrance)
  setVillageRespawnPoint()
  noteQuestStep("cavern", "heard")
  enterDerwentVillage()
end

-- The elder's welcome, once in a whole game, from the tile by the "Intro" entrance: two
-- pages, and the story goes on when the box has gone.
function greetNewcomer()
  if valueForKey("village.elderGreeted") then
    return
  end
  setValueForKey(true, "village.elderGreeted")
  local box = showTextbox("Elder: Welcome, $name!",
                          "Elder: Our lantern in the cavern has gone dark. Will you look into it?")
  if box then
    setOverlayFunctionForCue(box, "newcomerGreeted", "onDismiss")
  end
end

function newcomerGreeted(box)
  noteQuestStep("cavern", "heard")
end
