#pragma once
// ListOverlayDelegate: what the native owner of a list overlay hears: the entry chosen, or
// the list left through its dismiss button.
#include "foundation/KFTypes.h"

class ListOverlayViewController;

class ListOverlayDelegate {
public:
    virtual void listOverlayDidSelectIndex(ListOverlayViewController* list, s32 entryIndex) = 0;
    virtual void listOverlayDidCancel(ListOverlayViewController* list) = 0;
    virtual ~ListOverlayDelegate() = default;
};
