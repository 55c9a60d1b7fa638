#include "game/menus/OverlayButtonColours.h"

#include "app/input/Controller.h"
#include "ui/KUButton.h"

void applyControllerTitleColours(std::initializer_list<KUButton*> buttons) {
    if (!usesControllerInterface())
        return;
    const KFColor white = {1.0f, 1.0f, 1.0f, 1.0f};
    const KFColor amber = {0.976f, 0.686f, 0.078f, 1.0f};
    for (KUButton* button : buttons) {
        if (!button)
            continue;
        button->setTitleColor(white, KUControlStateNormal);
        button->setTitleColor(white, KUControlStateHighlighted);
        button->setTitleColor(amber, KUControlStateSelected);
    }
}
