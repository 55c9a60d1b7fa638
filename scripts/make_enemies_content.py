#!/usr/bin/env python3
"""Writes what the demo's battles need beyond the enemy lists of make_rules_content.py:

  resources/Wolf.ksprite, Wolf.png   the grey wolf that walks with the party once a net caught
                                     one, 16 x 16: "walk" in the four facings, two frames each
  resources/BattleCues.lua           the map scripts' part in battles: the monsters that nets
                                     catch, and the Lantern Wraith's choice of commands

Deterministic: run twice, same bytes. Run from anywhere: python3 scripts/make_enemies_content.py
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_map_object_sprites as objects  # noqa: E402
import make_sprite_content as base  # noqa: E402


def draw_wolf(cell, facing, frame):
    fur, shade, eye = (150, 150, 160), (96, 96, 110), (250, 220, 80)
    stride = frame
    cell.rect(3, 6, 10, 5, fur)
    cell.rect(3, 10, 10, 1, shade)
    for leg in (4, 11):
        cell.rect(leg - stride if leg == 4 else leg + stride - 1, 11, 2, 4, shade)
    if facing == "North":
        cell.rect(6, 3, 4, 4, shade)
        cell.rect(7, 11, 2, 3, fur)
        return
    head = {"South": 6, "East": 10, "West": 2}[facing]
    cell.rect(head, 3, 4, 4, fur)
    cell.dot(head, 2, shade)
    cell.dot(head + 3, 2, shade)
    cell.dot(head + 1, 4, eye)
    cell.dot(head + 2, 4, eye)
    if facing != "South":
        tail = 1 if facing == "East" else 13
        cell.rect(tail, 5 - stride, 2, 2, shade)


objects.MONSTERS["Wolf"] = (objects.MONSTER_CELL, draw_wolf, 2, 0.5)

BATTLE_CUES_LUA = """-- BattleCues.lua: the map scripts' part in battles, imported by the world map's and the
-- cavern's scripts. Written by scripts/make_enemies_content.py for Kolvex's demo game.

-- A monster caught in a net: the game has let it join the party (unless its kind is already
-- walking with it); the map keeps count of every catch by kind and tells the player.
function capturedMonster(actorName)
  local key = "captured." .. actorName
  setValueForKey((valueForKey(key) or 0) + 1, key)
  showTextbox("The " .. actorName .. " is caught in the net!")
end

-- Every monster on the map takes its own turns through these cues; only the boss plans them.
local setMonster = setEnemy
function setEnemy(actor)
  setMonster(actor)
  setActorFunctionForCue(actor, "chooseMonsterCommand", "onSelectBattleCommand")
  setActorFunctionForCue(actor, "monsterBattleDismissed", "onBattleDismiss")
end

-- The boss's plan, by action (and spell): a taunt, then fire, a blow, the quake, the lantern's
-- flare and another blow, over and over. Other monsters choose at random (no answer).
BossPlan = {
  { action = "text" }, { action = "cast", spell = "fire1" }, { action = "fight" },
  { action = "cast", spell = "quake" }, { action = "callScript" }, { action = "fight" },
}
BossTurn = 0

function chooseMonsterCommand(actor, commands)
  if not actorValueForKey(actor, "boss") then
    return nil
  end
  BossTurn = BossTurn + 1
  local wanted = BossPlan[(BossTurn - 1) % #BossPlan + 1]
  for _, command in ipairs(commands) do
    if command.action == wanted.action and command.spell == wanted.spell then
      return command
    end
  end
  return nil
end

-- Whatever the outcome (0 won, 1 the party fell, 2 it ran), the next fight starts the plan
-- again; a party that fell to the boss is remembered.
function monsterBattleDismissed(actor, outcome)
  if not actorValueForKey(actor, "boss") then
    return
  end
  BossTurn = 0
  if outcome == 1 then
    setValueForKey(true, "cavern.fellToTheWraith")
  end
end
"""


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                              "resources")
    base.ROOT = root
    objects.save("Wolf", *objects.monster("Wolf"))
    with open(os.path.join(root, "BattleCues.lua"), "w") as f:
        f.write(BATTLE_CUES_LUA)


if __name__ == "__main__":
    main()
