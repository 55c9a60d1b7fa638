#pragma once
// WorldBenchScreen: the world's map screen with a camera, standing in for the game screen so
// that the world benchmarks measure a whole world frame without the game above it. While it is
// shown it is the world's current host, so the actors and effects find its camera as they
// would the game's.
#include "game/world/TileMapViewController.h"
#include "game/world/WorldHost.h"

class Camera;

class WorldBenchScreen : public TileMapViewController, public WorldHost {
public:
    explicit WorldBenchScreen(const KFString& interfaceFile);
    WorldBenchScreen(const WorldBenchScreen&) = delete;
    WorldBenchScreen& operator=(const WorldBenchScreen&) = delete;

    virtual Camera* camera() const;

    void viewDidLoad() override;
    void viewWillUnload() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // The map screen's frame, then the camera scrolls the layer views and the sprites are sorted.
    void update(float elapsed) override;
    KFString className() const override;

    bool hostTakesInput() override;
    KUAnimator* hostAnimator() override;
    Camera* hostCamera() override;
    KFSize hostViewSize() override;

    ~WorldBenchScreen() override;

private:
    Camera* mCamera;
};
