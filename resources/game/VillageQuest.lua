-- VillageQuest.lua: the village's errand, three steps long. The well keeper has lost her
-- bucket; the player finds it by the old road and brings it back. Written by hand for
-- Kolvex's demo game; imported by DerwentVillage.lua.

-- Common.lua (imported first by the village) makes the quest table; alone, this file makes it.
Quests = Quests or {}
Quests.well = {
  title = "The Well Keeper's Bucket",
  asked = "The well keeper lost her bucket somewhere near the old road.",
  found = "Found a dented bucket in the grass by the old road.",
  returned = "Brought the bucket back to the well keeper.",
}

-- The keeper asks once; each later step needs the one before it.
function askAboutBucket()
  noteQuestStep("well", "asked")
end

function findBucket()
  if valueForKey("quest.well.asked") then
    noteQuestStep("well", "found")
  end
end

function returnBucket()
  if valueForKey("quest.well.found") and not valueForKey("quest.well.returned") then
    noteQuestStep("well", "returned")
    markQuestComplete(Quests.well.title)
  end
end
