// The keepers of the application layer's process-wide state, in the programs of app and above:
// the shared application and the time of the last second-window toggle.
#include "app/KolvexApplication.h"
#include "support/TestStateKeeper.h"

namespace app_state_keepers {

// The shared application a test stood in for another is dropped and the earlier one set back.
// One first made during a test stays: it is the process's, made on first use.
class ApplicationKeeper : public TestStateKeeper {
public:
    void take() override {
        mTaken = KolvexApplication::existingSharedApplication();
        if (mTaken)
            mTaken->retain();
    }
    void restore() override {
        if (mTaken && KolvexApplication::existingSharedApplication() != mTaken) {
            KolvexApplication* standIn = KolvexApplication::replaceSharedApplication(mTaken);
            if (standIn)
                standIn->release();
        }
        if (mTaken)
            mTaken->release();
        mTaken = nullptr;
    }

private:
    KolvexApplication* mTaken = nullptr;
};

KeepState keepToggleTime(new ValueKeeper<double>(KolvexApplication::lastSecondaryWindowToggleTime,
                                                 KolvexApplication::setLastSecondaryWindowToggleTime));
KeepState keepApplication(new ApplicationKeeper());

} // namespace app_state_keepers
