/*
 * Supplies only a class name and an empty windowCreated, so no views are added.
 */
#include "app/KolvexEngineApplication.h"

KolvexEngineApplication::KolvexEngineApplication() {}

KFString KolvexEngineApplication::className() const {
    return "KolvexEngineApplication";
}

void KolvexEngineApplication::windowCreated() {}

KolvexEngineApplication::~KolvexEngineApplication() {}
