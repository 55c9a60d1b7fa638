#include "game/menus/SpellCell.h"

#include <initializer_list>

#include "foundation/KFRef.h"
#include "game/rules/Spell.h"
#include "graphics/KGFont.h"
#include "graphics/KGTexture.h"
#include "ui/KUImageView.h"
#include "ui/KULabel.h"

namespace {

const char* const kSelectedPlate = "ButtonHighlighted.png";

KULabel* makeLabel(float x, float width, u32 autoresizing, s32 tag, u32 alignment) {
    KULabel* label = new KULabel(x, 0, width, 20);
    label->setAutoresizingMask(autoresizing);
    label->setTag(tag);
    label->setTextAlignment(alignment);
    // A view starts on a white plate; the row's letters stand on the list's own panel.
    label->setBackgroundColor(0, 0, 0, 0);
    label->setTextColor(1, 1, 1, 1);
    label->setShadowColor(0, 0, 0, 1);
    label->setShadowOffset(0, 1);
    label->setFont(KGFont::fontNamed(KFString("pixChicago"), 8));
    return label;
}

} // namespace

SpellCell::SpellCell(const KFString& reuseIdentifier, KUTableView* tableView)
    : KUTableCell(reuseIdentifier, tableView), mEnabled(false) {
    setSize(208, 20);
    // The row stands on the list's panel; the chosen row wears the menus' own highlighted
    // plate (amber rim, blue fill), cut to the row, instead of the bare selection image.
    setBackgroundColor(0, 0, 0, 0);
    KGTexture* texture = KGTexture::textureNamed(KFString(kSelectedPlate));
    if (texture) {
        // The plate's rim stays one pixel wide however long the row (the application gives
        // the same insets; a list shown before it did must not smear the rim).
        texture->setResizeRegion(2, 2, 2, 2);
    }
    auto plate = KFRef<KUImageView>::adopt(new KUImageView(texture));
    plate->setSize(208, 20);
    plate->setAlpha(isSelected() ? 1.0f : 0.0f);
    plate->setAutoresizingMask(0x12);
    plate->setBackgroundColor(0, 0, 0, 0);
    setSelectedBackgroundView(plate);
    addSubview(KFRef<KULabel>::adopt(makeLabel(8, 144, 0x12, kNameLabelTag, 0x10)));
    addSubview(KFRef<KULabel>::adopt(makeLabel(152, 48, 0x11, kCostLabelTag, 0x12)));
}

void SpellCell::setSpell(Spell* spell) {
    mSpell = spell;
    setNeedsLayout();
}

Spell* SpellCell::spell() const {
    return mSpell;
}

void SpellCell::setEnabled(bool enabled) {
    mEnabled = enabled;
    setNeedsLayout();
}

bool SpellCell::isEnabled() const {
    return mEnabled;
}

void SpellCell::layoutSubviews() {
    KUTableCell::layoutSubviews();
    KULabel* name = dynamic_cast<KULabel*>(viewWithTag(kNameLabelTag));
    KULabel* cost = dynamic_cast<KULabel*>(viewWithTag(kCostLabelTag));
    float grey = mEnabled ? 1.0f : 0.5f;
    for (KULabel* label : {name, cost}) {
        if (label) {
            label->setForegroundColor(grey, grey, grey, 1);
        }
    }
    if (name) {
        name->setText(mSpell ? mSpell->name() : KFString(""));
    }
    if (cost) {
        cost->setText(mSpell ? KFString::stringWithFormat("%d MP", mSpell->magicCost()) : KFString(""));
    }
}

KFString SpellCell::className() const {
    return KFString("SpellCell");
}

SpellCell::~SpellCell() {
    setSpell(nullptr);
}
