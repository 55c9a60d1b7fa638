"""The warp spell: the world map is the one map it may be cast from."""

PROPERTIES = {
    "world": {"canWarp": True},
}
