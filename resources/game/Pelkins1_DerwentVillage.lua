-- Pelkins1_DerwentVillage.lua: Derwent in chapter 2 (story "Pelkins1"), which runs in place
-- of "DerwentVillage.lua". Written by hand for Kolvex's demo game.
import("Common.lua")
import("VillageShop.lua")
import("VillageCrafting.lua")
import("VillageRespawn.lua")

function onEntrance(map, entrance)
  setVillageRespawnPoint()
  noteQuestStep("errand", "arrived")
end

-- The street by the "Intro" entrance: the elder knows the order's coat.
function greetNewcomer()
  if valueForKey("village.elderGreetedPelkins") then
    return
  end
  setValueForKey(true, "village.elderGreetedPelkins")
  showTextbox("Elder: The old order sends us $name? Then the cavern's trouble is not over.")
end
