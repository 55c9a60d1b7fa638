/*
 * Packs a UTF-16 unit and its line-break behaviour into one 64-bit word, the unit in the low 16
 * bits and the flags above them. Rules for single units come from a sorted table searched by
 * ruleFlags, while the ideographic and white-space answers are plain range and value tests.
 * characterClass joins these results and adds the line feed flag, so one unit may carry several
 * flags. The table is constant and no state is kept between calls.
 */
#include "foundation/KFCharacterClass.h"

namespace {

// Separate bits, so a rule can hold both: 0x0027 is stored as 3 and may neither start nor end a
// line. characterClass translates them to the public, wider-spaced bits.
enum : u8 {
    kNoStart = 1, // may not start a line
    kNoEnd = 2,   // may not end a line
};

struct Rule {
    u16 unit;
    u8 flags;
};

// Sorted by unit for the binary search.
const Rule kRules[] = {
    {0x0021, kNoStart},
    {0x0024, kNoEnd},
    {0x0025, kNoStart},
    {0x0027, kNoStart | kNoEnd},
    {0x0028, kNoEnd},
    {0x0029, kNoStart},
    {0x002C, kNoStart},
    {0x002E, kNoStart},
    {0x002F, kNoStart | kNoEnd},
    {0x003A, kNoStart},
    {0x003B, kNoStart},
    {0x003F, kNoStart},
    {0x005B, kNoEnd},
    {0x005C, kNoEnd},
    {0x005D, kNoStart},
    {0x007B, kNoEnd},
    {0x007D, kNoStart},
    {0x00A2, kNoStart},
    {0x00A3, kNoEnd},
    {0x00A5, kNoEnd},
    {0x00A7, kNoEnd},
    {0x00A8, kNoStart},
    {0x00A9, kNoStart},
    {0x00AE, kNoStart},
    {0x00B0, kNoStart},
    {0x00B7, kNoStart | kNoEnd},
    {0x02C7, kNoStart},
    {0x02C9, kNoStart},
    {0x2013, kNoStart},
    {0x2014, kNoStart},
    {0x2015, kNoStart},
    {0x2016, kNoStart},
    {0x2018, kNoEnd},
    {0x2019, kNoStart},
    {0x201C, kNoEnd},
    {0x201D, kNoStart},
    {0x2022, kNoStart},
    {0x2025, kNoStart},
    {0x2026, kNoStart},
    {0x2027, kNoStart},
    {0x2032, kNoStart},
    {0x2033, kNoStart},
    {0x2035, kNoEnd},
    {0x2103, kNoStart},
    {0x2122, kNoStart},
    {0x2236, kNoStart},
    {0x2574, kNoStart},
    {0x266F, kNoEnd},
    {0x3001, kNoStart},
    {0x3002, kNoStart},
    {0x3003, kNoStart},
    {0x3005, kNoStart},
    {0x3008, kNoEnd},
    {0x3009, kNoStart},
    {0x300A, kNoEnd},
    {0x300B, kNoStart},
    {0x300C, kNoEnd},
    {0x300D, kNoStart},
    {0x300E, kNoEnd},
    {0x300F, kNoStart},
    {0x3010, kNoEnd},
    {0x3011, kNoStart},
    {0x3012, kNoEnd},
    {0x3014, kNoEnd},
    {0x3015, kNoStart},
    {0x3016, kNoEnd},
    {0x3017, kNoStart},
    {0x301D, kNoEnd},
    {0x301E, kNoStart},
    {0x301F, kNoStart},
    {0x3041, kNoStart},
    {0x3043, kNoStart},
    {0x3045, kNoStart},
    {0x3047, kNoStart},
    {0x3049, kNoStart},
    {0x3063, kNoStart},
    {0x3083, kNoStart},
    {0x3085, kNoStart},
    {0x3087, kNoStart},
    {0x308E, kNoStart},
    {0x3099, kNoStart},
    {0x309A, kNoStart},
    {0x309B, kNoStart},
    {0x309C, kNoStart},
    {0x309D, kNoStart},
    {0x309E, kNoStart},
    {0x30A1, kNoStart},
    {0x30A3, kNoStart},
    {0x30A5, kNoStart},
    {0x30A7, kNoStart},
    {0x30A9, kNoStart},
    {0x30C3, kNoStart},
    {0x30E3, kNoStart},
    {0x30E5, kNoStart},
    {0x30E7, kNoStart},
    {0x30EE, kNoStart},
    {0x30F5, kNoStart},
    {0x30F6, kNoStart},
    {0x30FB, kNoStart},
    {0x30FC, kNoStart},
    {0x30FD, kNoStart},
    {0x30FE, kNoStart},
    {0xFE30, kNoStart},
    {0xFE50, kNoStart},
    {0xFE51, kNoStart},
    {0xFE52, kNoStart},
    {0xFE54, kNoStart},
    {0xFE55, kNoStart},
    {0xFE56, kNoStart},
    {0xFE57, kNoStart},
    {0xFE59, kNoEnd},
    {0xFE5A, kNoStart},
    {0xFE5B, kNoEnd},
    {0xFE5C, kNoStart},
    {0xFE5D, kNoEnd},
    {0xFE5E, kNoStart},
    {0xFF01, kNoStart},
    {0xFF02, kNoStart},
    {0xFF04, kNoEnd},
    {0xFF05, kNoStart},
    {0xFF07, kNoStart},
    {0xFF08, kNoEnd},
    {0xFF09, kNoStart},
    {0xFF0C, kNoStart},
    {0xFF0E, kNoStart},
    {0xFF1A, kNoStart},
    {0xFF1B, kNoStart},
    {0xFF1F, kNoStart},
    {0xFF20, kNoEnd},
    {0xFF3B, kNoEnd},
    {0xFF3D, kNoStart},
    {0xFF40, kNoStart},
    {0xFF5B, kNoEnd},
    {0xFF5C, kNoStart},
    {0xFF5D, kNoStart},
    {0xFF5E, kNoStart},
    {0xFF61, kNoStart},
    {0xFF64, kNoStart},
    {0xFF70, kNoStart},
    {0xFF9E, kNoStart},
    {0xFF9F, kNoStart},
    {0xFFE0, kNoStart | kNoEnd},
    {0xFFE1, kNoEnd},
    {0xFFE5, kNoEnd},
    {0xFFE6, kNoEnd},
};

const int kRuleCount = sizeof(kRules) / sizeof(kRules[0]);
// Checks the number of rules only, not their order. Adding a rule means changing 145 as well as
// placing the entry by its unit, or the search will miss entries.
static_assert(sizeof(kRules) / sizeof(kRules[0]) == 145, "every line-break rule is listed once");

// Binary search with both bounds inclusive, at most 8 probes for 145 rules. For 0x0021, the first
// entry, the probes run 72, 35, 17, 8, 3, 1, 0. A unit without a rule gives 0, which means no
// restriction.
u8 ruleFlags(u16 unit) {
    int low = 0;
    int high = kRuleCount - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        if (kRules[middle].unit == unit) {
            return kRules[middle].flags;
        }
        if (kRules[middle].unit < unit) {
            low = middle + 1;
        } else {
            // The bounds are signed because high reaches -1 for a unit below the first entry, such
            // as 0x0020, and that ends the loop.
            high = middle - 1;
        }
    }
    return 0;
}

// All bounds are inclusive. The last range stops at 0xffdc, so 0xffe0 gets its table flags but not
// this one. Surrogate units (0xd800 to 0xdfff) lie outside every range, so characters beyond
// 0xffff get no flag here.
bool isIdeographicOrFullWidth(u16 unit) {
    return (unit >= 0x1100 && unit <= 0x11ff) || (unit >= 0x3000 && unit <= 0xd7af) ||
           (unit >= 0xf900 && unit <= 0xfaff) || (unit >= 0xff00 && unit <= 0xffdc);
}

// 0x3000 also lies in the ideographic range, so it carries both flags. 0x000a is left out because
// characterClass gives it a flag of its own.
bool isWhiteSpace(u16 unit) {
    return unit == 0x0009 || unit == 0x000d || unit == 0x0020 || unit == 0x3000;
}

} // namespace

u64 characterClass(u16 unit) {
    const u8 flags = ruleFlags(unit);
    // The lowest flag is bit 16, so the steps below never disturb the unit. For 0x3001 the
    // no-start and ideographic bits are added, giving 0x100013001.
    u64 result = unit;
    if (flags & kNoStart) {
        result |= KFCharacterClassNoLineStart;
    }
    if (flags & kNoEnd) {
        result |= KFCharacterClassNoLineEnd;
    }
    if (isIdeographicOrFullWidth(unit)) {
        result |= KFCharacterClassIdeographic;
    }
    if (isWhiteSpace(unit)) {
        result |= KFCharacterClassWhiteSpace;
    }
    if (unit == 0x000a) {
        result |= KFCharacterClassLineFeed;
    }
    return result;
}
