#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/KFNumber.h"
#include "game/rules/RuleValues.h"
#include "game/rules/SavedFields.h"
#include "support/RulesTestSupport.h"

using rulestest::dictionaryFromText;
using rulestest::Owned;

namespace {

bool isNumberKind(u32 kind) {
    return kind == SavedInteger || kind == SavedAmount || kind == SavedCount || kind == SavedWord ||
           kind == SavedNumber;
}

void setNumber(KFDictionary* state, const char* key, double value) {
    KFNumber* number = new KFNumber(value);
    state->setObjectForKey(number, KFString(key));
    number->release();
}

// A value inside the field's range (and under any bound, absent here): its least, or 0.
double insideOf(const SavedField& field) {
    return std::isfinite(field.lowest) ? field.lowest : 0.0;
}

} // namespace

// The writer's side of the save's rule, read from the same tables the reader checks: every
// number of every saved form, set to each extreme a live value or a damaged one may take, is
// brought to what the reader takes, and a value already held is left as it is. A field added to
// a table is covered here unlisted.
TEST(RuleValuesTest, EveryNumberOfEverySavedFormIsBroughtToWhatItsReaderTakes) {
    const double infinity = std::numeric_limits<double>::infinity();
    const double extremes[] = {infinity, -infinity, std::nan(""), 2147483647.0, -2147483648.0, 4294967296.0,
                               -1e300, 1e300, 2.75, -0.5};
    u32 fieldsTried = 0;
    for (u32 form = 0; form < SavedFormCount; form++) {
        SavedFieldTable table = savedFieldsOf(form);
        for (u32 i = 0; i < table.count; i++) {
            const SavedField& field = table.fields[i];
            if (!isNumberKind(field.kind)) {
                continue;
            }
            fieldsTried++;
            for (double value : extremes) {
                SCOPED_TRACE(std::string(field.key) + " = " + std::to_string(value));
                Owned<KFDictionary> state(dictionaryFromText("{}"));
                if (field.atMost) {
                    setNumber(state, field.atMost, 7.0);
                }
                setNumber(state, field.key, value);
                bool held = holdsSavedFields(state, table.fields, table.count);
                // A fraction the reader takes toward zero is written whole: it may change too.
                bool changed = bringIntoSavedFields(state, table.fields, table.count);
                EXPECT_TRUE(changed || held);
                EXPECT_TRUE(holdsSavedFields(state, table.fields, table.count));
                EXPECT_FALSE(bringIntoSavedFields(state, table.fields, table.count)) << "brought once is held";
            }
            Owned<KFDictionary> state(dictionaryFromText("{}"));
            setNumber(state, field.key, insideOf(field));
            EXPECT_FALSE(bringIntoSavedFields(state, table.fields, table.count)) << field.key;
            EXPECT_EQ(state->objectForKey(field.key)->doubleValue(), insideOf(field)) << field.key;
        }
    }
    EXPECT_GE(fieldsTried, 20u);
}

// A field kept at most another (hit points at most their maximum) stops at that one, once the
// bound is itself brought into its range; other kinds of value are left to the reader to refuse.
TEST(RuleValuesTest, ABoundedFieldStopsAtItsBoundAndOtherKindsAreLeftAlone) {
    SavedFieldTable member = savedFieldsOf(SavedFormMember);
    struct {
        const char* state;
        s32 maximum;
        s32 points;
    } rows[] = {
        {R"({"maximumHitPoints": 50, "hitPoints": 70})", 50, 50},
        {R"({"hitPoints": 70, "maximumHitPoints": 5000})", 999, 70},
        {R"({"hitPoints": 5000, "maximumHitPoints": 5000})", 999, 999},
        {R"({"hitPoints": -3, "maximumHitPoints": -40})", 1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.state);
        Owned<KFDictionary> state(dictionaryFromText(row.state));
        EXPECT_TRUE(bringIntoSavedFields(state, member.fields, member.count));
        EXPECT_EQ(state->intForKey("maximumHitPoints"), row.maximum);
        EXPECT_EQ(state->intForKey("hitPoints"), row.points);
        EXPECT_TRUE(holdsSavedFields(state, member.fields, member.count));
    }
    Owned<KFDictionary> other(dictionaryFromText(R"({"level": "high", "strength": [1]})"));
    EXPECT_FALSE(bringIntoSavedFields(other, member.fields, member.count));
    EXPECT_FALSE(holdsSavedFields(other, member.fields, member.count));
}
