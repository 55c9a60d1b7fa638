/*
 * Holds the one installed delegate as a bare pointer, null until one is set.
 */
#include "app/input/PlatformInputDelegate.h"

namespace {
PlatformInputDelegate* sDelegate = nullptr;
} // namespace

void setPlatformInputDelegate(PlatformInputDelegate* delegate) {
    sDelegate = delegate;
}

PlatformInputDelegate* platformInputDelegate() {
    return sDelegate;
}
