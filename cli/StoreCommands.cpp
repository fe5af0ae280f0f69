/*
 * Implements the production-store commands: `serials` with close, check and import; `trace`;
 * `history`; and `store` with export, sync and migrate. It also holds the helpers other commands
 * use to name and open a store and the station journal. Every command opens its store through
 * OpenChosenStore with read-only or read-write access. On failure that helper has already set the
 * exit status and message, so callers simply return. Long listings and exports build text in a
 * page buffer and write it out once it passes 64 KiB. Each flush checks whether the output stream
 * still accepts text, and the store's iteration stops when it does not.
 */
#include "cli/StoreCommands.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cli/TextFormat.h"
#include "platform/system/FileIo.h"
#include "platform/text/HexText.h"
#include "production/journal/Delivery.h"
#include "production/store/QueryTime.h"
#include "production/store/StationName.h"
#include "production/store/StoreJson.h"

namespace tovrin::cli {
namespace {

namespace fs = std::filesystem;
namespace store = production::store;
using nlohmann::ordered_json;

// Page size at which buffered listing text is written out. Smaller pages mean more writes.
constexpr std::size_t kExportChunkBytes = 64 * 1024;

// Stored texts need not be UTF-8: bad bytes become U+FFFD, never a lost answer.
std::string PrettyJson(const ordered_json& value) {
    // Two-space indent, non-ASCII kept as it is, and invalid UTF-8 replaced rather than throwing.
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string HexOrDash(const std::optional<uint32_t>& value) {
    return value ? Hex(*value, 8) : "-";
}

// Eleven column headings. "time" is last and never padded, and the optional used count and reason
// follow it.
const std::vector<std::string> kBlockHeadings = {"id",    "series",  "start",  "last",     "count", "step",
                                                 "state", "station", "burner", "burnerId", "time"};
// These indices must match the headings above: series 1, state 6, station 7, burner 8.
constexpr std::size_t kSeriesColumn = 1, kStateColumn = 6, kStationColumn = 7, kBurnerColumn = 8;

// A block's line, its entries written straight into the page: a listing of
// a million blocks makes no row of strings for each.
void AppendBlockLine(std::string& page, const TableLayout& layout, const production::SerialBlock& b) {
    // 24 characters hold any 64-bit integer in decimal. The views `number` returns share this
    // buffer, so each must be used before the next call, as AppendPadded does at once.
    char digits[24];
    const auto number = [&digits](auto value) {
        return std::string_view(
            digits,
            static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits));
    };
    layout.AppendPadded(page, 0, number(b.id));
    layout.AppendPadded(page, 1, Escaped(b.series));
    layout.AppendPadded(page, 2, Hex(b.start, 8));
    layout.AppendPadded(page, 3, Hex(b.Last(), 8));
    layout.AppendPadded(page, 4, number(b.count));
    layout.AppendPadded(page, 5, Hex(b.step, 8));
    layout.AppendPadded(page, 6, b.state);
    layout.AppendPadded(page, 7, Escaped(b.station));
    layout.AppendPadded(page, 8, Escaped(b.burner));
    layout.AppendPadded(page, 9, HexOrDash(b.burnerId));
    // The time goes in unpadded because trailing text follows it only for a used count or a
    // reason.
    page += b.time;
    if (b.used) page.append("  used ").append(number(*b.used));
    if (!b.reason.empty()) page.append("  ").append(Escaped(b.reason));
    page += '\n';
}

// A reader that stopped early (`| head`) ends a long listing at once.
bool StillRead(CliContext& context) {
    // A failed write, for example to a closed pipe, leaves the stream not good. Callers take that
    // as the reader having gone.
    return context.out.good();
}

// Written a page at a time rather than a line at a time; false once the
// reader is gone.
bool WrittenByPage(CliContext& context, std::string& page) {
    // Below 64 KiB the page keeps growing and the callback reports true. At 64 KiB or more the
    // whole page is written, the buffer cleared, and the stream state returned, so a gone reader
    // stops the iteration.
    if (page.size() < kExportChunkBytes) return true;
    context.out << page;
    page.clear();
    return StillRead(context);
}

// Printed as read, so a million blocks never sit in memory nor are read
// twice: the columns are as wide as the store's longest entries. An entry
// wider than that (an escaped control character) still ends in two blanks.
Status PrintBlocks(CliContext& context, store::ProductionStore& opened,
                   const std::optional<std::string>& series) {
    // The store's extent is read first so every column width is known before the first line is
    // printed, without holding the blocks in memory.
    auto extent = opened.BlockExtentOf(series);
    if (!extent) return extent.error();
    TableLayout layout(kBlockHeadings);
    // Negative lengths from the store count as zero width.
    const auto characters = [](int64_t n) { return static_cast<std::size_t>(std::max<int64_t>(n, 0)); };
    const std::string hex(8, '0');  // start, last, step; an identity is no wider than its heading
    // Each column is measured with its widest value: the last id's digits, the largest count's
    // digits, and 8 hex digits for start, last and step.
    layout.Measure({std::to_string(extent->lastId), "", hex, hex, std::to_string(extent->maxCount), hex});
    layout.Widen(kSeriesColumn, characters(extent->seriesLength));
    layout.Widen(kStateColumn, characters(extent->stateLength));
    layout.Widen(kStationColumn, characters(extent->stationLength));
    layout.Widen(kBurnerColumn, characters(extent->burnerLength));
    std::string page = layout.Line(kBlockHeadings);
    // Blocks drawn meanwhile were not measured: they wait for the next listing.
    Status listed = opened.ForEachBlock(series, [&](const production::SerialBlock& b) {
        // Blocks with an id above the measured last id were added after measuring. Returning false
        // ends the listing there.
        if (b.id > extent->lastId) return false;
        AppendBlockLine(page, layout, b);
        return WrittenByPage(context, page);
    });
    // Whatever remains in the page is written even when listing failed, so the lines already
    // formed still reach the reader.
    context.out << page;
    return listed;
}

// JSON is streamed the same way, one array element per block, through a writer with a two-space
// indent.
Status PrintBlocksJson(CliContext& context, store::ProductionStore& opened,
                       const std::optional<std::string>& series) {
    std::string text;
    store::JsonWriter json(text, 2);
    json.BeginArray();
    Status listed = opened.ForEachBlock(series, [&](const production::SerialBlock& b) {
        store::WriteBlockJson(json, b);
        return WrittenByPage(context, text);
    });
    // Pending text is flushed before the status is checked. On failure the array is left unclosed
    // and the error is returned.
    context.out << text;
    text.clear();
    if (!listed) return listed;
    // The buffer was cleared above, so only the closing bracket is written here.
    json.EndArray();
    context.out << text << "\n";
    return Status::Ok();
}

// The outcome shows "UNKNOWN" when it could not be told, ahead of ok or FAILED. The chip name is
// GBK, while the other texts are escaped as stored.
std::vector<std::string> OperationRow(const production::OperationRecord& r) {
    return {r.time,
            Escaped(r.station),
            r.operation,
            r.outcomeUnknown ? "UNKNOWN"
            : r.ok           ? "ok"
                             : "FAILED",
            Escaped(r.burner),
            HexOrDash(r.burnerId),
            EscapedGbk(r.chip),
            r.qvbChecksum ? Hex(*r.qvbChecksum, 4) : std::string("-"),
            Escaped(r.message)};
}

void ListSerials(CliContext& context, const std::optional<std::string>& storeOption,
                 const std::optional<std::string>& series, bool json) {
    // Listing only reads, so a SQLite store that does not exist yet fails instead of being
    // created.
    auto opened = OpenChosenStore(context, storeOption, store::ProductionStore::Access::ReadOnly);
    if (!opened) return;
    Status listed = json ? PrintBlocksJson(context, *opened, series) : PrintBlocks(context, *opened, series);
    if (!listed) return context.Fail(kExitFailed, listed.error().message);
}

void CheckSerials(CliContext& context, const std::optional<std::string>& storeOption) {
    auto opened = OpenChosenStore(context, storeOption, store::ProductionStore::Access::ReadOnly);
    if (!opened) return;
    // Overlaps are looked for within each series. Codes repeated across different series are not
    // counted.
    auto overlaps = opened->Overlaps();
    if (!overlaps) return context.Fail(kExitFailed, overlaps.error().message);
    if (overlaps->empty()) {
        auto count = opened->BlockCount();
        if (!count) return context.Fail(kExitFailed, count.error().message);
        // With no overlaps, the success line reports the store's total block count.
        context.out << *count << " blocks in " << opened->Display() << ": no two of one series overlap\n";
        return;
    }
    for (const auto& o : *overlaps)
        context.out << "series " << Escaped(o.series) << ": block " << o.second << " overlaps block "
                    << o.first << "\n";
    // Every overlapping pair is printed before the command fails with the number of pairs.
    context.Fail(kExitFailed,
                 std::to_string(overlaps->size()) + " overlapping blocks in " + opened->Display());
}

void CloseSerialBlock(CliContext& context, const std::optional<std::string>& storeOption, int64_t id,
                      uint32_t used, const std::string& reason) {
    // Closing writes to the store and so needs read-write access, which may create a default store
    // on first use.
    auto opened = OpenChosenStore(context, storeOption, store::ProductionStore::Access::ReadWrite);
    if (!opened) return;
    if (Status closed = opened->CloseBlock(id, used, reason); !closed)
        return context.Fail(kExitFailed, closed.error().message);
    context.out << "block " << id << " closed with " << used << " codes used\n";
}

void ImportLedger(CliContext& context, const std::optional<std::string>& storeOption, const std::string& file,
                  const std::string& series, const std::string& station) {
    // The ledger is read, capped at kMaxLedgerImportBytes, before the store is opened, so an
    // unreadable file fails without touching the store.
    auto bytes = ReadFileBytes(file, store::kMaxLedgerImportBytes);
    if (!bytes) return context.Fail(kExitFailed, CannotReadText(file, bytes.error()));
    const std::string text(bytes->begin(), bytes->end());
    auto opened = OpenChosenStore(context, storeOption, store::ProductionStore::Access::ReadWrite);
    if (!opened) return;
    auto imported = opened->ImportLedger(text, series, station);
    if (!imported) return context.Fail(kExitFailed, file + ": " + imported.error().message);
    context.out << *imported << " blocks imported into series " << series << " of " << opened->Display()
                << "\n";
}

// Declared ahead so TraceCode, which prints each trace, can come first.
void PrintTrace(CliContext& context, uint32_t code, const store::Trace& t);

void TraceCode(CliContext& context, const std::optional<std::string>& storeOption,
               const std::string& codeText, const std::optional<std::string>& series, bool json) {
    // The code must be 1 to 8 hexadecimal digits. Anything else is a usage error before the store
    // is opened.
    const auto code = text::ParseHexCode(codeText);
    if (!code)
        return context.Fail(kExitUsage,
                            "trace: \"" + Escaped(codeText) + "\" is not 1 to 8 hexadecimal digits");
    auto opened = OpenChosenStore(context, storeOption, store::ProductionStore::Access::ReadOnly);
    if (!opened) return;
    auto traces = opened->TraceCode(*code, series);
    if (!traces) return context.Fail(kExitFailed, traces.error().message);
    // Finding no block is a failure. The message names the code and, when given, the escaped
    // series.
    if (traces->empty())
        return context.Fail(kExitFailed, store::NoBlockHoldsMessage(
                                             *code, series ? std::optional(Escaped(*series)) : std::nullopt));
    if (json) {
        context.out << PrettyJson(store::TracesJson(*code, *traces)) << "\n";
        return;
    }
    // With more than one block, a header line says how many, and the traces follow separated by
    // blank lines.
    if (traces->size() > 1)
        context.out << traces->size() << " blocks hold code " << Hex(*code, 8)
                    << " (one for each series that issued it; --series SERIES shows one)\n";
    for (std::size_t i = 0; i < traces->size(); ++i) {
        if (i > 0) context.out << "\n";
        PrintTrace(context, *code, (*traces)[i]);
    }
}

void PrintTrace(CliContext& context, uint32_t code, const store::Trace& t) {
    context.out << "code " << Hex(code, 8) << " is in block " << t.block.id << " of series "
                << Escaped(t.block.series) << " (" << Hex(t.block.start, 8) << " to "
                << Hex(t.block.Last(), 8) << ", step " << Hex(t.block.step, 8) << ", " << t.block.state
                << ")\n";
    // A block with no recorded operation prints who drew it, for which burner and when.
    if (!t.operation) {
        context.out << "no operation is recorded for the block; drawn by " << Escaped(t.block.station)
                    << " for " << Escaped(t.block.burner) << " at " << t.block.time << "\n";
        return;
    }
    const auto& r = *t.operation;
    context.out << "station  " << Escaped(r.station) << "\n"
                << "burner   " << Escaped(r.burner) << " (identity " << HexOrDash(r.burnerId) << ")\n"
                << "time     " << r.time << "\n"
                << "source   " << Escaped(r.source.value_or("-")) << "  sha256 "
                << r.sourceSha256.value_or("-") << "\n"
                << "image    qvb " << (r.qvbChecksum ? Hex(*r.qvbChecksum, 4) : "-") << "  rom "
                << (r.romChecksum ? Hex(*r.romChecksum, 4) : "-") << "\n"
                << "outcome  " << production::OutcomeOf(r) << ": " << Escaped(r.message) << "\n";
    // The job line appears only for operations that ran under a job.
    if (r.job)
        context.out << "job      " << Escaped(r.job->name) << "  work order " << Escaped(r.job->workOrder)
                    << "  sha256 " << r.job->sha256 << "\n";
}

void ShowHistory(CliContext& context, const std::optional<std::string>& storeOption,
                 store::OperationFilter query, bool json) {
    // --since is turned into a stored time against the local clock, so "24h" means 24 hours before
    // now here. A bad value is a usage error before the store is opened.
    if (query.since) {
        const zone::TimeZone local = zone::TimeZone::Local();
        auto since = store::ParseSinceTime(*query.since, store::ClockNow(local));
        if (!since) return context.Fail(kExitUsage, "--since: " + since.error().message);
        query.since = std::move(*since);
    }
    auto opened = OpenChosenStore(context, storeOption, store::ProductionStore::Access::ReadOnly);
    if (!opened) return;
    auto operations = opened->Operations(query);
    if (!operations) return context.Fail(kExitFailed, operations.error().message);
    // Yields are asked for with the since time alone. The station filter is applied when printing,
    // and the job filter and limit do not change the yields.
    auto yields = opened->Yields(query.since);
    if (!yields) return context.Fail(kExitFailed, yields.error().message);
    if (json) {
        ordered_json ops = ordered_json::array(), stations = ordered_json::array();
        for (const auto& op : *operations) ops.push_back(store::OperationJson(op));
        for (const auto& y : *yields)
            if (!query.station || y.station == *query.station)
                stations.push_back({{"station", y.station}, {"ok", y.ok}, {"failed", y.failed}});
        context.out << PrettyJson(ordered_json{{"stations", stations}, {"operations", ops}}) << "\n";
        return;
    }
    std::vector<std::vector<std::string>> stations;
    for (const auto& y : *yields) {
        if (query.station && y.station != *query.station) continue;
        char yield[16];
        // One decimal place: 49 ok and 1 failed give "98.0%".
        std::snprintf(yield, sizeof yield, "%.1f%%",
                      100.0 * static_cast<double>(y.ok) / static_cast<double>(y.ok + y.failed));
        stations.push_back({Escaped(y.station), std::to_string(y.ok), std::to_string(y.failed), yield});
    }
    context.out << FormatTable({"station", "ok", "failed", "yield"}, stations) << "\n";
    std::vector<std::vector<std::string>> rows;
    for (const auto& op : *operations) rows.push_back(OperationRow(op));
    // The operation rows are printed without headings, below the station table.
    context.out << FormatTable({}, rows);
}

store::OperationFilter HistoryFilter(const std::optional<std::string>& since,
                                     const std::optional<std::string>& station,
                                     const std::optional<std::string>& job, std::size_t limit) {
    store::OperationFilter filter;
    filter.since = since;
    filter.station = station;
    filter.job = job;
    filter.limit = limit;
    return filter;
}

// Writes every operation as one compact JSON line, in the order ForEachOperation gives. The page
// buffer flushes every 64 KiB and stops early once the reader is gone.
void ExportStore(CliContext& context, const std::optional<std::string>& storeOption) {
    auto opened = OpenChosenStore(context, storeOption, store::ProductionStore::Access::ReadOnly);
    if (!opened) return;
    std::string line;
    Status exported = opened->ForEachOperation([&](const production::OperationRecord& op) {
        store::JsonWriter json(line);
        store::WriteOperationJson(json, op);
        line += '\n';
        return WrittenByPage(context, line);
    });
    context.out << line;
    // Text already buffered is written before any failure is reported.
    if (!exported) context.Fail(kExitFailed, exported.error().message);
}

// The store is only opened read-write here. The function then prints the schema version this build
// uses.
void MigrateStore(CliContext& context, const std::optional<std::string>& storeOption) {
    auto opened = OpenChosenStore(context, storeOption, store::ProductionStore::Access::ReadWrite);
    if (!opened) return;
    context.out << opened->Display() << " is at schema version " << store::kSchemaVersion << "\n";
}

}  // namespace

// Adds the same --store option to a command. The value stays empty when the option is not given,
// and the store chooser decides.
void AddStoreOption(CLI::App& command, std::optional<std::string>& store) {
    command.add_option("--store", store,
                       "The production store: an SQLite file (PATH or sqlite:PATH) or a postgresql:// URI "
                       "(default: TOVRIN_STORE, else production.db in the state folder; see `paths`)");
}

// An empty string from the check tells CLI11 the name is accepted. Any other text is the rejection
// message.
CLI::Validator StationNameCheck() {
    return CLI::Validator(
        [](std::string& name) {
            Status named = store::CheckStationName(name);
            return named ? std::string() : named.error().message;
        },
        "NAME");
}

// True when --store was given or the store environment variable is set and non-empty.
bool StoreNamed(const std::optional<std::string>& option) {
    const char* named = std::getenv(store::kStoreVariable);
    return option || (named && *named);
}

// Chooses, checks and opens a store. Every failure calls context.Fail with failureNote appended
// and returns nullopt. A bad choice exits with the usage status, and a missing read-only store or
// a failed open with the failed status.
std::optional<store::ProductionStore> OpenChosenStore(CliContext& context,
                                                      const std::optional<std::string>& option,
                                                      store::ProductionStore::Access access,
                                                      std::string_view failureNote) {
    auto choice = store::ChooseStore(option, context.paths.StateFolder());
    if (!choice) {
        context.Fail(kExitUsage, choice.error().message + std::string(failureNote));
        return std::nullopt;
    }
    const store::StoreLocation& location = choice->location;
    if (location.engine == store::StoreLocation::Engine::Sqlite) {
        std::error_code error;
        const bool exists = fs::exists(location.target, error);
        // Readers never create a SQLite file: a missing store fails with the "no store yet"
        // message.
        if (!exists && access == store::ProductionStore::Access::ReadOnly) {
            context.Fail(kExitFailed, store::NoStoreYetMessage(location.display));
            return std::nullopt;
        }
        // Only the default store gets its folder created and a first-use notice on the error
        // stream. A named path is left to Open as it is. Any folder-creation error is ignored here
        // and surfaces when opening.
        if (!exists && choice->isDefault) {
            fs::create_directories(fs::path(location.target).parent_path(), error);
            context.err << "tovrin-cli: the production store is " << location.target
                        << " (first use; name another with --store or " << store::kStoreVariable << ")\n";
        }
    }
    auto opened = store::ProductionStore::Open(location, access);
    if (!opened) {
        context.Fail(kExitFailed, opened.error().message + std::string(failureNote));
        return std::nullopt;
    }
    return std::move(*opened);
}

std::optional<production::journal::StationJournal> OpenJournal(CliContext& context,
                                                               std::string_view failureNote) {
    auto journal = production::journal::StationJournal::Open(context.paths.StateFolder() /
                                                             production::journal::kJournalFileName);
    if (!journal) {
        context.Fail(kExitFailed, journal.error().message + std::string(failureNote));
        return std::nullopt;
    }
    return std::move(*journal);
}

namespace {

// The journal is opened before the store, so a journal failure stops before any store is opened.
// Store failures add a note that every record stays in the journal.
void SyncJournal(CliContext& context, const std::optional<std::string>& storeOption) {
    auto journal = OpenJournal(context);
    if (!journal) return;
    auto opened = OpenChosenStore(context, storeOption, store::ProductionStore::Access::ReadWrite,
                                  "; every record stays in the station journal");
    if (!opened) return;
    // The key is derived from the store's display form and identifies which store these deliveries
    // went to.
    const std::string key = production::journal::StoreKey(opened->Display());
    auto delivered = production::journal::DeliverWaiting(*journal, *opened, key);
    if (!delivered) {
        context.Fail(kExitFailed, delivered.error().message + "; every record stays in the station journal");
        return;
    }
    context.out << "delivered " << delivered->delivered << " record(s) to " << opened->Display() << "\n";
    const std::string rest = production::journal::DescribeDelivery(*delivered, journal->Path().string());
    // If any record is refused the command fails, with the delivery description as its message
    // minus its last character. Otherwise the description is printed as it is.
    if (!delivered->refused.empty()) {
        context.Fail(kExitFailed, rest.substr(0, rest.size() - 1));
    } else if (!rest.empty()) {
        context.out << rest;
    }
}

}  // namespace

namespace {

// store export and store sync.
void AddStoreGroup(CLI::App& app, CliContext& context) {
    // A single store option is shared by the three `store` subcommands, and exactly one of them
    // runs.
    auto store = std::make_shared<std::optional<std::string>>();
    CLI::App* storeCommand = app.add_subcommand("store", "The production store as a whole");
    // Exactly one subcommand must be named, so the callback below sees one of export, sync or
    // migrate.
    storeCommand->require_subcommand(1);
    CLI::App* exportCommand =
        storeCommand->add_subcommand("export", "Every record as JSON Lines, oldest first");
    AddStoreOption(*exportCommand, *store);
    CLI::App* syncCommand = storeCommand->add_subcommand(
        "sync", "Deliver the records waiting in this station's journal; name each one the store refuses");
    AddStoreOption(*syncCommand, *store);
    // Readers refuse a store of an older schema; this brings it forward
    // without drawing or recording anything.
    CLI::App* migrateCommand = storeCommand->add_subcommand(
        "migrate", "Bring the store to this version's schema, keeping everything");
    AddStoreOption(*migrateCommand, *store);
    // Sync and migrate are tested first. Otherwise the subcommand named can only be export.
    context.OnCommand(storeCommand, [&context, store, syncCommand, migrateCommand] {
        if (syncCommand->parsed()) return SyncJournal(context, *store);
        if (migrateCommand->parsed()) return MigrateStore(context, *store);
        ExportStore(context, *store);
    });
}

}  // namespace

void AddStoreCommands(CLI::App& app, CliContext& context) {
    // One struct collects the options of every command registered here. --series and --json are
    // shared, so whichever command runs reads its own values.
    struct Options {
        std::optional<std::string> store;
        std::optional<std::string> series;
        bool json = false;
        int64_t id = 0;
        uint32_t used = 0;
        std::string reason;
        std::string file;
        std::string station;
        std::string code;
        std::optional<std::string> since;
        std::optional<std::string> stationFilter;
        std::optional<std::string> jobFilter;
        std::size_t limit = 50;
    };
    auto options = std::make_shared<Options>();

    CLI::App* serials =
        app.add_subcommand("serials", "The serial blocks handed out: list, close, check, import");
    AddStoreOption(*serials, options->store);
    serials->add_option("--series", options->series, "Only this series");
    serials->add_flag("--json", options->json, "Print JSON");

    CLI::App* close = serials->add_subcommand("close", "Close an issued block with the count of codes used");
    close->add_option("ID", options->id, "The block's id")->required();
    close->add_option("--used", options->used, "Codes actually used; the rest is a gap")->required();
    close->add_option("--reason", options->reason, "Why the rest went unused");
    CLI::App* check = serials->add_subcommand("check", "Exit 1 when two blocks of one series overlap");
    CLI::App* import = serials->add_subcommand("import", "Take an old JSON serial ledger's blocks, once");
    import->add_option("FILE", options->file, "The ledger")->required();
    import->add_option("--series", options->series, "Into this series (default: default)");
    import->add_option("--station", options->station, "Record this station (default: this host's name)")
        ->check(StationNameCheck());
    // Each `serials` subcommand takes --store as well, writing into the same field as the parent's
    // option.
    for (CLI::App* sub : {close, check, import}) AddStoreOption(*sub, options->store);

    CLI::App* trace =
        app.add_subcommand("trace", "Which blocks hold a rolling code, and the operation behind each");
    trace->add_option("CODE", options->code, "The rolling code, 1 to 8 hexadecimal digits")->required();
    trace->add_option("--series", options->series, "Only this series");
    trace->add_flag("--json", options->json, "Print JSON");
    AddStoreOption(*trace, options->store);

    CLI::App* history = app.add_subcommand("history", "Operations newest first, and each station's yield");
    history->add_option("--since", options->since,
                        "From this time on: 2026-12-13T16:00:00+08:00, a local time 2026-12-13T16:00, a date "
                        "2026-12-13 (from its start here) or a time ago: 30m, 24h, 7d");
    // A filter, not a name to store: stations recorded before the rule keep theirs.
    history->add_option("--station", options->stationFilter, "Only this station");
    history->add_option("--job", options->jobFilter, "Only the operations of this job (its name)");
    // The limit must be between 1 and 100000, and defaults to 50.
    history->add_option("--limit", options->limit, "At most this many operations (default 50)")
        ->check(CLI::Range(std::size_t{1}, std::size_t{100000}));
    history->add_flag("--json", options->json, "Print JSON");
    AddStoreOption(*history, options->store);

    AddStoreGroup(app, context);

    // Checked in order close, check, import. `serials` with no subcommand lists the blocks.
    context.OnCommand(serials, [&context, options, close, check, import] {
        if (close->parsed())
            return CloseSerialBlock(context, options->store, options->id, options->used, options->reason);
        if (check->parsed()) return CheckSerials(context, options->store);
        if (import->parsed())
            return ImportLedger(context, options->store, options->file,
                                options->series.value_or(std::string(store::kDefaultSeries)),
                                options->station.empty() ? production::HostName() : options->station);
        ListSerials(context, options->store, options->series, options->json);
    });
    context.OnCommand(trace, [&context, options] {
        TraceCode(context, options->store, options->code, options->series, options->json);
    });
    context.OnCommand(history, [&context, options] {
        // The history filters are gathered into one OperationFilter. --since is still raw text at
        // this point and is parsed inside ShowHistory.
        ShowHistory(context, options->store,
                    HistoryFilter(options->since, options->stationFilter, options->jobFilter, options->limit),
                    options->json);
    });
}

}  // namespace tovrin::cli
