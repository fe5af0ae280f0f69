/*
 * Implements two subcommands: `options` prints the configuration-word rows for the selected chip,
 * and `device check` reports what the loader would take silently or refuse in definition files.
 * `options` works through a WorkbenchSession. It can change the chip and load a source first, then
 * builds a fresh header and lays out the dialog from the chip's catalogue definition and the
 * workbench's option bytes. It prints each row as text or JSON. `device check` reads each file,
 * deciphers it when needed and checks it under a chip name taken from the file name. It reports
 * every file and sets a failing exit status if any finding is an error.
 */
#include "cli/OptionCommands.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/DefinitionCheck.h"
#include "catalogue/EncipheredText.h"
#include "catalogue/OptionRows.h"
#include "cli/TextFormat.h"
#include "cli/WorkbenchSession.h"
#include "platform/system/FileIo.h"
#include "platform/text/GbkText.h"

namespace tovrin::cli {
namespace {

using catalogue::DefinitionFinding;
using catalogue::FindingSeverity;
using nlohmann::ordered_json;

// Parsed options for `options`. An empty chip or source means the session's current choice is
// kept.
struct OptionsOptions {
    std::string chip;
    std::string source;
    bool json = false;
};

void ShowOptions(CliContext& context, const OptionsOptions& options) {
    WorkbenchSession session(context);
    // On a failed chip change or source load this function returns without printing anything
    // itself.
    if (!options.chip.empty() && !session.ChangeChip(options.chip)) return;
    if (!options.source.empty() && !session.SelectSource(options.source)) return;
    image::Workbench& workbench = session.workbench();
    // The dialog opens on a freshly built header.
    workbench.BuildHeader();
    // The chip name is read after any change above, so the definition and the layout describe the
    // chip now selected.
    const catalogue::ChipDefinition definition =
        workbench.Catalogue().DefinitionOrEmpty(workbench.SelectedChipName());
    const catalogue::OptionDialogLayout layout =
        catalogue::BuildOptionDialog(definition, workbench.SelectedChipName(), workbench.OptionByteBuffer());
    const std::vector<std::string> names = catalogue::QualifiedRowNames(layout);
    const std::size_t words = catalogue::ComposedWordCount(definition);
    const std::vector<uint8_t>& buffer = workbench.OptionByteBuffer();
    // The shown bytes are the first `words` bytes of the buffer, clamped to its size. With 4
    // option words and a 2-byte buffer, both bytes are shown and nothing past the end is read.
    const std::vector<uint8_t> current(
        buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(std::min(words, buffer.size())));

    if (options.json) {
        ordered_json rows = ordered_json::array();
        for (std::size_t r = 0; r < layout.rows.size(); ++r) {
            const catalogue::OptionRow& row = layout.rows[r];
            // The row's word and item indices lead back to the definition's item, which supplies
            // the bit range that the JSON reports.
            const catalogue::OptionItem& item = definition.optionWords[row.wordIndex].items[row.itemIndex];
            ordered_json choices = ordered_json::array();
            for (std::size_t v = 0; v < row.choices.size(); ++v)
                choices.push_back({{"name", row.choices[v]}, {"value", row.choiceValues[v]}});
            // A negative selection means the row has no chosen value: "value" becomes JSON null
            // while "selection" keeps the negative number.
            rows.push_back(
                {{"item", names[r]},
                 {"label", row.label},
                 {"word", row.wordIndex},
                 {"bitStart", item.bitStart},
                 {"bitEnd", item.bitEnd},
                 {"value", row.selection < 0
                               ? ordered_json()
                               : ordered_json(row.choices[static_cast<std::size_t>(row.selection)])},
                 {"selection", row.selection},
                 {"choices", choices}});
        }
        // A single JSON document holds the caption, the word count, the current bytes as hex
        // digits and all the rows.
        context.out << ordered_json{{"chip", layout.caption},
                                    {"optionWordCount", words},
                                    {"optionBytes", HexDigits(current)},
                                    {"rows", rows}}
                           .dump(2)
                    << "\n";
        return;
    }
    // Text output starts with one summary line, then gives each row two lines: its current value,
    // and its choices when it has any.
    context.out << Escaped(layout.caption) << ": " << words << " option word(s), current bytes "
                << (current.empty() ? "(none)" : HexBytesSpaced(current)) << "\n";
    if (layout.rows.empty()) context.out << "no configuration items to set\n";
    for (std::size_t r = 0; r < layout.rows.size(); ++r) {
        const catalogue::OptionRow& row = layout.rows[r];
        // Row names come from QualifiedRowNames in the same order as layout.rows, so index r pairs
        // each name with its row.
        context.out << Escaped(names[r]) << " = "
                    << (row.selection < 0 ? "(no values)"
                                          : Escaped(row.choices[static_cast<std::size_t>(row.selection)]))
                    << "\n";
        std::string choices;
        // Choices are joined with " | " and no leading separator: three choices A, B, C give "A |
        // B | C".
        for (const std::string& choice : row.choices)
            choices += (choices.empty() ? "" : " | ") + Escaped(choice);
        if (!choices.empty()) context.out << "    choices: " << choices << "\n";
    }
}

// Only Error prints as "error". Every other severity prints as "warning".
const char* SeverityName(FindingSeverity severity) {
    return severity == FindingSeverity::Error ? "error" : "warning";
}

// Strips a trailing ".dev" from the file name, in any letter case: "/defs/ABC.DEV" gives "ABC".
// The name must be longer than the extension, so a file named just ".dev" keeps its whole name.
std::string ChipNameOf(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    constexpr std::string_view kExtension = ".dev";
    if (name.size() > kExtension.size()) {
        std::string extension = name.substr(name.size() - kExtension.size());
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (extension == kExtension) name.resize(name.size() - kExtension.size());
    }
    return name;
}

std::vector<DefinitionFinding> CheckFile(const std::string& path) {
    // The read is capped at kMaxDefinitionFileBytes. A read failure becomes one error finding with
    // an empty section and key, so text output prints it without the bracketed location.
    auto bytes = ReadFileBytes(path, limits::kMaxDefinitionFileBytes);
    if (!bytes) return {{FindingSeverity::Error, "", "", "the file " + bytes.error().message}};
    // Plain and enciphered files both become plaintext here before parsing, as the command's help
    // promises.
    const std::string plaintext = catalogue::DefinitionPlaintext(*bytes);
    return catalogue::CheckDefinition(profile::Profile::FromText(plaintext), ChipNameOf(path));
}

void CheckFiles(CliContext& context, const std::vector<std::string>& paths, bool json) {
    bool failed = false;
    ordered_json files = ordered_json::array();
    for (const std::string& path : paths) {
        const std::vector<DefinitionFinding> findings = CheckFile(path);
        // Once any file has an error the flag stays set, and the remaining files are still checked
        // and reported.
        failed = failed || catalogue::HasErrors(findings);
        if (json) {
            ordered_json list = ordered_json::array();
            for (const DefinitionFinding& f : findings)
                list.push_back({{"severity", SeverityName(f.severity)},
                                {"section", text::GbkToUtf8(f.section)},
                                {"key", text::GbkToUtf8(f.key)},
                                {"message", f.message}});
            files.push_back({{"file", path}, {"findings", list}});
            continue;
        }
        if (findings.empty()) context.out << path << ": no findings\n";
        for (const DefinitionFinding& f : findings) {
            context.out << path << ": " << SeverityName(f.severity);
            if (!f.section.empty())
                context.out << ": [" << EscapedGbk(f.section) << "] " << EscapedGbk(f.key);
            context.out << ": " << f.message << "\n";
        }
    }
    // JSON is printed once, after every file, as a single document with one entry per file in
    // argument order.
    if (json) context.out << ordered_json{{"files", files}}.dump(2) << "\n";
    if (failed) context.exitCode = kExitFailed;
}

}  // namespace

void AddOptionCommands(CLI::App& app, CliContext& context) {
    // The struct is shared with the callback, so the fields that CLI11 fills during parsing still
    // exist when the command runs after this function returns.
    auto options = std::make_shared<OptionsOptions>();
    CLI::App* command = app.add_subcommand(
        "options",
        "Show the configuration-word rows as the 配置字 dialog would: item, current value, choices");
    command->add_option("--chip", options->chip, "Change to this chip first, as the chip list would");
    command->add_option("--source", options->source, "Load this Intel HEX or QVB project file first");
    command->add_flag("--json", options->json, "Print JSON");
    context.OnCommand(command, [&context, options] { ShowOptions(context, *options); });

    struct CheckOptions {
        std::vector<std::string> files;
        bool json = false;
    };
    auto check = std::make_shared<CheckOptions>();
    // Adds `check` under the existing `device` subcommand. That subcommand must already be
    // registered on the app when this runs.
    CLI::App* device = app.get_subcommand("device");
    CLI::App* checkCommand = device->add_subcommand(
        "check", "Report what the loader takes silently or refuses in definition files, by section and key");
    // At least one file is required.
    checkCommand->add_option("FILE", check->files, "Definition files, plain or enciphered")->required();
    checkCommand->add_flag("--json", check->json, "Print JSON");
    context.OnCommand(checkCommand, [&context, check] { CheckFiles(context, check->files, check->json); });
}

}  // namespace tovrin::cli
