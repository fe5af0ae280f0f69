/*
 * Checks a chip's definition keys the way the loader reads them, and returns findings instead of
 * building anything. A Checker runs four passes in order: the chip name's length, the image size,
 * the option word positions, and then the items and values of each accepted word. The position
 * pass returns the accepted words that the item pass walks. The Checker keeps the builder's key
 * budget, so its counts match what the loader reads. HasErrors tells whether any finding is an
 * error, and DisplayColumns measures GBK names against the dialog's width.
 */
#include "catalogue/DefinitionCheck.h"

#include <algorithm>
#include <map>

#include "catalogue/ChipDefinitionReader.h"
#include "catalogue/DefinitionKeyText.h"
#include "catalogue/OptionRows.h"

namespace tovrin::catalogue {

namespace {

// An option word composes to 16 bits, but the dialog keeps it as one 8-bit byte; these two widths
// split the bit findings.
constexpr int kOptionByteBits = 8;
constexpr int kComposedBits = 16;

std::string Numbered(std::string_view prefix, std::size_t n, std::string_view suffix = {}) {
    return std::string(prefix) + std::to_string(n) + std::string(suffix);
}

// "A," has only the part "A", as ChooseVariant reads it.
bool HasSecondVariant(std::string_view text) {
    // "A,B" has a second variant, while "A," and "A" do not.
    const std::size_t comma = text.find(',');
    return comma != std::string_view::npos && comma + 1 < text.size();
}

// A value as atoi reads it has at least one digit after blanks and a sign.
bool IsDecimalNumber(std::string_view text) {
    // For example, " -7" passes, while "+", "" and "x1" do not.
    std::size_t i = text.find_first_not_of(" \t");
    if (i == std::string_view::npos) return false;
    if (text[i] == '+' || text[i] == '-') ++i;
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

// A word that passed the position check. declared names its keys, position places it, and
// itemCount is its item count after the budget clamp.
struct AcceptedWord {
    std::size_t declared = 0;
    uint16_t position = 0;
    uint8_t itemCount = 0;
};

class Checker {
public:
    Checker(const profile::Profile& keys, std::string_view chipName)
        : keys_(keys), chipName_(chipName), itemsLeft_(keys.KeyCount()), valuesLeft_(keys.KeyCount()) {}

    // CheckWordPositions must run first: items are looked up only for the words it accepts, and it
    // spends the item budget before CheckItems runs.
    std::vector<DefinitionFinding> Run() {
        CheckChipName();
        CheckImageSize();
        const std::vector<AcceptedWord> words = CheckWordPositions();
        CheckItems(words);
        return std::move(findings_);
    }

private:
    void Add(FindingSeverity severity, std::string section, std::string key, std::string message) {
        findings_.push_back({severity, std::move(section), std::move(key), std::move(message)});
    }
    void Warn(std::string section, std::string key, std::string message) {
        Add(FindingSeverity::Warning, std::move(section), std::move(key), std::move(message));
    }
    void Fail(std::string section, std::string key, std::string message) {
        Add(FindingSeverity::Error, std::move(section), std::move(key), std::move(message));
    }

    void CheckChipName() {
        if (chipName_.size() > kMaxChipNameLength)
            Fail("", "",
                 "the chip name \"" + std::string(chipName_) + "\" is longer than " +
                     std::to_string(kMaxChipNameLength) + " bytes; the loader skips the file");
    }

    // Uses the builder's formula, in 64 bits, so the doubling cannot wrap.
    void CheckImageSize() {
        const uint64_t size = keys_.GetInteger("ROM", "Size", 0);
        const uint64_t imageBytes = 2 * size + kImageHeaderByteCount;
        if (imageBytes > kMaxImageByteCount)
            Fail("ROM", "Size",
                 "asks for an image of " + std::to_string(imageBytes) + " bytes, beyond the bound of " +
                     std::to_string(kMaxImageByteCount) + "; the loader skips the file");
    }

    std::vector<AcceptedWord> CheckWordPositions() {
        // The casts keep the low 16 bits, as the builder's Low16 does.
        const auto declared = static_cast<uint16_t>(keys_.GetInteger("Option", "OptWords", 0));
        const auto start = static_cast<uint16_t>(keys_.GetInteger("Option", "OptStart", 0));
        std::vector<AcceptedWord> words;
        // Maps each position to the declared index of the first word placed there, so every later
        // word sharing it names that first word.
        std::map<uint16_t, std::size_t> taken;
        if (declared > kMaxOptionWords)
            Warn("Option", "OptWords",
                 std::to_string(declared) + " words declared; the option block holds " +
                     std::to_string(kMaxOptionWords) + ", words from OptAddr" +
                     std::to_string(kMaxOptionWords) + " on are not read");
        const std::size_t readWords = std::min<std::size_t>(declared, kMaxOptionWords);
        for (std::size_t d = 0; d < readWords; ++d) {
            const std::string key = Numbered("OptAddr", d);
            // The subtraction wraps in 16 bits, so an address below OptStart also lands outside
            // the block.
            const auto position = static_cast<uint16_t>(keys_.GetInteger("Option", key, 0) - start);
            if (position >= kOptionWordPositions) {
                Warn("Option", key,
                     "position " + std::to_string(position) + " (OptAddr - OptStart) is not below " +
                         std::to_string(kOptionWordPositions) + "; the word and its items are dropped");
                continue;
            }
            if (auto earlier = taken.find(position); earlier != taken.end())
                Warn("Option", key,
                     "shares position " + std::to_string(position) + " with OptAddr" +
                         std::to_string(earlier->second) + "; its initial value overwrites the earlier one");
            else
                taken.emplace(position, d);
            // words.size() counts the words accepted before this one, which gives its place in
            // order. With OptStart 0x10 and OptAddr0 0x11, the first word sits at position 1, so
            // the dialog uses header byte 48 and the loader uses 49.
            if (position != words.size())
                Warn("Option", key,
                     "word " + std::to_string(words.size()) + " in order sits at position " +
                         std::to_string(position) +
                         "; the configuration dialog reads and writes it as header byte " +
                         std::to_string(kOptionBlockOffset + words.size()) + ", the loader puts it at " +
                         std::to_string(kOptionBlockOffset + position));
            const std::string itemsKey = Numbered("OptItems", d);
            const auto declaredItems = static_cast<uint8_t>(keys_.GetInteger("Option", itemsKey, 0));
            // The budget is spent only by accepted words, as in the builder.
            const auto readItems = static_cast<uint8_t>(std::min<std::size_t>(declaredItems, itemsLeft_));
            itemsLeft_ -= readItems;
            if (readItems < declaredItems) WarnBeyondKeys("Option", itemsKey, "items", readItems);
            words.push_back({d, position, readItems});
        }
        return words;
    }

    // Items are counted over all accepted words. On passing the item bound, one error is added and
    // checking stops, since the loader fails at that point.
    void CheckItems(const std::vector<AcceptedWord>& words) {
        std::size_t displayable = 0, items = 0;
        for (std::size_t w = 0; w < words.size(); ++w) {
            for (std::size_t i = 0; i < words[w].itemCount; ++i) {
                if (++items > kMaxOptionItemsPerDefinition) {
                    Fail("Option", Numbered("OptItems", words[w].declared),
                         "more than " + std::to_string(kMaxOptionItemsPerDefinition) +
                             " option items; the loader skips the file");
                    return;
                }
                const OptionItemKind kind = CheckItem(words, w, i);
                // Testing for exactly the limit plus one raises the warning only once, at the
                // first Select item past the limit.
                if (kind == OptionItemKind::Select && ++displayable == option_dialog::kClassicRowLimit + 1)
                    Warn("Option", Numbered("OptItems", words[w].declared),
                         "more than " + std::to_string(option_dialog::kClassicRowLimit) +
                             " displayable items; beyond what the classic configuration dialog could show");
            }
        }
    }

    OptionItemKind CheckItem(const std::vector<AcceptedWord>& words, std::size_t w, std::size_t i) {
        const std::string section = Numbered("Option", words[w].declared, Numbered("_Item", i));
        OptionItem item;
        // ItemType is read before any text key because it picks which variant of each text is
        // used.
        item.itemType = static_cast<uint8_t>(keys_.GetInteger(section, "ItemType", 0));
        const std::string nameText = keys_.GetString(section, "Name");
        item.name = std::string(ChooseVariant(nameText, item.itemType));
        const OptionItemKind kind = item.Kind();
        // An empty Name gets only the empty-name warning below, not this one too.
        if (item.itemType != 0 && !HasSecondVariant(nameText) && !nameText.empty())
            Warn(section, "Name",
                 "ItemType asks for the second variant, which is missing; the first is shown");
        if (item.name.empty()) Warn(section, "Name", "the item has no name; its row has an empty label");
        if (kind == OptionItemKind::Select && DisplayColumns(item.name) > option_dialog::kVisibleNameColumns)
            Warn(section, "Name", TooLong("the name"));

        item.bitStart = static_cast<uint8_t>(keys_.GetInteger(section, "BitStart", 0));
        item.bitEnd = static_cast<uint8_t>(keys_.GetInteger(section, "BitEnd", 0));
        CheckBits(section, item, kind);
        if (kind == OptionItemKind::Reverse) CheckReverse(section, words, w);

        const std::string countText = keys_.GetString(section, "ItemCount");
        if (item.itemType != 0 && !HasSecondVariant(countText) && !countText.empty())
            Warn(section, "ItemCount",
                 "ItemType asks for the second variant, which is missing; the first is used");
        const int32_t values = profile::ParseDecimalInteger(ChooseVariant(countText, item.itemType));
        // Reverse items are not warned about, since they show no list.
        if (values <= 0 && kind == OptionItemKind::Fixed)
            Warn(section, "ItemCount", "a Fixed item without values; its field is written as 0");
        if (values <= 0 && kind == OptionItemKind::Select)
            Warn(section, "ItemCount", "an item without values; its list is empty and its field stays 0");
        if (values > kMaxValuesPerItem)
            Warn(section, "ItemCount",
                 "values beyond the first " + std::to_string(kMaxValuesPerItem) + " are not read");
        // As in the builder, the count is cut to 4096 and then to the values left in the key
        // budget, which it spends. A count of zero or below reads nothing and spends nothing.
        int32_t read = std::min(values, kMaxValuesPerItem);
        if (read > 0 && static_cast<std::size_t>(read) > valuesLeft_) {
            WarnBeyondKeys(section, "ItemCount", "values", valuesLeft_);
            read = static_cast<int32_t>(valuesLeft_);
        }
        if (read > 0) valuesLeft_ -= static_cast<std::size_t>(read);
        for (int32_t v = 0; v < read; ++v) CheckValue(section, static_cast<std::size_t>(v), item, kind);
        return kind;
    }

    // The message reports the file's key count and how many entries are read after the clamp.
    void WarnBeyondKeys(std::string section, std::string key, std::string_view what, std::size_t read) {
        Warn(std::move(section), std::move(key),
             "declares more " + std::string(what) + " than the file holds keys (" +
                 std::to_string(keys_.KeyCount()) + "); only " + std::to_string(read) + " are read");
    }

    // A Reverse item uses only BitStart. For other items, a start above the end is an error and
    // ends the check. Otherwise the field is checked against both 16 bits and 8 bits, so BitStart
    // 4 with BitEnd 9 warns that bits 8 and 9 are lost.
    void CheckBits(const std::string& section, const OptionItem& item, OptionItemKind kind) {
        if (kind == OptionItemKind::Reverse) {
            if (item.bitStart >= kComposedBits)
                Fail(section, "BitStart",
                     "bit " + std::to_string(item.bitStart) +
                         " is beyond the 16-bit word; the item sets nothing");
            else if (item.bitStart >= kOptionByteBits)
                Warn(section, "BitStart",
                     "bit " + std::to_string(item.bitStart) + " is above 7; it is lost from the option byte");
            return;
        }
        if (item.bitStart > item.bitEnd) {
            Fail(section, "BitStart",
                 "BitStart " + std::to_string(item.bitStart) + " is above BitEnd " +
                     std::to_string(item.bitEnd) + "; the field covers no bit");
            return;
        }
        if (item.bitStart >= kComposedBits)
            Fail(section, "BitStart", "the field starts beyond bit 15; it places nothing");
        else if (item.bitEnd >= kComposedBits)
            Warn(section, "BitEnd", "bits 16 and up of the field place nothing");
        // The start guard skips this warning for a field that already places nothing.
        if (item.bitStart < kComposedBits && item.bitEnd >= kOptionByteBits)
            Warn(section, "BitEnd",
                 "bits above 7 are lost: the configuration dialog keeps each option word as one byte");
    }

    // RevAddr counts from the header offset of the first accepted word, so j is the referred
    // word's place among accepted words, not its position. With the first word at position 0, a
    // RevAddr of 49 names the second accepted word. An address below the first offset wraps in 16
    // bits and falls outside the range.
    void CheckReverse(const std::string& section, const std::vector<AcceptedWord>& words, std::size_t w) {
        const auto revAddr = static_cast<uint8_t>(keys_.GetInteger(section, "RevAddr", 0));
        const auto revBit = static_cast<uint8_t>(keys_.GetInteger(section, "RevBit", 0));
        // words is not empty here, because the item being checked belongs to one of its words.
        const uint16_t firstOffset = static_cast<uint16_t>(kOptionBlockOffset + words.front().position);
        const auto j = static_cast<uint16_t>(revAddr - firstOffset);
        if (j >= words.size()) {
            Fail(section, "RevAddr",
                 "refers to word place " + std::to_string(revAddr) + ", outside the words " +
                     std::to_string(firstOffset) + " to " + std::to_string(firstOffset + words.size() - 1) +
                     "; the item is ignored");
            return;
        }
        // Words are composed in accepted order, so a referred place after the current word w has
        // not been composed yet.
        if (j > w)
            Warn(section, "RevAddr",
                 "refers to a later word, which still reads 0 when this one is composed; the bit is always "
                 "set");
        if (revBit >= kComposedBits)
            Warn(section, "RevBit",
                 "bit " + std::to_string(revBit) + " is beyond the 16-bit word and reads 0");
    }

    // Reverse items show no list, so only their values skip the name and number checks; the width
    // check applies only to Select.
    void CheckValue(const std::string& section, std::size_t v, const OptionItem& item, OptionItemKind kind) {
        const std::string nameKey = Numbered("Item", v, "_Name");
        const std::string valueKey = Numbered("Item", v, "_Val");
        const std::string nameText = keys_.GetString(section, nameKey);
        const std::string_view name = ChooseVariant(nameText, item.itemType);
        if (kind != OptionItemKind::Reverse && name.empty())
            Warn(section, nameKey, "a value without a name; its list entry is empty");
        if (kind == OptionItemKind::Select && DisplayColumns(name) > option_dialog::kVisibleNameColumns)
            Warn(section, nameKey, TooLong("the value name"));
        if (kind != OptionItemKind::Reverse &&
            !IsDecimalNumber(ChooseVariant(keys_.GetString(section, valueKey), item.itemType)))
            Warn(section, valueKey, "a value without a decimal number; it reads as 0");
    }

    static std::string TooLong(const std::string& what) {
        return what + " is wider than the " + std::to_string(option_dialog::kVisibleNameColumns) +
               " half-width columns the configuration dialog shows; it is cut";
    }

    const profile::Profile& keys_;
    std::string_view chipName_;
    std::size_t itemsLeft_;  // of the key budget the loader applies
    // The value budget, spent in the same way as the loader spends it.
    std::size_t valuesLeft_;
    std::vector<DefinitionFinding> findings_;
};

}  // namespace

// Counts half-width columns. A byte below 0x81, a 0xFF byte or a lone final byte takes one column;
// any other lead byte starts a two- or four-byte character that takes two. "AB" gives 2, bytes
// 0xB0 0xA1 give 2, and bytes 0x81 0x30 0x81 0x30 also give 2.
std::size_t DisplayColumns(std::string_view gbk) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < gbk.size();) {
        const auto lead = static_cast<uint8_t>(gbk[i]);
        if (lead < 0x81 || lead == 0xFF || i + 1 >= gbk.size()) {
            columns += 1;
            i += 1;
            continue;
        }
        const auto trail = static_cast<uint8_t>(gbk[i + 1]);
        // GB18030's four-byte forms have a digit as their second byte.
        i += (trail >= '0' && trail <= '9' && i + 3 < gbk.size()) ? 4 : 2;
        columns += 2;
    }
    return columns;
}

// Findings come in pass order: name, image size, word positions, then items.
std::vector<DefinitionFinding> CheckDefinition(const profile::Profile& keys, std::string_view chipName) {
    return Checker(keys, chipName).Run();
}

// Warnings alone leave the result false.
bool HasErrors(const std::vector<DefinitionFinding>& findings) {
    return std::any_of(findings.begin(), findings.end(),
                       [](const DefinitionFinding& f) { return f.severity == FindingSeverity::Error; });
}

}  // namespace tovrin::catalogue
