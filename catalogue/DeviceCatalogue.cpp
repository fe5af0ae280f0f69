/*
 * Keeps the chip list in list order beside a name-keyed map of definitions, and answers lookups by
 * exact name, by the UTF-8 form a list shows for a GBK name, or by a case-blind prefix in the
 * combo box's search order.
 */
#include "catalogue/DeviceCatalogue.h"

#include <utility>

#include "catalogue/AsciiText.h"
#include "platform/text/GbkText.h"

namespace tovrin::catalogue {

void DeviceCatalogue::Add(ChipListEntry entry, ChipDefinition definition) {
    // The name is read here before the entry is moved into the list on the next line. A repeated
    // name replaces the stored definition, but the list still gains a second entry.
    definitions_.insert_or_assign(entry.name, std::move(definition));
    entries_.push_back(std::move(entry));
}

const ChipDefinition* DeviceCatalogue::Find(std::string_view name) const {
    const auto found = definitions_.find(name);
    return found == definitions_.end() ? nullptr : &found->second;
}

ChipDefinition DeviceCatalogue::DefinitionOrEmpty(std::string_view name) const {
    const ChipDefinition* definition = Find(name);
    return definition ? *definition : ChipDefinition{};
}

std::optional<std::size_t> DeviceCatalogue::PositionOfShownName(std::string_view name) const {
    for (std::size_t position = 0; position < entries_.size(); ++position)
        if (entries_[position].name == name) return position;
    // Every byte-for-byte match is tried before any converted name, so a raw name wins over
    // another entry whose UTF-8 form is equal to it.
    for (std::size_t position = 0; position < entries_.size(); ++position)
        if (text::FileNameToUtf8(entries_[position].name) == name) return position;
    return std::nullopt;
}

std::optional<std::size_t> DeviceCatalogue::FindByPrefix(std::string_view prefix) const {
    // An empty text stands for a missing LastSelChip.TXT, which selects nothing by itself.
    if (prefix.empty() || entries_.empty()) return std::nullopt;
    const std::size_t count = entries_.size();
    for (std::size_t step = 1; step <= count; ++step) {
        // With 3 entries, step runs 1, 2, 3, which gives positions 1, 2, 0.
        const std::size_t position = step % count;  // 1, 2, ..., count - 1, then 0
        if (StartsWithIgnoringAsciiCase(entries_[position].name, prefix)) return position;
    }
    return std::nullopt;
}

}  // namespace tovrin::catalogue
