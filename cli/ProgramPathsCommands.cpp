/*
 * Implements `paths`, which lists every folder and file the program reads or writes with its
 * access, current state and purpose. It also implements `select NAME`, which records the chip
 * chosen at the next start, and it registers the doctor command. `paths` joins three sources: the
 * program paths' own uses, the production store as the download commands would choose it now
 * followed by the station journal in the state folder, and the catalogue's definition files hidden
 * by a user file of the same chip name. Every path is described by its current state on disk.
 */
#include "cli/ProgramPathsCommands.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "catalogue/CatalogueLoader.h"
#include "cli/AccessDoctorCommand.h"
#include "cli/WorkbenchSession.h"
#include "image/Workbench.h"
#include "platform/text/GbkText.h"
#include "production/journal/StationJournal.h"
#include "production/store/StoreChoice.h"

namespace tovrin::cli {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

// The error code is ignored. A path whose status cannot be read has no known type and so reports
// as "missing", the same as an absent one.
std::string_view State(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) return "missing";
    return fs::is_directory(status) ? "folder" : "file";
}

// The production store as the download commands would choose it now.
struct StoreUse {
    std::string shown;
    std::string state;
    std::string why;
};
// An unusable store choice still yields an entry: "-" as its location, "unusable" as its state and
// the chooser's message as the reason.
std::optional<StoreUse> ChosenStore(const CliContext& context) {
    namespace store = production::store;
    // No option is passed, so the choice is the one that commands run without --store would make
    // from the environment variable or the default in the state folder.
    auto choice = store::ChooseStore(std::nullopt, context.paths.StateFolder());
    if (!choice) return StoreUse{"-", "unusable", choice.error().message};
    // A SQLite store is a file, shown by its target path with its state on disk. Any other engine
    // is shown by its display form with the state "server".
    const bool file = choice->location.engine == store::StoreLocation::Engine::Sqlite;
    std::string why = "the production store: serial blocks and records (";
    why += choice->isDefault ? "the default, used with --serial-block when no store is named"
                             : std::string("named by ") + store::kStoreVariable;
    why += ")";
    return StoreUse{file ? choice->location.target : choice->location.display,
                    file ? std::string(State(choice->location.target)) : std::string("server"), why};
}

// The production store, then the station journal beside it.
std::vector<StoreUse> StoreUses(const CliContext& context) {
    std::vector<StoreUse> uses;
    if (auto store = ChosenStore(context)) uses.push_back(std::move(*store));
    // The journal is always listed, whatever happened to the store choice, at its fixed file name
    // in the state folder.
    const fs::path journal = context.paths.StateFolder() / production::journal::kJournalFileName;
    uses.push_back({journal.string(), std::string(State(journal)),
                    "the station journal: each record until the production store has it"});
    return uses;
}

void PrintPaths(CliContext& context, bool json) {
    // The catalogue is loaded here only for its list of hidden files.
    const catalogue::CatalogueLoad load = catalogue::LoadCatalogue(context.paths);
    const auto uses = context.paths.Uses();
    const auto stores = StoreUses(context);
    if (json) {
        ordered_json entries = ordered_json::array();
        for (const ProgramPathUse& use : uses)
            entries.push_back({{"path", use.path.string()},
                               {"access", use.written ? "write" : "read"},
                               {"state", State(use.path)},
                               {"why", use.what}});
        for (const StoreUse& store : stores)
            entries.push_back(
                {{"path", store.shown}, {"access", "write"}, {"state", store.state}, {"why", store.why}});
        ordered_json hidden = ordered_json::array();
        for (const fs::path& path : load.hidden) hidden.push_back(text::FileNameToUtf8(path.string()));
        // JSON gives every store entry the access "write". The hidden files form their own array
        // and carry no state or reason.
        context.out << ordered_json{{"layout", LayoutName(context.paths.Layout())},
                                    {"paths", entries},
                                    {"hidden", hidden}}
                           .dump(2)
                    << "\n";
        return;
    }
    context.out << "layout: " << LayoutName(context.paths.Layout()) << "\n";
    for (const ProgramPathUse& use : uses)
        context.out << (use.written ? "write " : "read  ") << use.path.string() << " (" << State(use.path)
                    << ")\n      " << use.what << "\n";
    for (const StoreUse& store : stores)
        context.out << "write " << store.shown << " (" << store.state << ")\n      " << store.why << "\n";
    // Hidden file names are converted to UTF-8 for display, as in the JSON branch.
    for (const fs::path& path : load.hidden)
        context.out << "hidden " << text::FileNameToUtf8(path.string())
                    << "\n      by your file of the same chip name\n";
}

// The chip change goes through the session first, so a name the chip list refuses is never
// recorded. What gets written is the workbench's selected name.
void SelectChip(CliContext& context, const std::string& name) {
    WorkbenchSession session(context);
    if (!session.ChangeChip(name)) return;
    const Status written =
        image::WriteLastSelectedChip(context.paths, session.workbench().SelectedChipName());
    // A failed write exits with the failed status and prints nothing else.
    if (!written) {
        context.Fail(kExitFailed, "cannot remember the chip: " + written.error().message);
        return;
    }
    context.out << "selected at the next start: " << name << " ("
                << context.paths.LastSelectionFile().string() << ")\n";
}

}  // namespace

void AddProgramPathsCommands(CLI::App& app, CliContext& context) {
    // The flag lives in shared storage so the registered callback can read it after parsing.
    auto pathsJson = std::make_shared<bool>(false);
    CLI::App* paths = app.add_subcommand("paths", "List every folder and file read or written, and why");
    paths->add_flag("--json", *pathsJson, "Print JSON");
    context.OnCommand(paths, [&context, pathsJson] { PrintPaths(context, *pathsJson); });

    auto chipName = std::make_shared<std::string>();
    CLI::App* select = app.add_subcommand(
        "select", "Record the chip the next start selects, as a change in the chip list does");
    select->add_option("NAME", *chipName, "Chip name as `chips` lists it")->required();
    context.OnCommand(select, [&context, chipName] { SelectChip(context, *chipName); });

    AddAccessDoctorCommand(app, context);
}

}  // namespace tovrin::cli
