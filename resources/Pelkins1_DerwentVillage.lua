-- Pelkins1_DerwentVillage.lua: Derwent in chapter 2 (story "Pelkins1"), which runs in place
-- of "DerwentVillage.lua". Written by hand for Kolvex's demo game.
import("Common.lua")
import("VillageShop.lua")

function onEntrance(map, entrance)
  noteQuestStep("errand", "arrived")
end
