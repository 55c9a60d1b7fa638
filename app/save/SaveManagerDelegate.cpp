/*
 * Has SaveManager forget a delegate's pointer when that delegate is destroyed.
 */
#include "app/save/SaveManagerDelegate.h"

#include "app/save/SaveManager.h"

SaveManagerDelegate::~SaveManagerDelegate() {
    SaveManager::forgetDelegate(this);
}
