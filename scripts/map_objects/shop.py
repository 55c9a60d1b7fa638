"""The village's traders: the shopkeeper, the innkeeper, the priest and a travelling merchant.

Each stands in front of a house and, touched, calls its function in resources/VillageShop.lua
(written by scripts/make_shop_content.py).
"""


def _trader(actor_id, x, y, function):
    return {"type": "ksprite", "filename": "Harlo", "actorID": actor_id, "x": float(x), "y": float(y),
            "isSolid": True, "behavior": {"type": "npc"}, "scripts": {"onTouch": "%s()" % function}}


OBJECTS = {
    "village": [
        _trader("shopkeeper", 4, 8, "openVillageShop"),
        _trader("innkeeper", 21, 8, "openVillageInn"),
        _trader("priest", 4, 18, "openVillagePriest"),
        _trader("merchant", 21, 18, "openMerchantStall"),
    ],
}
