-- VillageRespawn.lua: Derwent is where a beaten party comes to. Whenever the party arrives in
-- the village the spot it arrives on becomes the respawn point, with the line shown after a
-- defeat. Written by hand for Kolvex's demo game; imported by both village scripts, whose
-- "onEntrance" calls setVillageRespawnPoint.

VillageRespawnMessage = "You come to in Derwent. The villagers carried you back and tended your wounds."

-- The party stands on its arrival tile when "onEntrance" runs; a game without save data (the
-- title screen's demo) writes nothing.
function setVillageRespawnPoint()
  updateSaveData(true, VillageRespawnMessage)
end
