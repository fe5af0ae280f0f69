/*
 * Turns a chip definition's option words into dialog rows, one per Select item, and decodes the
 * current option bytes into each row's selection. It also lays out the pixel rectangles and
 * control ids, and composes selections back into option words and bytes. BuildOptionDialog and
 * ComposeOptionWords walk words, then items, in the same order and count only Select items. That
 * is why Selections(layout)[i] is the selection of layout.rows[i] when composing. Rows are found
 * by label, with NAME#K telling apart rows that share a label.
 */
#include "catalogue/OptionRows.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "platform/text/GbkText.h"

namespace tovrin::catalogue {

namespace {

using namespace option_dialog;

// Fields are composed into 16-bit words; bits from 16 up are dropped, and ApplyOptionSelections
// keeps only the low 8.
constexpr int kComposedBits = 16;

int RowTop(std::size_t row) {
    return kRowPitch * static_cast<int>(row);
}

// A bit of 16 or more reads as clear rather than shifting past the word.
bool BitOf(uint16_t word, uint8_t bit) {
    return bit < kComposedBits && ((word >> bit) & 1u) != 0;
}

void SetBit(uint16_t& word, uint8_t bit) {
    if (bit < kComposedBits) word = static_cast<uint16_t>(word | (1u << bit));
}

// Places the low bits of value from bitStart upward. For example, bitStart 2, bitEnd 4 and value 5
// (binary 101) set bits 2 and 4. Value bits wider than the field are ignored, and a reversed range
// places nothing.
void PlaceField(uint16_t& word, const OptionItem& item, uint16_t value) {
    if (item.bitStart > item.bitEnd) return;
    const int last = std::min<int>(item.bitEnd, kComposedBits - 1);
    for (int k = item.bitStart; k <= last; ++k)
        if ((value >> (k - item.bitStart)) & 1u) SetBit(word, static_cast<uint8_t>(k));
}

std::string Quoted(std::string_view text) {
    // Appended piecewise: GCC 12 warns falsely (-Wrestrict) on "x" + std::string.
    std::string quoted(1, '"');
    quoted.append(text).push_back('"');
    return quoted;
}

std::string RowNames(const OptionDialogLayout& layout) {
    std::string names;
    for (const std::string& name : QualifiedRowNames(layout))
        names += (names.empty() ? "" : ", ") + Quoted(name);
    return names;
}

std::vector<std::size_t> RowsLabelled(const OptionDialogLayout& layout, std::string_view label) {
    std::vector<std::size_t> rows;
    for (std::size_t r = 0; r < layout.rows.size(); ++r)
        if (layout.rows[r].label == label) rows.push_back(r);
    return rows;
}

// The exact label is tried first, so a label that itself ends in "#2" is found as it stands. Only
// when no label matches is the text read as NAME#K.
Result<std::size_t> FindRow(const OptionDialogLayout& layout, std::string_view item) {
    if (layout.rows.empty()) return Error{"this chip has no configuration items to set"};
    const std::vector<std::size_t> exact = RowsLabelled(layout, item);
    if (exact.size() == 1) return exact.front();
    if (exact.size() > 1)
        return Error{"the item " + Quoted(item) + " names " + std::to_string(exact.size()) +
                     " rows; qualify it as NAME#K. The items are: " + RowNames(layout)};
    const std::size_t hash = item.rfind('#');
    if (hash != std::string_view::npos) {
        const std::string_view digits = item.substr(hash + 1);
        std::size_t ordinal = 0;
        // An empty K fails to parse, and the whole-string check below rejects trailing text such
        // as "2x". K counts from 1 among the rows named NAME, so with two "WDT" rows "WDT#2" is
        // the second.
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ordinal);
        const std::vector<std::size_t> named = RowsLabelled(layout, item.substr(0, hash));
        if (!digits.empty() && error == std::errc() && end == digits.data() + digits.size() && ordinal >= 1 &&
            ordinal <= named.size())
            return named[ordinal - 1];
    }
    return Error{"no configuration item " + Quoted(item) + "; the items are: " + RowNames(layout)};
}

}  // namespace

// Counts each label in a first pass, then numbers them in a second. For example, labels A, B, A
// give "A#1", "B", "A#2". The map keys view the rows' labels and live only within this call.
std::vector<std::string> QualifiedRowNames(const OptionDialogLayout& layout) {
    std::map<std::string_view, std::size_t> totals;
    for (const OptionRow& row : layout.rows) ++totals[row.label];
    std::map<std::string_view, std::size_t> seen;
    std::vector<std::string> names;
    names.reserve(layout.rows.size());
    for (const OptionRow& row : layout.rows) {
        const std::size_t ordinal = ++seen[row.label];
        names.push_back(totals[row.label] > 1 ? row.label + "#" + std::to_string(ordinal) : row.label);
    }
    return names;
}

// Rows 0..99 take 2001..2100 (lists) and 2101..2200 (labels), ending just below kOkId 2201. Row
// 100 takes 100100 and 200100.
int OptionRowListId(std::size_t row) {
    return row < kClassicRowLimit ? kFirstListId + static_cast<int>(row)
                                  : kExtraListIdBase + static_cast<int>(row);
}

int OptionRowLabelId(std::size_t row) {
    return row < kClassicRowLimit ? kFirstLabelId + static_cast<int>(row)
                                  : kExtraLabelIdBase + static_cast<int>(row);
}

std::size_t ComposedWordCount(const ChipDefinition& definition) {
    return std::min<std::size_t>(definition.optionWordCount, definition.optionWords.size());
}

// Bits above 7 are cut. For example, bitStart 6 with bitEnd 9 gives 0xC0.
uint8_t FieldMask(const OptionItem& item) {
    uint8_t mask = 0;
    if (item.bitStart > item.bitEnd) return mask;
    for (int k = item.bitStart; k <= std::min<int>(item.bitEnd, 7); ++k)
        mask = static_cast<uint8_t>(mask | 1u << k);
    return mask;
}

uint16_t DecodeField(const OptionItem& item, uint8_t optionByte) {
    // A field starting at bit 8 or above has no bits in the byte. For example, byte 0xB4 with bits
    // 2..4 gives (0xB4 & 0x1C) >> 2 = 5.
    if (item.bitStart >= 8) return 0;
    return static_cast<uint16_t>((optionByte & FieldMask(item)) >> item.bitStart);
}

OptionDialogLayout BuildOptionDialog(const ChipDefinition& definition, std::string_view chipNameGbk,
                                     std::span<const uint8_t> optionBytes) {
    OptionDialogLayout layout;
    layout.caption = text::FileNameToUtf8(chipNameGbk);  // the file's title
    const std::size_t words = ComposedWordCount(definition);
    for (std::size_t w = 0; w < words; ++w) {
        const OptionWord& word = definition.optionWords[w];
        const uint8_t current = w < optionBytes.size() ? optionBytes[w] : 0;
        for (std::size_t i = 0; i < word.items.size(); ++i) {
            const OptionItem& item = word.items[i];
            // Fixed and Reverse items get no row, but ComposeOptionWords still applies them.
            if (item.Kind() != OptionItemKind::Select) continue;
            const std::size_t r = layout.rows.size();
            OptionRow row;
            row.wordIndex = w;
            row.itemIndex = i;
            row.label = text::GbkToUtf8(item.name);
            row.listId = OptionRowListId(r);
            row.labelId = OptionRowLabelId(r);
            // Rows stack at kRowPitch. For example, row 2's label top is 24 + 54 = 78.
            row.labelRect = {15, 24 + RowTop(r), 170, 169 + RowTop(r)};
            row.listRect = {130, 20 + RowTop(r), 270, 147 + RowTop(r)};
            const uint16_t field = DecodeField(item, current);
            for (std::size_t v = 0; v < item.values.size(); ++v) {
                row.choices.push_back(text::GbkToUtf8(item.values[v].name));
                row.choiceValues.push_back(item.values[v].value);
                // The loop does not stop at a match, so the last value equal to the field is
                // selected.
                if (item.values[v].value == field) row.selection = static_cast<int>(v);
            }
            // An item without values keeps -1, which ComposeOptionWords treats as leaving the
            // field 0.
            if (row.selection < 0 && !item.values.empty()) row.selection = 0;
            layout.rows.push_back(std::move(row));
        }
    }
    // For example, 3 rows give rowsHeight 81, a window height 81 + 108 = 189, and buttons from y
    // 121 to 148.
    const int rowsHeight = RowTop(layout.rows.size());
    layout.height = rowsHeight + 4 * kRowPitch;
    layout.frame = {8, 8, 284, 30 + rowsHeight};
    layout.okButton = {50, 40 + rowsHeight, 130, 67 + rowsHeight};
    layout.cancelButton = {170, 40 + rowsHeight, 250, 67 + rowsHeight};
    return layout;
}

OptionDialogPlacement PlaceOptionDialog(const OptionDialogLayout& layout, int screenWidth, int screenHeight,
                                        int availableHeight) {
    OptionDialogPlacement placement;
    placement.height = layout.height;
    // An availableHeight of 0 or less sets no limit. The window is centred, with y kept at 0 or
    // more.
    if (availableHeight > 0 && layout.height > availableHeight) {
        placement.height = availableHeight;
        placement.rowsScroll = true;
    }
    placement.x = (screenWidth - placement.width) / 2;
    placement.y = std::max(0, (screenHeight - placement.height) / 2);
    return placement;
}

std::vector<uint16_t> ComposeOptionWords(const ChipDefinition& definition, std::span<const int> selections) {
    const std::size_t count = ComposedWordCount(definition);
    std::vector<uint16_t> composed(count, 0);
    std::size_t row = 0;
    // The row counter advances only on Select items, matching the order in which BuildOptionDialog
    // made the rows.
    for (std::size_t w = 0; w < count; ++w) {
        for (const OptionItem& item : definition.optionWords[w].items) {
            switch (item.Kind()) {
                case OptionItemKind::Reverse: {
                    // Written in the 48-based numbering; below word 0 it wraps
                    // far beyond the array and is ignored like any other stray.
                    const auto j =
                        static_cast<uint16_t>(item.revAddr - definition.optionWords.front().headerOffset);
                    // Reads composed[j] as built so far, so a word not yet filled reads 0 and its
                    // bit counts as clear, which sets this item's bit. For example, with word 0 at
                    // header offset 48, revAddr 49 refers to word 1.
                    if (j < count && !BitOf(composed[j], item.revBit)) SetBit(composed[w], item.bitStart);
                    break;
                }
                case OptionItemKind::Fixed:
                    // A Fixed item always writes its first value.
                    if (!item.values.empty()) PlaceField(composed[w], item, item.values.front().value);
                    break;
                case OptionItemKind::Select: {
                    const int selection = row < selections.size() ? selections[row] : -1;
                    ++row;
                    if (selection >= 0 && static_cast<std::size_t>(selection) < item.values.size())
                        PlaceField(composed[w], item, item.values[static_cast<std::size_t>(selection)].value);
                    break;
                }
            }
        }
    }
    return composed;
}

Status ApplyOptionSelections(const ChipDefinition& definition, std::span<const int> selections,
                             std::vector<uint8_t>& buffer) {
    const std::size_t count = ComposedWordCount(definition);
    // Checked before anything is written, so a failure leaves buffer untouched.
    if (count == 0) return Error{std::string(kNoOptionWordsMessage)};
    const std::vector<uint16_t> composed = ComposeOptionWords(definition, selections);
    // Bytes past count in a longer buffer keep their contents.
    if (buffer.size() < count) buffer.resize(count, 0);
    for (std::size_t w = 0; w < count; ++w) buffer[w] = static_cast<uint8_t>(composed[w] & 0xFF);
    return Status::Ok();
}

std::vector<int> Selections(const OptionDialogLayout& layout) {
    std::vector<int> selections;
    selections.reserve(layout.rows.size());
    for (const OptionRow& row : layout.rows) selections.push_back(row.selection);
    return selections;
}

Result<OptionChoice> FindOptionChoice(const OptionDialogLayout& layout, std::string_view item,
                                      std::string_view value) {
    Result<std::size_t> row = FindRow(layout, item);
    if (!row) return row.error();
    const OptionRow& found = layout.rows[*row];
    std::string choices;
    // Built before any check, so each error message can list the row's choices.
    for (const std::string& choice : found.choices) choices += (choices.empty() ? "" : ", ") + Quoted(choice);
    if (found.choices.empty())
        return Error{"the item " + Quoted(item) + " offers no values in this chip's definition"};

    std::vector<std::size_t> matches;
    for (std::size_t v = 0; v < found.choices.size(); ++v)
        if (found.choices[v] == value) matches.push_back(v);
    if (matches.empty())
        return Error{"no value " + Quoted(value) + " for " + Quoted(item) + "; the choices are: " + choices};
    // Entries that share a name and a number compose the same bytes.
    for (std::size_t v : matches)
        if (found.choiceValues[v] != found.choiceValues[matches.front()])
            return Error{"the value " + Quoted(value) + " of " + Quoted(item) +
                         " names entries with different numbers; the choices are: " + choices};
    // Of equal-named entries, the last is chosen, as BuildOptionDialog selects the last value
    // equal to the field.
    return OptionChoice{*row, static_cast<int>(matches.back())};
}

Result<OptionChoice> FindOptionAssignment(const OptionDialogLayout& layout, std::string_view assignment) {
    const std::size_t first = assignment.find('=');
    if (first == std::string_view::npos) return Error{"needs ITEM=VALUE, not " + Quoted(assignment)};
    // Tries each "=" from left to right and takes the first left side that names a row. For
    // example, "A=B=C" with a row "A=B" and none "A" gives item "A=B" and value "C". When no split
    // names a row, the first "=" is used, so that FindOptionChoice reports the error.
    for (std::size_t at = first; at != std::string_view::npos; at = assignment.find('=', at + 1)) {
        const std::string_view item = assignment.substr(0, at);
        if (FindRow(layout, item)) return FindOptionChoice(layout, item, assignment.substr(at + 1));
    }
    return FindOptionChoice(layout, assignment.substr(0, first), assignment.substr(first + 1));
}

}  // namespace tovrin::catalogue
