"""The world map's random encounters: the map split into four regions, each with its enemy set.

The west half, around Derwent and along the first stretch of the road, has only slimes, so a
new party's first fights are easy; the mountains in the north-east bring bats, and the swamp
and the road's end before the cavern bring wolves. An entry of a set is one enemy ("Slime") or
a group (["Slime", "Slime"]); each is an "Enemy<Name>.plist" of scripts/make_rules_content.py.
"""

WEST, NORTH_EAST, SOUTH_EAST = 0, 1, 2

PROPERTIES = {
    "world": {
        "enemies": {
            "regionXCount": 2,
            "regionYCount": 2,
            # Row by row from the north-west: 20 x 15 tiles each on the 40 x 30 map.
            "regions": [WEST, NORTH_EAST, WEST, SOUTH_EAST],
            "enemySets": [
                ["Slime", ["Slime", "Slime"]],
                ["Bat", ["Bat", "Slime"]],
                ["Wolf", ["Bat", "Wolf"]],
            ],
        },
    },
}
