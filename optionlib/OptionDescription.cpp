/*
 * Reads one variant's option words from an INI file: the word count, each word's starting value
 * and address, and each word's item sections. Each item section becomes either a display row with
 * named choices and a bit range or, where the variant allows, one complement record. Every count
 * is clamped to zero and a fixed maximum before it sizes a loop.
 */
#include "optionlib/OptionDescription.h"

#include <algorithm>

#include "platform/text/GbkText.h"
#include "platform/text/UserText.h"

namespace tovrin::optionlib {
namespace {

constexpr std::string_view kUndefinedLabel = TOVRIN_TEXT("Tovrin", "未定义");

// Example: ("Item", 2, "_Name") gives "Item2_Name".
std::string Numbered(std::string_view prefix, std::size_t n, std::string_view suffix = {}) {
    std::string name(prefix);
    name += std::to_string(n);
    name += suffix;
    return name;
}

// Example: -5 gives 0 rather than a huge size after the std::size_t cast, and limit + 3 gives
// limit.
int32_t BoundedCount(int32_t count, int32_t limit) {
    return std::clamp(count, 0, limit);
}

}  // namespace

// Example: word 2, item 5 gives the variant's prefix followed by "2_Item5".
std::string ItemSectionName(Variant variant, std::size_t word, std::size_t item) {
    return Numbered(TraitsOf(variant).itemSectionPrefix, word, "_Item") + std::to_string(item);
}

std::size_t ReadWordCount(const CIniFile& ini, Variant variant) {
    return static_cast<std::size_t>(
        BoundedCount(ini.GetInt(TraitsOf(variant).mainSection, "OptionWords", 0), kMaxOptionWords));
}

std::vector<uint16_t> ReadStartingValues(const CIniFile& ini, Variant variant, std::size_t wordCount) {
    std::vector<uint16_t> values(wordCount);
    for (std::size_t i = 0; i < wordCount; ++i)
        values[i] =
            static_cast<uint16_t>(ini.GetInt(TraitsOf(variant).mainSection, Numbered("OptInitVal", i), 0));
    return values;
}

std::vector<uint16_t> ReadWordAddresses(const CIniFile& ini, Variant variant, std::size_t wordCount) {
    std::vector<uint16_t> addresses(wordCount);
    for (std::size_t i = 0; i < wordCount; ++i)
        addresses[i] =
            static_cast<uint16_t>(ini.GetInt(TraitsOf(variant).mainSection, Numbered("OptAddr", i), 0));
    return addresses;
}

// Complement items never become rows. Other items append rows in word-then-item order until
// kMaxRows exist, so a row's index need not match its item number.
OptionDescription ReadOptionDescription(const CIniFile& ini, Variant variant, std::size_t wordCount) {
    const VariantTraits& traits = TraitsOf(variant);
    OptionDescription description;
    // Words without a complement item keep the default record.
    description.complements.resize(wordCount);
    for (std::size_t i = 0; i < wordCount; ++i) {
        const int32_t items =
            BoundedCount(ini.GetInt(traits.mainSection, Numbered("OptItems", i), 0), kMaxItemsPerWord);
        for (std::size_t k = 0; k < static_cast<std::size_t>(items); ++k) {
            const std::string section = ItemSectionName(variant, i, k);
            // The complement's value key is Item<k>_Val, numbered by the item's own index k, while
            // its bit range always comes from the Item0_ keys.
            if (ini.GetInt(section, "ItemType", 0) == kComplementItemType) {
                if (traits.complementItems) {
                    // A later complement item of the same word replaces the earlier one.
                    description.complements[i] =
                        ComplementRecord{true, ini.GetInt(section, "Item0_ReverseBitStart", 0),
                                         ini.GetInt(section, "Item0_ReverseBitEnd", 0),
                                         ini.GetInt(section, Numbered("Item", k, "_Val"), 0)};
                }
                continue;
            }
            // Items beyond the template's rows get neither a row nor a list.
            if (description.rows.size() == kMaxRows) continue;
            FieldRow row;
            row.word = i;
            row.name = ini.GetString(section, "Name", {});
            // Choice j pairs Item<j>_Name with Item<j>_Val, both kept as raw strings.
            const int32_t count = BoundedCount(ini.GetInt(section, "ItemCount", 0), kMaxValuesPerItem);
            row.choices.reserve(static_cast<std::size_t>(count));
            for (std::size_t j = 0; j < static_cast<std::size_t>(count); ++j)
                row.choices.push_back({ini.GetString(section, Numbered("Item", j, "_Name"), {}),
                                       ini.GetString(section, Numbered("Item", j, "_Val"), {})});
            row.bitStart = ini.GetInt(section, "BitStart", 0);
            row.bitEnd = ini.GetInt(section, "BitEnd", 0);
            description.rows.push_back(std::move(row));
        }
    }
    return description;
}

std::string DisplayLabel(const FieldRow& row) {
    // Stored names are GBK; an empty name shows the placeholder label instead of a blank.
    return row.name.empty() ? text::UserText(kUndefinedLabel) : text::GbkToUtf8(row.name);
}

std::string DisplayChoice(const OptionChoice& choice) {
    return text::GbkToUtf8(choice.name);
}

}  // namespace tovrin::optionlib
