// What every frame does with text and numbers: hashing keys, copying strings, measuring and
// indexing a UTF-8 label, retain and release, and converting numbers.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/KFNumber.h"
#include "foundation/KFString.h"

namespace {

// A 1,000-character label mixing ASCII, Latin-1 and a character above U+FFFF.
std::string label1000() {
    std::string text;
    // One round of four pieces is 13 characters in 18 bytes. The last piece is a single character
    // of four bytes, which takes two UTF-16 units. The letter e is spelled \x65 because a plain e
    // after \xA9 would be read as another hex digit of that escape.
    const char* pieces[] = {"Potion ", "\xC3\xA9", "p\xC3\xA9\x65 ", "\xF0\x9F\x97\xA1"};
    u32 characters = 0;
    for (u32 i = 0; characters < 1000; ++i) {
        const char* piece = pieces[i % 4];
        text += piece;
        // These counts are kept by hand and must follow the pieces. 76 full rounds give 988
        // characters, and 7 + 1 + 4 more end the loop at exactly 1,000: 1,382 bytes, or 1,076
        // UTF-16 units.
        characters += (i % 4 == 0) ? 7 : (i % 4 == 1) ? 1 : (i % 4 == 2) ? 4 : 1;
    }
    return text;
}

void HashShortKey(benchmark::State& state) {
    KFString key("backgroundColor");
    for (auto _ : state) {
        benchmark::DoNotOptimize(key.hash());
    }
}
BENCHMARK(HashShortKey);

void HashCStringShortKey(benchmark::State& state) {
    // The same text as in HashShortKey, so the object and C-string forms can be compared directly.
    const char* key = "backgroundColor";
    for (auto _ : state) {
        benchmark::DoNotOptimize(hashCString(key));
    }
}
BENCHMARK(HashCStringShortKey);

void HashLabel1000(benchmark::State& state) {
    // The temporary std::string is gone after this statement, so the label relies on KFString
    // holding its own bytes.
    KFString label(label1000().c_str());
    for (auto _ : state) {
        benchmark::DoNotOptimize(label.hash());
    }
}
BENCHMARK(HashLabel1000);

void CopyString(benchmark::State& state) {
    KFString name("KUButton_title");
    for (auto _ : state) {
        KFString copy(name);
        benchmark::DoNotOptimize(copy.cString());
    }
}
BENCHMARK(CopyString);

void RetainRelease(benchmark::State& state) {
    KFNumber* number = new KFNumber(1);
    for (auto _ : state) {
        // Retaining first keeps the count above zero, so the object survives each pass; the
        // reference from new is given back after the loop.
        number->retain();
        number->release();
    }
    number->release();
}
BENCHMARK(RetainRelease);

// A new label each time: the UTF-16 units are built once per string.
void LengthOfNewUTF8Label1000(benchmark::State& state) {
    std::string text = label1000();
    for (auto _ : state) {
        KFString label(text.c_str());
        benchmark::DoNotOptimize(label.length());
    }
}
BENCHMARK(LengthOfNewUTF8Label1000);

void IndexEveryUnitOfUTF8Label1000(benchmark::State& state) {
    KFString label(label1000().c_str());
    // Asking for the length here builds the UTF-16 units before timing starts, leaving only the
    // indexing in the loop.
    u32 length = label.length();
    for (auto _ : state) {
        u32 sum = 0;
        for (u32 i = 0; i < length; ++i) {
            // Adding each unit to a sum that is used afterwards keeps the reads from being
            // optimised away.
            sum += label.characterAtIndex(i);
        }
        benchmark::DoNotOptimize(sum);
    }
    // An item is one unit, so the rate reads as units per second rather than passes.
    state.SetItemsProcessed(state.iterations() * length);
}
BENCHMARK(IndexEveryUnitOfUTF8Label1000);

void SubstringOfUTF8Label1000(benchmark::State& state) {
    KFString label(label1000().c_str());
    for (auto _ : state) {
        // In UTF-16 units the range starts inside an ASCII word and ends at 140, which is ten
        // whole rounds of 14 units, so it does not split a surrogate pair.
        KFString part = label.substringWithRange(KFMakeRange(100, 40));
        benchmark::DoNotOptimize(part.cString());
    }
}
BENCHMARK(SubstringOfUTF8Label1000);

void NumberConversions(benchmark::State& state) {
    KFNumber integer(1234);
    // 12.75 is exact in binary but has a fraction, so intValue has a real conversion to do.
    KFNumber real(12.75);
    for (auto _ : state) {
        benchmark::DoNotOptimize(integer.doubleValue());
        benchmark::DoNotOptimize(real.intValue());
        benchmark::DoNotOptimize(real.floatValue());
        benchmark::DoNotOptimize(integer.boolValue());
    }
}
BENCHMARK(NumberConversions);

void NumberEqualityAndHash(benchmark::State& state) {
    KFNumber integer(5);
    // The same value as integer but made from a double, so the comparison crosses number types.
    KFNumber real(5.0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(integer.isEqual(&real));
        benchmark::DoNotOptimize(real.hash());
    }
}
BENCHMARK(NumberEqualityAndHash);

void NumberDescription(benchmark::State& state) {
    KFNumber real(0.25);
    for (auto _ : state) {
        // The text is made and destroyed in each pass, so both are part of the time.
        KFString text = real.description();
        benchmark::DoNotOptimize(text.cString());
    }
}
BENCHMARK(NumberDescription);

void StringToInt(benchmark::State& state) {
    KFString text("12345");
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.intValue());
    }
}
BENCHMARK(StringToInt);

} // namespace
