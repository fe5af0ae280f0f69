#pragma once

#include <cstdint>
#include <string_view>

#include "catalogue/ChipDefinition.h"
#include "catalogue/DeviceCatalogue.h"
#include "platform/profile/Profile.h"
#include "platform/system/Result.h"

namespace tovrin::catalogue {

// Counts in a definition are its own text and can be anything; these bounds
// keep a hostile file from holding the loader or filling memory. Real chips
// stay far below them.
inline constexpr int32_t kMaxValuesPerItem = 4096;  // further values are not read
// Real chips declare a few dozen items and a few hundred values.
inline constexpr std::size_t kMaxOptionItemsPerDefinition = 1024;
inline constexpr std::size_t kMaxOptionValuesPerDefinition = 16384;
// The option block has one byte per position: more words than that cannot
// all be placed, so later declared words are not read.
inline constexpr std::size_t kMaxOptionWords = kOptionWordPositions;
// Beyond the bounds above, a definition builds no more items, and no more
// values, than its text holds keys: each needs a key to say anything, and a
// short file declaring large counts must not cost more than its size.

// A chip's list values and its definition, built from the keys of its file.
struct BuiltDefinition {
    ChipListEntry entry;
    ChipDefinition definition;
};

// Every missing key takes its default. Fails, with the reason, only for a
// definition beyond the item or value bounds above or one whose image would
// be larger than kMaxImageByteCount.
Result<BuiltDefinition> BuildChipDefinition(const profile::Profile& profile, std::string_view chipName);

}  // namespace tovrin::catalogue
