// Property lists as the game loads and saves them: a 2 MB data file of item records,
// parsed and written in the XML form and the same tree in the binary form. With
// KVX_PLIST_BENCH_DIR set, the documents are also written there (bench.xml, bench.bplist)
// so scripts/plist-compare.sh can time plistutil on the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "foundation/KFArray.h"
#include "foundation/KFBinaryPropertyList.h"
#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "foundation/KFString.h"
#include "foundation/KFXMLPropertyList.h"

namespace {

void setValue(KFDictionary* dictionary, KFObject* value, const char* key) {
    dictionary->setObjectForKey(value, KFString(key));
    value->release();
}

KFDictionary* itemRecord(int i) {
    KFDictionary* item = new KFDictionary();
    setValue(item, new KFString(KFString::stringWithFormat("Item %d", i)), "name");
    setValue(
        item,
        new KFString(KFString::stringWithFormat("A sturdy piece of equipment number %d, found in the caves "
                                                "below the old castle & sold by travelling merchants.",
                                                i)),
        "description");
    setValue(item, new KFNumber(i), "id");
    setValue(item, new KFNumber(i * 1.25), "price");
    setValue(item, new KFNumber(float(i % 17) / 3.0f), "weight");
    setValue(item, new KFNumber(i % 3 == 0), "stackable");
    KFArray* tags = new KFArray();
    for (const char* tag : {"weapon", "metal", "rare"}) {
        KFString* string = new KFString(tag);
        tags->addObject(string);
        string->release();
    }
    setValue(item, tags, "tags");
    unsigned char icon[48];
    for (int b = 0; b < 48; b++) {
        icon[b] = (unsigned char)(i * 7 + b);
    }
    setValue(item, new KFData(icon, sizeof icon), "icon");
    KFDictionary* stats = new KFDictionary();
    setValue(stats, new KFNumber(i % 100), "hp");
    setValue(stats, new KFNumber(i % 50), "mp");
    setValue(stats, new KFNumber(i % 30 + 1), "attack");
    setValue(stats, new KFNumber(i % 20 + 2), "defense");
    setValue(stats, new KFNumber(-(i % 5)), "luck");
    setValue(item, stats, "stats");
    return item;
}

// About 2 MB of XML.
KFArray* benchTree() {
    KFArray* items = new KFArray();
    for (int i = 0; i < 2600; i++) {
        KFDictionary* item = itemRecord(i);
        items->addObject(item);
        item->release();
    }
    return items;
}

struct Documents {
    KFArray* tree;
    KFData* xml;
    KFData* binary;
    Documents()
        : tree(benchTree()), xml(xmlDataWithPropertyList(tree)), binary(binaryDataWithPropertyList(tree)) {
        if (const char* folder = getenv("KVX_PLIST_BENCH_DIR")) {
            write(std::string(folder) + "/bench.xml", xml);
            write(std::string(folder) + "/bench.bplist", binary);
        }
    }
    static void write(const std::string& path, const KFData* data) {
        std::ofstream file(path, std::ios::binary);
        file.write(static_cast<const char*>(data->bytes()), data->length());
    }
};

const Documents& documents() {
    static Documents* shared = new Documents();
    return *shared;
}

void PropertyListParseXML2MB(benchmark::State& state) {
    const Documents& docs = documents();
    for (auto _ : state) {
        KFObject* tree = xmlPropertyListWithData(docs.xml);
        benchmark::DoNotOptimize(tree->retainCount());
        tree->release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * docs.xml->length());
}
BENCHMARK(PropertyListParseXML2MB)->Unit(benchmark::kMillisecond);

void PropertyListWriteXML2MB(benchmark::State& state) {
    const Documents& docs = documents();
    for (auto _ : state) {
        KFData* data = xmlDataWithPropertyList(docs.tree);
        benchmark::DoNotOptimize(data->length());
        data->release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * docs.xml->length());
}
BENCHMARK(PropertyListWriteXML2MB)->Unit(benchmark::kMillisecond);

void PropertyListParseBinary(benchmark::State& state) {
    const Documents& docs = documents();
    for (auto _ : state) {
        KFObject* tree = binaryPropertyListWithData(docs.binary);
        benchmark::DoNotOptimize(tree->retainCount());
        tree->release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * docs.binary->length());
}
BENCHMARK(PropertyListParseBinary)->Unit(benchmark::kMillisecond);

void PropertyListWriteBinary(benchmark::State& state) {
    const Documents& docs = documents();
    for (auto _ : state) {
        KFData* data = binaryDataWithPropertyList(docs.tree);
        benchmark::DoNotOptimize(data->length());
        data->release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * docs.binary->length());
}
BENCHMARK(PropertyListWriteBinary)->Unit(benchmark::kMillisecond);

// The conversions plistutil performs, for a like-for-like comparison.
void PropertyListConvertXMLToBinary(benchmark::State& state) {
    const Documents& docs = documents();
    for (auto _ : state) {
        KFObject* tree = xmlPropertyListWithData(docs.xml);
        KFData* data = binaryDataWithPropertyList(tree);
        benchmark::DoNotOptimize(data->length());
        data->release();
        tree->release();
    }
}
BENCHMARK(PropertyListConvertXMLToBinary)->Unit(benchmark::kMillisecond);

void PropertyListConvertBinaryToXML(benchmark::State& state) {
    const Documents& docs = documents();
    for (auto _ : state) {
        KFObject* tree = binaryPropertyListWithData(docs.binary);
        KFData* data = xmlDataWithPropertyList(tree);
        benchmark::DoNotOptimize(data->length());
        data->release();
        tree->release();
    }
}
BENCHMARK(PropertyListConvertBinaryToXML)->Unit(benchmark::kMillisecond);

} // namespace
