#pragma once
// OverscanAdjustmentViewControllerDelegate: told when the player has confirmed an overscan
// adjustment and the screen has gone. The main menu is one.
#include "foundation/KFObject.h"

class OverscanAdjustmentViewController;

class OverscanAdjustmentViewControllerDelegate {
public:
    virtual void overscanAdjustmentDidFinish(OverscanAdjustmentViewController* screen) = 0;

    virtual ~OverscanAdjustmentViewControllerDelegate() = default;
};
