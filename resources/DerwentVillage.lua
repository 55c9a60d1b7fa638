-- DerwentVillage.lua: the village of chapter 1. Chapter 2 has its own variant,
-- "Pelkins1_DerwentVillage.lua". Written by hand for Kolvex's demo game.
import("Common.lua")

function onEntrance(map, entrance)
  noteQuestStep("cavern", "heard")
end
