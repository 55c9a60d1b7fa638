#pragma once
// KFLineFile: a text the game ships as lines (the credits, the controller table), read whole.
// Every such file ends with a line break, so one that does not was cut short on the player's
// disk: it is named to the file system's listeners, and what is left is still given.
#include "foundation/KFObject.h"
#include "foundation/KFString.h"

class KFLineFile : public KFObject {
public:
    // The file's text (the caller owns it), or null when it cannot be read (named by the read).
    static KFString* textOfFile(const KFString& path);
};
