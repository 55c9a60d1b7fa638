/*
 * Construction, destruction and class name of the record; callers change its names through
 * actions().
 */
#include "ui/KUResponderEventOrigin.h"

#include "foundation/KFString.h"

KUResponderEventOrigin::KUResponderEventOrigin() : mActions(1) {}

KFString KUResponderEventOrigin::className() const {
    return "KUResponderEventOrigin";
}

KUResponderEventOrigin::~KUResponderEventOrigin() {}
