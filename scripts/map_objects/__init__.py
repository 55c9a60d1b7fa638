"""What stands on the maps, gathered from the modules of this folder.

Each module here (one per feature: villagers, doors and chests, the shop, ...) may define

  OBJECTS     {map key: [map object dictionaries]}   appended to the map's "assets"
  PROPERTIES  {map key: {key: value}}                merged into the map's own entry
                                                     ("backgroundMusic", "effect", ...)
  EXITS       {map key: {exit name: exit dictionary}} replacing the default exit script

Modules are read in file-name order, so the maps come out the same every run. Map keys are
those of make_world_content.MAPS: "world", "village", "cave".
"""
import importlib
import os
import pkgutil

_HERE = os.path.dirname(os.path.abspath(__file__))


def _modules():
    names = sorted(info.name for info in pkgutil.iter_modules([_HERE]))
    return [importlib.import_module(__name__ + "." + name) for name in names]


def objects_for(key):
    found = []
    for module in _modules():
        found.extend(getattr(module, "OBJECTS", {}).get(key, []))
    return found


def properties_for(key):
    merged = {}
    for module in _modules():
        merged.update(getattr(module, "PROPERTIES", {}).get(key, {}))
    return merged


def exits_for(key):
    merged = {}
    for module in _modules():
        merged.update(getattr(module, "EXITS", {}).get(key, {}))
    return merged
