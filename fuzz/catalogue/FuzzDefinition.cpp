// Arbitrary definition-file bytes through the whole reading path; the
// built definition must keep the shape the image code relies on.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "catalogue/ChipDefinitionReader.h"
#include "catalogue/EncipheredText.h"
#include "platform/profile/Profile.h"

namespace {

using namespace tovrin::catalogue;

// Traps instead of returning, so any broken shape ends the run as a crash the fuzzer reports.
void Require(bool condition) {
    if (!condition) __builtin_trap();
}

// Checks a definition that built successfully against the limits the image code relies on. keys is
// the profile's key count, which bounds both the total option items and the total values.
void CheckShape(const BuiltDefinition& built, std::size_t keys) {
    const ChipDefinition& d = built.definition;
    // No more words than the option block holds, no more items or values than keys.
    Require(d.optionWords.size() <= kMaxOptionWords);
    std::size_t items = 0, values = 0;
    for (const OptionWord& word : d.optionWords) {
        items += word.items.size();
        for (const OptionItem& item : word.items) values += item.values.size();
    }
    Require(items <= keys && values <= keys);
    Require(built.entry.imageByteCount <= kMaxImageByteCount);
    // The image must hold at least the header and an even number of bytes.
    Require(built.entry.imageByteCount >= kImageHeaderByteCount && built.entry.imageByteCount % 2 == 0);

    // The five header sections must start at these offsets, in order. The first four are exactly
    // kHeaderSectionLength bytes long, and the last only has to end within kImageHeaderByteCount.
    const uint16_t offsets[] = {0, 16, 32, 48, 64};
    Require(d.headerSections.size() == kHeaderSectionCount);
    for (std::size_t i = 0; i < kHeaderSectionCount; ++i) {
        Require(d.headerSections[i].offset == offsets[i]);
        Require(d.headerSections[i].offset + d.headerSections[i].bytes.size() <= kImageHeaderByteCount);
        if (i < 4) Require(d.headerSections[i].bytes.size() == kHeaderSectionLength);
    }

    // The counts stored in the definition must match what was built: the number of option words,
    // the declared items per word, and the number of Select items, which alone count as visible.
    Require(d.optionWordCount == d.optionWords.size());
    std::size_t visible = 0;
    for (const OptionWord& word : d.optionWords) {
        // Each word's header offset must fall among the kOptionWordPositions positions that start
        // at kOptionBlockOffset.
        Require(word.headerOffset >= kOptionBlockOffset &&
                word.headerOffset < kOptionBlockOffset + kOptionWordPositions);
        Require(word.declaredItemCount == word.items.size());
        for (const OptionItem& item : word.items) {
            Require(item.values.size() <= static_cast<std::size_t>(kMaxValuesPerItem));
            if (item.Kind() == OptionItemKind::Select) ++visible;
        }
    }
    Require(d.visibleItemCount == visible);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    // The plaintext feeds both the round-trip check and the profile parser.
    const std::string plaintext = DefinitionPlaintext(bytes);

    // What the encipher command writes must read back as the same text.
    if (const auto enciphered = EncipherDefinitionText(plaintext); enciphered.ok()) {
        const std::string again = DecipherDefinitionText(
            std::span(reinterpret_cast<const uint8_t*>(enciphered->data()), enciphered->size()));
        Require(again == plaintext);
    }

    const auto profile = tovrin::profile::Profile::FromText(plaintext);
    const auto built = BuildChipDefinition(profile, "FUZZ");
    // Only a definition that built is checked. For arbitrary bytes, a failed build is an accepted
    // outcome.
    if (built.ok()) CheckShape(*built, profile.KeyCount());
    return 0;
}
