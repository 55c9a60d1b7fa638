#pragma once
// The item and magic pages are drawn for the whole 240 x 160 picture, with their panels in a
// "designView" of that size. They are shown on their own, in a window whose content may be larger
// than the design (another window shape), and as pages of the status menu, whose page view is
// shorter than the design. Each lays its design out in the view it is actually laid in.
class KUView;

// The page clips to its own bounds; the design view stands in the middle of the page along a
// side where the page is larger than the design, and at its top left along a side where it is
// smaller. A page shorter than the design (the status menu's page view) folds the design to its
// own height: the lists shrink and the description line and Back button move up into sight, as
// their autoresizing masks say. The page calls it when loaded and whenever its view changes size.
void layOutPageDesign(KUView* page);
