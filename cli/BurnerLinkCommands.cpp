/*
 * Registers the burner subcommands `burners`, `burner`, `download` and `checksum`, plus the
 * app-wide `--burner` and `--sim-` switches. Each subcommand's options live in a shared_ptr: CLI11
 * fills it while parsing, and the handler given to `context.OnCommand` reads it later. Download
 * and checksum run in a fixed order: open the audit log, open the store and its journal recorder,
 * prepare the Workbench session, open every selected burner as a gang member, run the gang, flush
 * the records, then report. Helpers report their own failures through `context.Fail` and return
 * nullopt or null, so callers simply return. Messages for failures that come before any burner is
 * opened end with "nothing was sent".
 */
#include "cli/BurnerLinkCommands.h"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "burner/BurnerLink.h"
#include "burner/Protocol.h"
#include "burnersim/SimulatorBackend.h"
#include "burnersim/SimulatorSwitchOptions.h"
#include "cli/ConsoleBurnerEvents.h"
#include "cli/GangConsole.h"
#include "cli/HeaderSettings.h"
#include "cli/JobCommands.h"
#include "cli/StoreCommands.h"
#include "cli/TextFormat.h"
#include "cli/WorkbenchSession.h"
#include "image/ImageForBurner.h"
#include "platform/easypod/AccessDoctor.h"
#include "platform/easypod/BurnerBackends.h"
#include "platform/easypod/EasyPod.h"
#include "platform/text/GbkText.h"
#include "platform/text/UserText.h"
#include "production/AuditLog.h"
#include "production/GangMember.h"
#include "production/GangRun.h"
#include "production/OperationRecord.h"
#include "production/SerialBlocks.h"
#include "production/job/JobSettings.h"
#include "production/journal/Delivery.h"
#include "production/journal/JournalRecorder.h"
#include "production/journal/StationRecording.h"

namespace tovrin::cli {
namespace {

using burner::ExchangeOutcome;
using nlohmann::ordered_json;

// Chooses the burners and the simulator settings; it is registered on the app itself, so every
// subcommand that opens a burner shares one instance.
struct BackendOptions {
    std::string burner;  // empty: TOVRIN_BURNER, else usb
    // Parsed under the "sim-" prefix; BackendTable turns them into simulator settings and reports
    // their errors with that prefix.
    burnersim::SimulatorSwitches sim;
};

// The "--sim-" switches are the daemon's switches under a prefix.
constexpr std::string_view kSimSwitchPrefix = "sim-";

// Where records and serial blocks go: --store, TOVRIN_STORE, or with
// --serial-block alone the state folder's default store.
struct StoreOptions {
    // Left empty when --store is not given; OpenChosenStore and ChooseStore take it as given and
    // settle the location.
    std::optional<std::string> store;
    // Checked by CheckSeriesName in OpenStoreFor before any store is opened; a job may replace it
    // in TakeJobSettings.
    std::string series{production::store::kDefaultSeries};
    std::string station;   // empty: this host's name
    uint32_t reserve = 0;  // blocks per series held ahead for outages
};

// Filled by CLI11, then copied by value into Download, which may overwrite verify, serialBlock,
// the series and the reserve from the station config or the job.
struct DownloadOptions {
    SessionOptions session;
    bool verify = false;
    std::string log;
    StoreOptions store;
    // Zero means no serial blocks; the option's range check starts at 1, so zero comes only from
    // leaving --serial-block out.
    uint32_t serialBlock = 0;
    // An empty job.job means the download runs without a job.
    JobChoice job;
};

// What a download with --job may still be given: how to answer, where to
// record, which signers to trust. Everything else is the job's.
constexpr std::string_view kOptionsBesideJob[] = {"--job", "--allowed-signers", "--yes",
                                                  "--log", "--store",           "--station"};

// The checksum command's options: no job, no verify flag and no serial blocks, but the same
// session, log and recording settings as a download.
struct ChecksumOptions {
    SessionOptions session;
    std::string log;
    StoreOptions store;
};

// The store a command records in, opened before anything is sent; none
// when no store is named and none is needed. nullopt after a failure.
using OpenedStore = production::journal::StationRecording;
// With a reserve, a store that cannot be reached is no stop: the gang
// programs from the reserve and its records wait in the journal.
std::optional<production::store::ProductionStore> OpenStoreOrNote(CliContext& context,
                                                                  const StoreOptions& options,
                                                                  std::string& unreachable,
                                                                  std::string& display) {
    // Without a reserve, an unreachable store is a plain failure: OpenChosenStore reports it and
    // `unreachable` stays empty, so OpenStoreFor stops.
    if (options.reserve == 0)
        return OpenChosenStore(context, options.store, production::store::ProductionStore::Access::ReadWrite,
                               "; nothing was sent");
    // With a reserve, a bad choice of store still stops the command; only a failure of Open itself
    // is tolerated.
    auto choice = production::store::ChooseStore(options.store, context.paths.StateFolder());
    if (!choice) {
        context.Fail(kExitUsage, choice.error().message + "; nothing was sent");
        return std::nullopt;
    }
    // Set before Open so the journal can name the store even when it turns out to be unreachable.
    display = choice->location.display;
    auto store = production::store::ProductionStore::Open(choice->location);
    if (store) return std::move(*store);
    // A non-empty `unreachable` together with nullopt tells OpenStoreFor to go on with the journal
    // alone.
    unreachable = store.error().message;
    return std::nullopt;
}

// The outer nullopt means a failure that is already reported; on success the pointer is always
// non-null, though its store may be empty.
std::optional<std::unique_ptr<OpenedStore>> OpenStoreFor(CliContext& context, const StoreOptions& options,
                                                         bool needed) {
    auto opened = std::make_unique<OpenedStore>();
    // Neither needed nor named: an empty recording with no store and no recorder started.
    if (!needed && !StoreNamed(options.store)) return opened;
    // The series is checked even when the store later proves unreachable, so a bad --serial-series
    // is always a usage error.
    if (Status named = production::store::CheckSeriesName(options.series); !named) {
        context.Fail(kExitUsage, "--serial-series: " + named.error().message);
        return std::nullopt;
    }
    std::string unreachable, display;
    opened->store = OpenStoreOrNote(context, options, unreachable, display);
    // No store and no `unreachable` note means OpenStoreOrNote has already failed with its own
    // message.
    if (!opened->store && unreachable.empty()) return std::nullopt;
    // Gives the journal everything it needs to deliver records later: the store choice, the state
    // folder, the series, the station and the reserve.
    opened->place = {options.store, context.paths.StateFolder(), options.series, options.station,
                     options.reserve};
    // The recorder starts before any burner is opened; if it cannot start, nothing has been sent
    // yet.
    if (Status started = production::journal::StartRecorder(*opened, display); !started) {
        context.Fail(kExitFailed, started.error().message + "; nothing was sent");
        return std::nullopt;
    }
    // The store cannot be reached, so Flush is skipped; the records stay in the journal, whose
    // path is printed.
    if (!unreachable.empty()) {
        context.err << "tovrin-cli: " << unreachable << "; records wait in the station journal "
                    << opened->journal->Path().string() << "\n";
        return opened;
    }
    // What an earlier run left (a crash, an unreachable store) goes first.
    if (Status delivered = opened->recorder->Flush(); !delivered)
        context.err << "tovrin-cli: " << delivered.error().message << "\n";
    return opened;
}

// The burners the selector names, each with its own connection.
struct OpenedBurners {
    // Parallel to `connections`: entry i of one belongs to entry i of the other.
    std::vector<easypod::BurnerTarget> targets;
    std::vector<std::unique_ptr<easypod::BurnerConnection>> connections;
};

// The backend table with the simulator's switches; nullopt after a usage error.
std::optional<easypod::BurnerBackendTable> BackendTable(CliContext& context, const BackendOptions& options) {
    // Errors come back without the prefix, so "--sim-" is added to name the switch as it was
    // typed.
    const auto settings = burnersim::SettingsFromSwitches(options.sim);
    if (!settings) {
        context.Fail(kExitUsage, "--" + std::string(kSimSwitchPrefix) + settings.error().message);
        return std::nullopt;
    }
    // The table is built on every open, even for usb, because the selector may name either
    // backend.
    return easypod::MakeBurnerBackendTable(context.usbBackend, burnersim::SimulatorBackend(*settings));
}

// Opens every selected target in order; the first failure stops the loop, and connections opened
// so far are dropped along with `opened`.
std::optional<OpenedBurners> OpenBurners(CliContext& context, const BackendOptions& options) {
    const auto table = BackendTable(context, options);
    if (!table) return std::nullopt;
    auto targets = easypod::SelectBurners(easypod::BurnerSelectorText(options.burner), *table);
    if (!targets) {
        context.Fail(kExitUsage, "--burner: " + targets.error().message);
        return std::nullopt;
    }
    OpenedBurners opened{std::move(*targets), {}};
    for (const easypod::BurnerTarget& target : opened.targets) {
        auto connection = easypod::OpenBurner(target, *table);
        if (!connection) {
            context.Fail(kExitFailed, target.label + ": " + connection.error().message);
            return std::nullopt;
        }
        opened.connections.push_back(std::move(connection.value()));
    }
    return opened;
}

// For commands that work on exactly one burner; returns null after reporting.
std::unique_ptr<easypod::BurnerConnection> OpenBackend(CliContext& context, const BackendOptions& options) {
    const auto table = BackendTable(context, options);
    if (!table) return nullptr;
    easypod::SoleBurner burner = easypod::OpenSoleBurner(options.burner, *table, "this command");
    // No target means the selector itself was refused (a usage error); a target without a
    // connection means opening it failed.
    if (!burner.target)
        context.Fail(kExitUsage, "--burner: " + burner.error);
    else if (!burner.connection)
        context.Fail(kExitFailed, burner.target->label + ": " + burner.error);
    // The connection is null in both error cases, so callers only need to check for null.
    return std::move(burner.connection);
}

// Probes one burner once and prints its firmware and identity, as JSON or as text followed by the
// reports the events collected.
void IdentifyBurner(CliContext& context, const BackendOptions& backendOptions, bool json) {
    const auto backend = OpenBackend(context, backendOptions);
    if (!backend) return;
    ConsoleLinkEvents events(context.out, context.err, false, true);
    burner::BurnerLink link(backend->Transport(), events);
    const burner::Presence presence = link.ProbeNow();
    // Not present: NoBurnerMessage builds the message from the connect result and the error.
    if (!presence.present) {
        context.Fail(kExitFailed, production::NoBurnerMessage(presence.connectResult, presence.error));
        return;
    }
    // A burner that opens but answers neither request is no burner to talk to.
    const struct {
        const char* name;
        std::optional<ExchangeOutcome> outcome;
    } requests[] = {{"firmware-version", presence.firmwareOutcome}, {"identity", presence.idOutcome}};
    for (const auto& request : requests) {
        // A request with no outcome is not treated as a failure; only a request that ran and did
        // not complete fails the command.
        if (request.outcome && *request.outcome != ExchangeOutcome::Completed) {
            context.Fail(kExitFailed, std::string(request.name) +
                                          " request: " + burner::Explained(*request.outcome, presence.error));
            return;
        }
    }
    // The firmware text arrives as GBK bytes and is converted to UTF-8 once, for both the JSON and
    // the text output.
    const std::string firmware = presence.firmware ? text::GbkToUtf8(*presence.firmware) : "";
    if (json) {
        // Facts only: what the window shows of them is its own business.
        ordered_json result = {
            {"connected", true},
            {"firmwareVersion", presence.firmware ? ordered_json(firmware) : ordered_json()},
            {"burnerId", presence.burnerId ? ordered_json(Hex(*presence.burnerId, 8)) : ordered_json()}};
        context.out << result.dump(2) << "\n";
        return;
    }
    // The reports the events gathered during the probe are joined and printed after "report:".
    std::string report;
    for (const auto& r : events.Reports()) report += r;
    context.out << text::UserText(TOVRIN_TEXT("Tovrin", "固件版本: ")) << Escaped(firmware) << "\n"
                << "report:" << report << "\n";
}

// Every attached burner, as the table's backends enumerate them.
void ListBurners(CliContext& context, bool json) {
    // The simulator gets default settings here: `burners` does not read --burner or the --sim-
    // switches, and lists what each backend in the table enumerates.
    const easypod::BurnerBackendTable table =
        easypod::MakeBurnerBackendTable(context.usbBackend, burnersim::SimulatorBackend({}));
    const std::vector<easypod::AttachedBurner> burners = easypod::AttachedBurners(table);
    // Checked after either form is printed, so the access warning still goes to stderr when the
    // output is JSON.
    bool someRefused = false;
    if (json) {
        ordered_json list = ordered_json::array();
        for (const auto& b : burners)
            list.push_back({{"path", b.path},
                            {"serial", b.serial},
                            {"bus", b.bus},
                            {"ports", b.ports},
                            {"accessible", b.mayOpen}});
        context.out << ordered_json{{"burners", list}}.dump(2) << "\n";
    } else if (burners.empty()) {
        context.out << "no burner is attached\n";
    } else {
        // Fixed column widths: 16 for path, 24 for serial, 5 for bus, 10 for ports; an empty
        // serial, a bus of 0 or no ports prints "-".
        context.out << PadRight("path", 16) << PadRight("serial", 24) << PadRight("bus", 5)
                    << PadRight("ports", 10) << "access\n";
        for (const auto& b : burners)
            context.out << PadRight(b.path, 16) << PadRight(b.serial.empty() ? "-" : Escaped(b.serial), 24)
                        << PadRight(b.bus > 0 ? std::to_string(b.bus) : "-", 5)
                        << PadRight(b.ports.empty() ? "-" : b.ports, 10) << (b.mayOpen ? "yes" : "no")
                        << "\n";
    }
    for (const auto& b : burners) someRefused = someRefused || !b.mayOpen;
    if (someRefused)
        context.err << "tovrin-cli: this user may not open every burner; " << easypod::NoAccessAdvice()
                    << "\n";
}

// The burners one command works on, each with its own backend, events and member.
struct Gang {
    std::vector<std::unique_ptr<easypod::BurnerConnection>> connections;
    std::unique_ptr<GangConsole> console;
    std::vector<std::unique_ptr<burner::LinkEvents>> events;
    std::vector<std::unique_ptr<production::GangMember>> members;

    // Raw pointers for the gang run; they stay valid only while this Gang lives.
    std::vector<production::GangMember*> Members() const {
        std::vector<production::GangMember*> all;
        for (const auto& m : members) all.push_back(m.get());
        return all;
    }
};

// `progressLines` allows live progress lines for a single burner; `quietSole` is passed to that
// single burner's console events. Neither applies when several burners share a GangConsole.
std::optional<Gang> OpenGang(CliContext& context, const BackendOptions& options, bool progressLines,
                             bool quietSole) {
    auto opened = OpenBurners(context, options);
    if (!opened) return std::nullopt;
    Gang gang;
    gang.connections = std::move(opened->connections);
    std::vector<std::string> selectors;
    for (const auto& target : opened->targets) selectors.push_back(target.label);
    const TerminalDrawing drawing = StandardOutputDrawing();
    // Several burners share one GangConsole; a single burner gets its own ConsoleLinkEvents.
    if (selectors.size() > 1)
        gang.console = std::make_unique<GangConsole>(context.out, context.err, selectors, drawing);
    for (std::size_t i = 0; i < selectors.size(); ++i) {
        if (gang.console) {
            // The console hands out events for burner i; gang.events owns them.
            gang.events.push_back(gang.console->EventsFor(i));
        } else {  // a single burner prints as the window reports
            auto events = std::make_unique<ConsoleLinkEvents>(context.out, context.err,
                                                              progressLines && drawing.live, quietSole);
            events->SetColumns(drawing.columns);
            gang.events.push_back(std::move(events));
        }
        // connections[i] matches selectors[i] because both were built from opened->targets in the
        // same order.
        gang.members.push_back(std::make_unique<production::GangMember>(
            selectors[i], gang.connections[i]->Transport(), *gang.events.back()));
    }
    return gang;
}

// Opens the log before anything is sent, so a log that cannot be written
// stops the command while nothing has happened yet.
std::optional<std::optional<production::AuditLog>> OpenLog(CliContext& context, const std::string& path) {
    // The outer optional means success; an empty inner optional means no --log was given.
    if (path.empty()) return std::optional<production::AuditLog>();
    auto log = production::AuditLog::Open(path);
    if (!log) {
        context.Fail(kExitFailed, log.error().message + "; nothing was sent");
        return std::nullopt;
    }
    return std::optional<production::AuditLog>(std::move(*log));
}

// Without a source, the source and its digest stay unset, even if a digest was passed.
production::OperationFacts FactsFor(const std::string& operation, const image::Workbench& workbench,
                                    const std::string& source, std::optional<std::string> sourceSha256) {
    production::OperationFacts facts{operation, workbench.SelectedChipName(), std::nullopt, std::nullopt,
                                     std::nullopt};
    if (source.empty()) return facts;
    facts.source = source;
    facts.sourceSha256 = std::move(sourceSha256);
    return facts;
}

// Prints one table row per burner, then each failed burner's message on stderr. The seconds column
// is elapsed.count() / 1000 with two decimals, so a count of 1234 prints 1.23.
void PrintSummary(CliContext& context, const Gang& gang) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& member : gang.members) {
        const production::BurnerOutcome& o = member->Outcome();
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.2f", static_cast<double>(o.elapsed.count()) / 1000.0);
        rows.push_back({Escaped(member->Selector()), o.burnerId ? Hex(*o.burnerId, 8) : "-",
                        o.firmware ? EscapedGbk(*o.firmware) : "-", o.ok ? "ok" : "FAILED",
                        std::to_string(o.packets), std::to_string(o.resends), seconds});
    }
    context.out << "\n"
                << FormatTable({"burner", "identity", "firmware", "outcome", "packets", "resends", "seconds"},
                               rows);
    for (const auto& member : gang.members)
        if (!member->Outcome().ok)
            context.err << "tovrin-cli: [" << member->Selector() << "] " << member->Outcome().message << "\n";
}

// Each failure the records collected becomes its own Fail with kExitFailed.
void ReportRecordFailures(CliContext& context, const production::RecordKeeper& records) {
    for (const auto& failure : records.Failures()) context.Fail(kExitFailed, failure);
}

// A download's settings from its job: the job's image and patterns in the
// Workbench, its checks and serial blocks in the options, its quantity held
// in the store. False after a failure; nothing was sent then.
bool TakeJobSettings(CliContext& context, const StationJob& job, OpenedStore& opened,
                     WorkbenchSession& session, DownloadOptions& options) {
    // The job's image and patterns go into the Workbench first; if that fails, the store is not
    // touched.
    const production::job::JobDocument& document = job.verified.job.document;
    if (Status applied = production::job::ApplyJob(session.workbench(), document, job.source); !applied) {
        context.Fail(kExitFailed, applied.error().message + "; nothing was sent");
        return false;
    }
    // A job needs a reachable store, because the store counts its quantity; the reserve cannot
    // stand in here.
    if (!opened.store) {
        context.Fail(kExitFailed,
                     "the store cannot be reached, and it counts the job's quantity; nothing was sent");
        return false;
    }
    // RegisterStationJob reports its own failure.
    if (!RegisterStationJob(context, *opened.store, job)) return false;
    // The job's own verify flag and serial block replace the command line's; KeepsStationRules
    // refuses those options beside --job.
    options.verify = document.verifyDownload;
    options.serialBlock = document.serialBlock;
    // The series changes only when RecordForJob names one; an empty answer keeps --serial-series.
    if (std::string series = production::journal::RecordForJob(opened, job.verified); !series.empty())
        options.store.series = std::move(series);
    return true;
}

// The station's rules, checked before anything is opened or created.
bool KeepsStationRules(CliContext& context, const CLI::App& command, DownloadOptions& options) {
    // ReadStationConfig reports its own failure.
    const auto station = ReadStationConfig(context);
    if (!station) return false;
    // Only a command line that gives --serial-block and leaves out --reserve takes the station's
    // reserve.
    if (options.store.reserve == 0 && options.serialBlock > 0 && station->reserve)
        options.store.reserve = *station->reserve;
    // With a job, only the options in kOptionsBesideJob may be given, and the require-job rule is
    // met.
    if (!options.job.job.empty()) return RefuseSettingsBesideJob(context, command, kOptionsBesideJob);
    if (!station->requireJob) return true;
    context.Fail(kExitUsage, "this station runs jobs only (require-job=true in " +
                                 production::StationConfigPath() +
                                 "): give --job FILE|NAME; nothing was sent");
    return false;
}

// The job the download runs, verified; nothing when it runs without one.
std::optional<std::optional<StationJob>> StationJobFor(CliContext& context, const DownloadOptions& options,
                                                       production::store::ProductionStore* store) {
    // Same shape as OpenLog: outer nullopt after a reported failure, inner empty when there is no
    // job.
    if (options.job.job.empty()) return std::optional<StationJob>();
    auto job = TakeStationJob(context, options.job, store);
    if (!job) return std::nullopt;
    return std::optional<StationJob>(std::move(*job));
}

// Says on every gang that ran from the reserve, then draws the reserve
// back up while the store can be reached.
void KeepReserve(CliContext& context, production::journal::JournalRecorder& recorder,
                 const image::Workbench& workbench, const DownloadOptions& options) {
    // The note is printed even when this command has no reserve of its own.
    if (!recorder.ReserveNote().empty()) context.err << "tovrin-cli: " << recorder.ReserveNote() << "\n";
    if (options.store.reserve == 0) return;
    const image::ImageFacts facts = image::FactsOfImage(workbench);
    // A top-up needs the image's rolling code, which supplies the step and the initial value of
    // the blocks.
    if (!facts.rollingCode) return;
    auto held = recorder.TopUpReserve(options.serialBlock, facts.step, facts.initialValue);
    if (!held) context.Fail(kExitFailed, held.error().message);
}

// Says why a gang stopped before its burners ended; false when it did.
bool ReportGangStop(CliContext& context, const production::GangRunResult& run) {
    // Returns true when the run stopped early, after setting the exit code and, except for
    // Declined, printing why.
    switch (run.stop) {
        case production::GangStop::None:
            return false;
        case production::GangStop::Declined:  // the asker said why
            // The asker already printed the reason, so only the exit code is set.
            context.exitCode = kExitFailed;
            return true;
        case production::GangStop::SaveFailed:
            context.Fail(kExitFailed, run.reason + "; nothing was sent");
            return true;
        case production::GangStop::RollingCodeOff:
            context.Fail(kExitUsage, "--serial-block: " + run.reason);
            return true;
        case production::GangStop::NoChip:
        case production::GangStop::StoreFailed:
            context.Fail(kExitFailed, run.reason);
            return true;
    }
    // Reached only for a stop value outside the cases above.
    return false;
}

// Each step opens something only after the steps before it have succeeded, so a failure before
// OpenGang leaves every burner untouched.
void Download(CliContext& context, const BackendOptions& backendOptions, const CLI::App& command,
              DownloadOptions options) {
    if (!KeepsStationRules(context, command, options)) return;
    // With a job, the job may supply the serial block, so this check applies only without one.
    if (options.store.reserve > 0 && options.serialBlock == 0 && options.job.job.empty()) {
        context.Fail(kExitUsage, "--reserve: keeps blocks of --serial-block codes; give --serial-block too");
        return;
    }
    auto log = OpenLog(context, options.log);
    if (!log) return;
    const bool withJob = !options.job.job.empty();
    // A job's quantity is counted in the store, so a job always has one.
    auto store = OpenStoreFor(context, options.store, options.serialBlock > 0 || withJob);
    if (!store) return;
    // A null store, when it is unreachable, is passed on as null.
    auto job = StationJobFor(context, options, (*store)->store ? &*(*store)->store : nullptr);
    if (!job) return;
    std::optional<std::string> sourceSha256;
    std::unique_ptr<WorkbenchSession> session;
    // With a job, the session starts empty and the job fills it, so PrepareSession and its
    // --source handling are not used.
    if (*job) {
        session = std::make_unique<WorkbenchSession>(context);
        if (!TakeJobSettings(context, **job, **store, *session, options)) return;
        options.session.source = (*job)->source;
        sourceSha256 = (*job)->verified.job.sha256;
    } else {
        // The source's digest is computed only when a log or a recorder will store it.
        const bool recorded = log->has_value() || (*store)->Recorder() != nullptr;
        session = PrepareSession(context, options.session, true, recorded ? &sourceSha256 : nullptr);
    }
    if (!session) return;
    production::ProductionRecorder* recorder = (*store)->Recorder();
    image::Workbench& workbench = session->workbench();
    // Burners are opened only after the log, store, job and session are all ready.
    auto gang = OpenGang(context, backendOptions, true, false);
    if (!gang) return;
    production::OperationFacts facts =
        FactsFor("download", workbench, options.session.source, std::move(sourceSha256));
    // The record names the job by name, digest and work order.
    if (*job) {
        const production::job::JobDocument& d = (*job)->verified.job.document;
        facts.job = production::JobReference{d.name, (*job)->verified.job.sha256, d.workOrder};
    }
    production::RecordKeeper records(*log, recorder, std::move(facts));

    ConsoleAsker asker(context.out, context.err, ConsoleAnswers{options.session.yes, options.session.save});
    // With several burners, questions print through the GangConsole.
    if (gang->console)
        asker.PrintThrough([console = gang->console.get()](const std::string& text, bool isError) {
            console->Print(text, isError);
        });
    // The last field, quotaReached, stays empty unless a job sets it below.
    production::GangDownloadOptions gangOptions{options.verify, recorder, options.serialBlock, {}};
    if (*job)
        gangOptions.quotaReached = production::store::QuotaReachedMessage(
            static_cast<int64_t>((*job)->verified.job.document.quantity));
    const auto all = gang->Members();
    const production::GangRunResult run =
        production::RunGangDownload(workbench, all, asker, gangOptions, records);
    // Records are flushed before any reporting, so the failures reported below include those from
    // the flush.
    records.Flush();
    // Only a started recorder can top up the reserve or show its note.
    if ((*store)->recorder) KeepReserve(context, *(*store)->recorder, workbench, options);
    // A run stopped before anything was sent may still have recorded burners
    // that were absent; their record failures count too.
    if (run.stop != production::GangStop::None) ReportRecordFailures(context, records);
    if (ReportGangStop(context, run)) return;

    // Several burners get the summary table; a single failed burner gets its message through Fail.
    if (gang->members.size() > 1) {
        PrintSummary(context, *gang);
    } else if (!all[0]->Outcome().ok) {
        context.Fail(kExitFailed, all[0]->Outcome().message);
    }
    // Every failed burner sets the exit code, including after the summary, which sets none.
    for (const auto* member : all)
        if (!member->Outcome().ok) context.exitCode = kExitFailed;
    ReportRecordFailures(context, records);
}

// Same order as Download but simpler: no station rules and no job, and the store is opened only
// when it is named.
void ChipChecksum(CliContext& context, const BackendOptions& backendOptions, const ChecksumOptions& options) {
    auto log = OpenLog(context, options.log);
    if (!log) return;
    auto store = OpenStoreFor(context, options.store, false);
    if (!store) return;
    production::ProductionRecorder* recorder = (*store)->Recorder();
    std::optional<std::string> sourceSha256;
    // The digest is computed only when a log or a recorder will keep it.
    auto session = PrepareSession(context, options.session, false,
                                  log->has_value() || recorder ? &sourceSha256 : nullptr);
    if (!session) return;
    image::Workbench& workbench = session->workbench();
    // No progress lines; a single burner's events are quiet.
    auto gang = OpenGang(context, backendOptions, false, true);
    if (!gang) return;
    production::RecordKeeper records(
        *log, recorder, FactsFor("checksum", workbench, options.session.source, std::move(sourceSha256)));
    const auto all = gang->Members();
    production::RecordedBlockStart recorded;
    // With an open store, the run can look up the start of the latest block recorded for each
    // burner; without one, `recorded` stays empty.
    if ((*store)->store)
        recorded = [&opened = *(*store)->store](uint32_t burnerId) -> Result<std::optional<uint32_t>> {
            auto block = opened.LatestBlockOfBurner(burnerId);
            if (!block) return block.error();
            // No recorded block gives nullopt; a store error passes through as the result's error.
            return *block ? std::optional<uint32_t>((*block)->start) : std::nullopt;
        };
    const production::GangRunResult run =
        production::RunGangChecksum(workbench, all, !options.session.source.empty(), records, recorded);
    records.Flush();
    if (run.stop != production::GangStop::None) return context.Fail(kExitFailed, run.reason);

    if (gang->members.size() == 1) {
        const production::BurnerOutcome& o = all[0]->Outcome();
        // The report prints only when the burner returned a checksum, followed by the image's QVB
        // and ROM checksums for comparison.
        if (o.checksum) {
            context.out << WithLineFeeds(burner::FormatChipChecksumReport(*o.checksum)) << "\n";
            context.out << "image: " << text::UserText(TOVRIN_TEXT("Tovrin", "校验和(QVB): "))
                        << workbench.QvbChecksumText() << "  "
                        << text::UserText(TOVRIN_TEXT("Tovrin", "校验和(ROM): "))
                        << workbench.RomChecksumText() << "\n";
        }
        if (!o.ok) context.Fail(kExitFailed, o.message);
    } else {
        PrintSummary(context, *gang);
    }
    for (const auto* member : all)
        if (!member->Outcome().ok) context.exitCode = kExitFailed;
    ReportRecordFailures(context, records);
}

// A reserve of 0 keeps nothing and a negative one means nothing: both are
// refused as plainly as a reserve the series cannot give.
CLI::Validator ReserveCheck() {
    // The whole text must parse: "12x" fails the end check, while "0" and "-3" parse but fail the
    // value < 1 check. The check also rejects values above kMaxReserve.
    return CLI::Validator(
        [](std::string& text) -> std::string {
            long long value = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (ec != std::errc{} || end != text.data() + text.size()) return "not a whole number: " + text;
            if (value < 1) return "keep at least 1 block (leave --reserve out to keep none)";
            if (value > production::kMaxReserve)
                return "at most " + std::to_string(production::kMaxReserve) + " blocks per series";
            return std::string();
        },
        "N >= 1");
}

// --store and --station, shared by download and checksum.
void AddRecordingOptions(CLI::App& command, StoreOptions& options) {
    AddStoreOption(command, options.store);
    command
        .add_option("--station", options.station,
                    "The station's name in the store (default: this host's name)")
        ->check(StationNameCheck());
}

}  // namespace

// The main dialog as it stands after loading the source and taking the settings.
// With sha256Out, the source's digest is taken from the bytes the load used.
std::unique_ptr<WorkbenchSession> PrepareSession(CliContext& context, const SessionOptions& options,
                                                 bool sourceRequired, std::optional<std::string>* sha256Out) {
    // The chip changes before the source loads. A failed change or load returns null with no
    // message added here.
    auto session = std::make_unique<WorkbenchSession>(context);
    if (!options.chip.empty() && !session->ChangeChip(options.chip)) return nullptr;
    if (!options.source.empty()) {
        image::SelectFileReport report;
        if (!session->SelectSource(options.source, &report, sha256Out)) return nullptr;
        for (const std::string& warning : report.warnings) context.err << "tovrin-cli: " << warning << "\n";
        // The warnings are printed first, then --strict refuses the run.
        if (options.strict && !report.warnings.empty()) {
            context.Fail(kExitFailed, "--strict: " + options.source + " loads with " +
                                          std::to_string(report.warnings.size()) +
                                          " warning(s); nothing was sent");
            return nullptr;
        }
    } else if (sourceRequired) {
        context.Fail(kExitUsage, "--source is required");
        return nullptr;
    }
    // Header settings go on last, over whatever the source loaded.
    if (Status applied = ApplyHeaderSettings(session->workbench(), options.settings); !applied) {
        context.Fail(kExitUsage, applied.error().message);
        return nullptr;
    }
    return session;
}

void AddSessionOptions(CLI::App& command, SessionOptions& options, bool sourceRequired) {
    command.add_option("--chip", options.chip, "Change to this chip first, as the chip list would");
    auto* source = command.add_option("--source", options.source, "Intel HEX or QVB project file");
    // Both callers here pass false; download's source may come from a job instead.
    if (sourceRequired) source->required();
    command.add_flag("--strict", options.strict,
                     "Refuse a HEX source that loads with a warning, before anything is sent");
    AddHeaderSettingOptions(command, options.settings);
}

// The shared_ptrs keep option storage alive after this function returns, for the handlers that
// CLI11 calls after parsing.
void AddBurnerLinkCommands(CLI::App& app, CliContext& context) {
    auto backend = std::make_shared<BackendOptions>();
    app.add_option(
           "--burner", backend->burner,
           "usb, usb:SERIAL, usb:/dev/hidrawN, usb:*, sim or sim:SOCKET (default: TOVRIN_BURNER, else usb)")
        ->group("Burner");
    burnersim::AddSimulatorSwitches(app, backend->sim, kSimSwitchPrefix,
                                    "In-process simulator (--burner sim)");

    // A separate flag for each subcommand, so `burners --json` and `burner --json` do not share a
    // value.
    auto listJson = std::make_shared<bool>(false);
    CLI::App* burnersCommand = app.add_subcommand("burners", "List every attached burner");
    burnersCommand->add_flag("--json", *listJson, "Print JSON");
    context.OnCommand(burnersCommand, [&context, listJson] { ListBurners(context, *listJson); });

    auto burnerJson = std::make_shared<bool>(false);
    CLI::App* burnerCommand =
        app.add_subcommand("burner", "Probe the burner and read its firmware version and identity");
    burnerCommand->add_flag("--json", *burnerJson, "Print JSON");
    context.OnCommand(burnerCommand,
                      [&context, backend, burnerJson] { IdentifyBurner(context, *backend, *burnerJson); });

    // The handler passes *download by value, so Download's changes never reach the parsed options.
    auto download = std::make_shared<DownloadOptions>();
    CLI::App* downloadCommand = app.add_subcommand(
        "download", "Load a source, build the header and download it with the test patterns");
    // --source is asked for when no job gives the image.
    AddSessionOptions(*downloadCommand, download->session, false);
    AddJobChoiceOptions(*downloadCommand, download->job);
    downloadCommand->add_flag("--yes", download->session.yes,
                              "Answer Yes to the open/short and FT+PROGRAM questions");
    downloadCommand->add_flag("--save", download->session.save,
                              "Answer Yes to overwriting the source as a project file");
    // --verify is the header's verify checkbox; this is the host's own check.
    downloadCommand->add_flag("--verify-download", download->verify,
                              "Read the burner's checksums back and compare them with the image");
    downloadCommand->add_option("--log", download->log, "Append one JSON line per burner to FILE");
    AddRecordingOptions(*downloadCommand, download->store);
    downloadCommand
        ->add_option("--serial-block", download->serialBlock,
                     "Give each burner its own block of this many rolling codes from the store's series")
        ->check(CLI::Range(uint32_t{1}, uint32_t{0xFFFFFFFF}));
    downloadCommand
        ->add_option("--reserve", download->store.reserve,
                     "Keep this many blocks per series drawn ahead for this station, to program from "
                     "while the store cannot be reached")
        ->check(ReserveCheck());
    downloadCommand->add_option("--serial-series", download->store.series,
                                "The series the blocks come from, one per product (default: default)");
    // The command itself is captured so Download can see which options were given beside --job.
    context.OnCommand(downloadCommand, [&context, backend, download, downloadCommand] {
        Download(context, *backend, *downloadCommand, *download);
    });

    // Checksum takes session, log and recording options, but no job, serial block or reserve.
    auto checksum = std::make_shared<ChecksumOptions>();
    CLI::App* checksumCommand = app.add_subcommand(
        "checksum",
        "Read the checksums and configuration the burner holds; with --source, compare them with the image "
        "(with --store too, each burner's with the image of the serial block the store recorded for it)");
    AddSessionOptions(*checksumCommand, checksum->session, false);
    checksumCommand->add_option("--log", checksum->log, "Append one JSON line per burner to FILE");
    AddRecordingOptions(*checksumCommand, checksum->store);
    context.OnCommand(checksumCommand,
                      [&context, backend, checksum] { ChipChecksum(context, *backend, *checksum); });
}

}  // namespace tovrin::cli
