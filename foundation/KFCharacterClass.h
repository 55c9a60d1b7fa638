#pragma once
// characterClass: how one UTF-16 unit behaves at a line break, for the font layout. It
// knows the Japanese line-breaking rules for punctuation, small kana and brackets (with
// their Latin and full-width counterparts), the ideographic and full-width ranges between
// which a line may break anywhere, white space and the line feed.
#include "foundation/KFTypes.h"

// Bits of a character class; bits 0 to 15 hold the unit itself.
static const u64 KFCharacterClassUnitMask = 0xffffULL;
static const u64 KFCharacterClassNoLineStart = 1ULL << 16;
static const u64 KFCharacterClassNoLineEnd = 1ULL << 24;
static const u64 KFCharacterClassIdeographic = 1ULL << 32;
static const u64 KFCharacterClassWhiteSpace = 1ULL << 40;
static const u64 KFCharacterClassLineFeed = 1ULL << 48;

u64 characterClass(u16 unit);
