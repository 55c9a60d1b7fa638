#pragma once
// SystemClipboard: ties the general pasteboard's plain text to SDL's clipboard, so that text
// copied from a text field can be pasted in other programs and the other way round. The
// application installs it once SDL's video is up (SDL's clipboard needs it); before that SDL
// refuses every write.
#include "foundation/KFObject.h"

class SystemClipboard : public KFObject {
public:
    // Hands the pair of SDL handlers to the pasteboard; uninstall disconnects them.
    static void install();
    static void uninstall();
};
