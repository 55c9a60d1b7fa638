#pragma once
// A running game of the tests' own behind MenuHost, with no game screen: its screen, the
// place for menus, its map, camera and graphics mode are whatever the test gives it.
#include "foundation/KFArray.h"
#include "game/menus/MenuHost.h"

class Camera;
class Map;

namespace menutest {

class StandInGame : public MenuHost {
public:
    StandInGame(KUViewController* screen, KUViewController* overlays) : mScreen(screen), mOverlays(overlays) {}

    bool showsScreen() override { return shows; }
    KUViewController* menuGameController() override { return mScreen; }
    KUViewController* menuOverlayHost() override { return mOverlays; }
    bool is16BitEnabled() override { return enhanced; }
    void set16BitEnabled(bool enabled) override { enhanced = enabled; }
    Actor* playerActor() const override { return nullptr; }
    Camera* camera() const override { return gameCamera; }
    Map* map() override { return gameMap; }
    TileMap* tileMap() const override { return nullptr; }
    void addActor(Actor*) override {}
    void addCompanionActor(Actor*) override {}
    void listenToCombatant(Combatant*) override {}
    void playerDied() override {}
    bool updateSaveData(s32, const char*, const KFString&) override { return false; }
    KFData* updatedSaveData(s32, const char*, const KFString&) override { return nullptr; }
    void commitSaveData(SaveManagerDelegate*) override {}
    void autosave(const char*) override {}
    double playTime() override { return 0.0; }
    KFRef<KFArray> quests() override { return KFRef<KFArray>::adopt(new KFArray()); }
    void reportAchievementNamed(const KFString&) override {}
    void requestQuit(bool) override {}

    bool shows = true;
    bool enhanced = true;
    // Not retained.
    Camera* gameCamera = nullptr;
    Map* gameMap = nullptr;

private:
    KUViewController* mScreen;
    KUViewController* mOverlays;
};

} // namespace menutest
