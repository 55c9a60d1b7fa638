#pragma once
// MapTransitionsHost: what the transitions ask of the screen they play over: to open the map
// waiting behind a transition, and to let go of the player's controls while one covers the
// screen. The game screen's map opening (MapOpening) is one.
#include "foundation/KFString.h"
#include "foundation/KFVector3.h"

class Map;

class MapTransitionsHost {
public:
    // A location with any component equal to this is no location: the entrance decides. A
    // save's missing or damaged location reads as one (GameSaveData::location).
    static constexpr float kNoLocation = 2147483648.0f;
    static KFVector3 noLocation() { return KFMakeVector3(kNoLocation, kNoLocation, kNoLocation); }
    static bool isNoLocation(const KFVector3& location) {
        return location.x == kNoLocation || location.y == kNoLocation || location.z == kNoLocation;
    }

    // Opens the map at once at the location (the entrance's without one).
    virtual void openMap(Map* map, const KFString& entrance, KFVector3 location) = 0;
    // The pad drops its direction, then running stops.
    virtual void resetControls() = 0;
    virtual ~MapTransitionsHost() = default;
};
