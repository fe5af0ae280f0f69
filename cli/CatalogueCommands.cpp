/*
 * Adds the chips and chip commands, which read the device catalogue and print it as a table or as
 * JSON, and hands the device subcommands to AddDeviceFileCommands. Each command loads the
 * catalogue afresh through LoadAndReport, so skipped definition files are reported on every run
 * before anything is printed. The list takes its per-chip counts from DefinitionOrEmpty, and chip
 * looks its name up among the listed entries before turning the definition into text or JSON.
 * Registering only binds the options; the work runs later through CliContext::OnCommand, once the
 * whole command line is parsed.
 */
#include "cli/CatalogueCommands.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iomanip>
#include <memory>
#include <ostream>
#include <string>

#include "catalogue/CatalogueLoader.h"
#include "cli/TextFormat.h"
#include "cli/WorkbenchSession.h"
#include "platform/text/GbkText.h"

namespace tovrin::cli {
namespace {

using catalogue::CatalogueLoad;
using catalogue::ChipDefinition;
using catalogue::ChipListEntry;
using catalogue::OptionItemKind;
using nlohmann::ordered_json;

// The loader lists what it skipped; users of the list must learn why a file is missing.
CatalogueLoad LoadAndReport(CliContext& context) {
    CatalogueLoad load = catalogue::LoadCatalogue(context.paths);
    ReportSkippedDefinitions(context, load);
    return load;
}

// Select and any value outside the enumeration both leave the switch and reach the final return,
// so every kind gets a name.
const char* KindName(OptionItemKind kind) {
    switch (kind) {
        case OptionItemKind::Fixed:
            return "fixed";
        case OptionItemKind::Reverse:
            return "reverse";
        case OptionItemKind::Select:
            break;
    }
    return "select";
}

// With --json the whole list is printed even when it is empty, and "selected" stays null when the
// load chose no initial chip; the text form prints a notice for an empty catalogue instead.
void ListChips(CliContext& context, bool json) {
    CatalogueLoad load = LoadAndReport(context);
    const auto& entries = load.catalogue.Entries();
    if (json) {
        ordered_json chips = ordered_json::array();
        for (const ChipListEntry& entry : entries) {
            // DefinitionOrEmpty keeps one unreadable definition from stopping the list; that
            // chip's counts then come from an empty definition.
            ChipDefinition definition = load.catalogue.DefinitionOrEmpty(entry.name);
            chips.push_back({{"name", text::FileNameToUtf8(entry.name)},
                             {"imageByteCount", entry.imageByteCount},
                             {"bitWidth", entry.bitWidth},
                             {"optionWordCount", definition.optionWordCount},
                             {"visibleItemCount", definition.visibleItemCount}});
        }
        ordered_json result = {{"chips", chips}, {"selected", nullptr}};
        if (load.initialSelection) result["selected"] = *load.initialSelection;
        context.out << result.dump(2) << "\n";
        return;
    }
    if (entries.empty()) {
        context.out << "No chip definitions in " << DeviceFoldersText(context.paths) << "\n";
        return;
    }
    context.out << "  #  name     imageByteCount  bitWidth  optionWordCount  visibleItemCount\n";
    for (std::size_t position = 0; position < entries.size(); ++position) {
        const ChipListEntry& entry = entries[position];
        ChipDefinition definition = load.catalogue.DefinitionOrEmpty(entry.name);
        char line[160];
        // The mark is '*' only on the initial selection's row; an empty optional compares unequal
        // to every position, so no row is marked then. Position 3, not selected, gives "  3  ".
        std::snprintf(line, sizeof line, "%c%2zu  ", load.initialSelection == position ? '*' : ' ', position);
        context.out << line << PadRight(Escaped(text::FileNameToUtf8(entry.name)), 7);
        // The field widths line the numbers up under the header row printed above the loop.
        std::snprintf(line, sizeof line, "  %14u  %8d  %15u  %16u\n", entry.imageByteCount, entry.bitWidth,
                      definition.optionWordCount, definition.visibleItemCount);
        context.out << line;
    }
    // The footer names the selected entry by its position in entries.
    context.out << "selected: " << *load.initialSelection << " ("
                << Escaped(text::FileNameToUtf8(entries[*load.initialSelection].name)) << ")\n";
}

// Holds the same content as PrintDefinition; names are converted from GBK to UTF-8 because JSON
// text must be UTF-8, and header section bytes become strings of hexadecimal digits.
ordered_json DefinitionJson(const ChipListEntry& entry, const ChipDefinition& definition) {
    ordered_json sections = ordered_json::array();
    for (const auto& section : definition.headerSections)
        sections.push_back({{"offset", section.offset}, {"bytes", HexDigits(section.bytes)}});
    ordered_json words = ordered_json::array();
    for (const auto& word : definition.optionWords) {
        ordered_json items = ordered_json::array();
        for (const auto& item : word.items) {
            ordered_json values = ordered_json::array();
            for (const auto& value : item.values)
                values.push_back({{"name", text::GbkToUtf8(value.name)}, {"value", value.value}});
            items.push_back({{"name", text::GbkToUtf8(item.name)},
                             {"itemType", item.itemType},
                             {"kind", KindName(item.Kind())},
                             {"bitStart", item.bitStart},
                             {"bitEnd", item.bitEnd},
                             {"revAddr", item.revAddr},
                             {"revBit", item.revBit},
                             {"values", values}});
        }
        words.push_back({{"headerOffset", word.headerOffset},
                         {"initialValue", word.initialValue},
                         {"declaredItemCount", word.declaredItemCount},
                         {"items", items}});
    }
    return {{"name", text::FileNameToUtf8(entry.name)},
            {"imageByteCount", entry.imageByteCount},
            {"bitWidth", entry.bitWidth},
            {"visibleItemCount", definition.visibleItemCount},
            {"optionWordCount", definition.optionWordCount},
            {"sections", sections},
            {"optionWords", words}};
}

// Prints the chip line, each header section, then each option word with its items and their named
// values, indented by level.
void PrintDefinition(std::ostream& out, const ChipListEntry& entry, const ChipDefinition& definition) {
    out << Escaped(text::FileNameToUtf8(entry.name)) << "\n"
        << "  imageByteCount " << entry.imageByteCount << ", bitWidth " << entry.bitWidth
        << ", optionWordCount " << definition.optionWordCount << ", visibleItemCount "
        << definition.visibleItemCount << "\n";
    for (const auto& section : definition.headerSections) {
        out << "  header section at " << std::setw(2) << section.offset << ": "
            << (section.bytes.empty() ? "(empty)" : HexBytesSpaced(section.bytes)) << "\n";
    }
    for (std::size_t w = 0; w < definition.optionWords.size(); ++w) {
        const auto& word = definition.optionWords[w];
        // unsigned{...} makes the byte-sized fields print as numbers rather than as characters.
        out << "  option word " << w << ": header byte " << word.headerOffset << ", initial value 0x"
            << Hex(word.initialValue, 4) << ", " << unsigned{word.declaredItemCount} << " items\n";
        for (std::size_t i = 0; i < word.items.size(); ++i) {
            const auto& item = word.items[i];
            out << "    item " << i << " \"" << EscapedGbk(item.name) << "\" " << KindName(item.Kind())
                << ", bits " << unsigned{item.bitStart} << "-" << unsigned{item.bitEnd} << ", item type "
                << unsigned{item.itemType};
            // Only reverse items use revAddr and revBit, so the text shows them just for that
            // kind, while the JSON carries them for every item.
            if (item.Kind() == OptionItemKind::Reverse)
                out << ", mirrors bit " << unsigned{item.revBit} << " of the word at "
                    << unsigned{item.revAddr};
            out << "\n";
            for (const auto& value : item.values)
                out << "      " << value.value << " = " << EscapedGbk(value.name) << "\n";
        }
    }
}

// Matching is exact and case-sensitive; the loop does not stop at a hit, so with two entries of
// the same name the later one is shown.
void ShowChip(CliContext& context, const std::string& name, bool json) {
    CatalogueLoad load = LoadAndReport(context);
    const ChipListEntry* found = nullptr;
    for (const auto& entry : load.catalogue.Entries())
        if (entry.name == name) found = &entry;
    if (found == nullptr) {
        // An unknown name is a usage error, and nothing is written to standard output.
        context.Fail(kExitUsage, UnknownChipMessage(context, name));
        return;
    }
    ChipDefinition definition = load.catalogue.DefinitionOrEmpty(found->name);
    if (json)
        context.out << DefinitionJson(*found, definition).dump(2) << "\n";
    else
        PrintDefinition(context.out, *found, definition);
}

}  // namespace

void AddCatalogueCommands(CLI::App& app, CliContext& context) {
    // The flag lives in a shared_ptr because CLI11 writes into it during parsing, after this
    // function has returned, and the action reads it later still.
    auto chipsJson = std::make_shared<bool>(false);
    CLI::App* chips = app.add_subcommand("chips", "List the chip definitions and the initial selection");
    chips->add_flag("--json", *chipsJson, "Print JSON");
    context.OnCommand(chips, [&context, chipsJson] { ListChips(context, *chipsJson); });

    struct ChipOptions {
        std::string name;
        bool json = false;
    };
    // Same reason: both options must outlive this function for the parse and the action.
    auto chipOptions = std::make_shared<ChipOptions>();
    CLI::App* chip = app.add_subcommand("chip", "Show one chip definition whole");
    chip->add_option("NAME", chipOptions->name, "Chip name as listed (case-sensitive)")->required();
    chip->add_flag("--json", chipOptions->json, "Print JSON");
    context.OnCommand(chip,
                      [&context, chipOptions] { ShowChip(context, chipOptions->name, chipOptions->json); });

    AddDeviceFileCommands(app, context);
}

}  // namespace tovrin::cli
