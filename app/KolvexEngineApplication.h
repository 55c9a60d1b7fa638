#pragma once
// KolvexEngineApplication: the application the engine makes when no game has installed its
// own factory. It adds nothing to the frame: its main window comes up empty.
#include "app/KolvexApplication.h"

class KolvexEngineApplication : public KolvexApplication {
public:
    KolvexEngineApplication();

    KFString className() const override;
    void windowCreated() override;

    ~KolvexEngineApplication() override;
};
