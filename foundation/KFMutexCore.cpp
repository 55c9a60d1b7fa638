/*
 * Keeps a plain owner pointer and gives lock operations empty defaults.
 */
#include "foundation/KFMutexCore.h"

KFMutexCore::KFMutexCore(KFMutex* owner) : mOwner(owner) {}

void KFMutexCore::lock() {}

void KFMutexCore::unlock() {}

KFMutexCore::~KFMutexCore() {}
