/*
 * Empty default bodies, so a listener overrides only the event it needs.
 */
#include "app/SplashScreenViewControllerListener.h"

void SplashScreenViewControllerListener::splashScreenDidAppear(SplashScreenViewController*) {}

void SplashScreenViewControllerListener::splashScreenDidDisappear(SplashScreenViewController*) {}
