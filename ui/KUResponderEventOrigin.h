#pragma once
// KUResponderEventOrigin: the record of one key press that reached the first responder. It
// holds the names of the text-editing actions made from the press that nobody has answered
// yet: an action that falls off the end of the responder chain takes its name out, and a
// press whose names are all gone is delivered as a plain key event instead.
#include "foundation/KFSet.h"

class KUResponderEventOrigin : public KFObject {
public:
    KUResponderEventOrigin();

    KFSet& actions() { return mActions; }
    const KFSet& actions() const { return mActions; }
    KFString className() const override;

    ~KUResponderEventOrigin() override;

private:
    KFSet mActions;
};
