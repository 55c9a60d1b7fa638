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
#include "support/PropertyListShapes.h"

namespace {

// About 2 MB of XML.
KFArray* benchTree() { return shapes::itemRecords(2600); }

// The shared input of the cases: one tree and its two encodings. Both are made from the same tree,
// so the XML and binary timings cover the same content. The field order matters: tree is declared
// first because members are initialised in declaration order and the other two read it.
struct Documents {
    KFArray* tree;
    KFData* xml;
    KFData* binary;
    Documents()
        : tree(benchTree()), xml(xmlDataWithPropertyList(tree)), binary(binaryDataWithPropertyList(tree)) {
        // Without the variable nothing is written. The folder must already exist, because opening
        // an ofstream creates a file but not its directory.
        if (const char* folder = getenv("KVX_PLIST_BENCH_DIR")) {
            write(std::string(folder) + "/bench.xml", xml);
            write(std::string(folder) + "/bench.bplist", binary);
        }
    }
    static void write(const std::string& path, const KFData* data) {
        // Binary mode writes the bytes unchanged, so an outside tool reads exactly what is parsed
        // here.
        std::ofstream file(path, std::ios::binary);
        file.write(static_cast<const char*>(data->bytes()), data->length());
    }
};

const Documents& documents() {
    // Built on the first call and kept until the program ends. The library may run a case several
    // times to settle its iteration count, and each case fetches the documents before its loop, so
    // building them is not timed.
    static Documents* shared = new Documents();
    return *shared;
}

void PropertyListParseXML2MB(benchmark::State& state) {
    const Documents& docs = documents();
    for (auto _ : state) {
        KFObject* tree = xmlPropertyListWithData(docs.xml);
        benchmark::DoNotOptimize(tree->retainCount());
        // The parse hands its caller a reference. Releasing it within the pass keeps memory from
        // growing with the iterations, and makes tearing the tree down part of the measured time.
        tree->release();
    }
    // The product is kept in 64 bits: 2 MB over 2,000 passes is already about 4 billion bytes,
    // beyond a signed 32-bit int.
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
    // The rate is based on the stored document, written from the same tree, so nothing has to be
    // summed inside the loop.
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
    // Counted in binary bytes, while the XML cases count XML bytes. Compare the two forms by time
    // per pass, not by bytes per second.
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
        // The tree lives only as the middle step: parsed, written out in the other form, then
        // dropped. No byte rate is set, as source and result differ in size; the time per
        // conversion is the figure to compare.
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
        // The writer reads the tree, so the tree is released only after the new document has been
        // made and used.
        KFData* data = xmlDataWithPropertyList(tree);
        benchmark::DoNotOptimize(data->length());
        data->release();
        tree->release();
    }
}
BENCHMARK(PropertyListConvertBinaryToXML)->Unit(benchmark::kMillisecond);

} // namespace
