#pragma once
// GameSaveHost: what the save keeper asks of the screen whose game it keeps: to get ready for a
// save being loaded (the screen reads its graphics mode again), and to open the save's map at
// its location. The game screen's map opening (MapOpening) is one.
#include "foundation/KFString.h"
#include "foundation/KFVector3.h"

class Map;

class GameSaveHost {
public:
    // Before a save's party and map are taken in.
    virtual void saveWillLoad() = 0;
    // Opens the map at once at the location (the entrance's without one).
    virtual void openMap(Map* map, const KFString& entrance, KFVector3 location) = 0;
    virtual ~GameSaveHost() = default;
};
