// Container costs met by loading: filling and reading a large dictionary by string keys
// (object and C-string forms), and appending many objects to an array.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "foundation/KFString.h"

namespace {

const int kKeyCount = 10000;
const int kAppendCount = 100000;

// Heap key strings "key00000" to "key09999", kept for the whole program.
const std::vector<KFString*>& keyObjects() {
    // The list itself lives on the heap too, so the strings stay reachable to the leak checker.
    static const std::vector<KFString*>* keys = new std::vector<KFString*>([] {
        std::vector<KFString*> made;
        for (int i = 0; i < kKeyCount; i++) {
            char text[16];
            snprintf(text, sizeof text, "key%05d", i);
            made.push_back(new KFString(text));
        }
        return made;
    }());
    return *keys;
}

// Equal to the stored keys but distinct objects, so lookups compare bytes, not pointers.
const std::vector<KFString*>& probeObjects() {
    static const std::vector<KFString*>* probes = new std::vector<KFString*>([] {
        std::vector<KFString*> made;
        for (KFString* key : keyObjects()) {
            made.push_back(new KFString(key->cString()));
        }
        return made;
    }());
    return *probes;
}

KFDictionary* filledDictionary() {
    static KFDictionary* dictionary = [] {
        KFDictionary* made = new KFDictionary();
        KFNumber* value = new KFNumber(1);
        for (KFString* key : keyObjects()) {
            made->setObjectForKey(value, key);
        }
        value->release();
        return made;
    }();
    return dictionary;
}

void DictionaryInsert10000StringKeys(benchmark::State& state) {
    const std::vector<KFString*>& keys = keyObjects();
    KFNumber* value = new KFNumber(1);
    for (auto _ : state) {
        KFDictionary dictionary;
        for (KFString* key : keys) {
            dictionary.setObjectForKey(value, key);
        }
        benchmark::DoNotOptimize(dictionary.count());
    }
    value->release();
    state.SetItemsProcessed(state.iterations() * kKeyCount);
}
BENCHMARK(DictionaryInsert10000StringKeys);

void DictionaryLookup10000StringKeys(benchmark::State& state) {
    const std::vector<KFString*>& probes = probeObjects();
    KFDictionary* dictionary = filledDictionary();
    for (auto _ : state) {
        for (KFString* probe : probes) {
            benchmark::DoNotOptimize(dictionary->objectForKey(probe));
        }
    }
    state.SetItemsProcessed(state.iterations() * kKeyCount);
}
BENCHMARK(DictionaryLookup10000StringKeys);

void DictionaryLookup10000CStringKeys(benchmark::State& state) {
    std::vector<const char*> names;
    for (KFString* probe : probeObjects()) {
        names.push_back(probe->cString());
    }
    KFDictionary* dictionary = filledDictionary();
    for (auto _ : state) {
        for (const char* name : names) {
            benchmark::DoNotOptimize(dictionary->objectForKey(name));
        }
    }
    state.SetItemsProcessed(state.iterations() * kKeyCount);
}
BENCHMARK(DictionaryLookup10000CStringKeys);

void ArrayAppend100000Objects(benchmark::State& state) {
    KFNumber* element = new KFNumber(7);
    for (auto _ : state) {
        KFArray array;
        for (int i = 0; i < kAppendCount; i++) {
            array.addObject(element);
        }
        benchmark::DoNotOptimize(array.count());
    }
    element->release();
    state.SetItemsProcessed(state.iterations() * kAppendCount);
}
BENCHMARK(ArrayAppend100000Objects);

} // namespace
