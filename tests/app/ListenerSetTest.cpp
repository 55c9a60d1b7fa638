// ListenerSet: a listener that, while told, takes another listener out of the set and
// destroys it; the one taken out is not told afterwards, whichever order the set walks in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/ListenerSet.h"

namespace {

struct Listener;
typedef ListenerSet<Listener> Set;

// Told, it removes and destroys its partner when it still has one.
struct Listener {
    Listener(const char* name, Set* set, std::vector<std::string>* log) : name(name), set(set), log(log) {}
    void told() {
        log->push_back(name);
        if (partner) {
            set->remove(partner);
            partner->partner = nullptr;
            delete partner;
            partner = nullptr;
        }
    }
    std::string name;
    Set* set;
    std::vector<std::string>* log;
    Listener* partner = nullptr;
};

TEST(ListenerSetTest, AListenerRemovedWhileTheOthersAreToldIsNotToldAfter) {
    std::vector<std::string> log;
    Set set;
    Listener* first = new Listener("first", &set, &log);
    Listener* second = new Listener("second", &set, &log);
    Listener bystander("bystander", &set, &log);
    first->partner = second;
    second->partner = first;
    set.add(first);
    set.add(second);
    set.add(&bystander);
    set.tell([](Listener* listener) { listener->told(); });
    ASSERT_EQ(set.count(), 2u) << "one of the pair and the bystander";
    EXPECT_EQ(log.size(), 2u) << "whichever of the pair came first, and the bystander";
    EXPECT_EQ(std::count(log.begin(), log.end(), "bystander"), 1);
    // The survivor is the one that was told; it is still told on the next call.
    Listener* survivor = log[0] == "first" || log[1] == "first" ? first : second;
    log.clear();
    set.tell([](Listener* listener) { listener->told(); });
    EXPECT_EQ(log.size(), 2u);
    set.remove(survivor);
    delete survivor;
}

TEST(ListenerSetTest, AListenerAddedWhileTheOthersAreToldWaitsForTheNextCall) {
    std::vector<std::string> log;
    Set set;
    Listener late("late", &set, &log);
    Listener adder("adder", &set, &log);
    set.add(&adder);
    set.tell([&](Listener* listener) {
        listener->told();
        set.add(&late);
    });
    EXPECT_EQ(log, std::vector<std::string>({"adder"}));
    log.clear();
    set.tell([](Listener* listener) { listener->told(); });
    EXPECT_EQ(log.size(), 2u);
}

} // namespace
