#pragma once
// The title colours of an overlay's buttons while a game controller or the keys drive the
// interface: white when normal or highlighted, amber when selected (the focused button).
#include <initializer_list>

class KUButton;

void applyControllerTitleColours(std::initializer_list<KUButton*> buttons);
