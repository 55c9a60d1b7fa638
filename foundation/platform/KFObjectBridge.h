#pragma once
// The object bridge: property-list trees to and from the platform's collection objects
// (here the KFPlatformValue stand-in). The clipboard and the cloud key-value store use it.
// Numbers cross as reals; the null object and anything without a counterpart become nil
// and are left out of their containers.
#include "foundation/platform/KFPlatformValue.h"

// A platform value for the object, or nil.
KFPlatformValue foundationObjectWithObject(const KFObject* object);
// An owned engine object for the platform value, or null.
KFObject* objectWithFoundationObject(const KFPlatformValue& value);
