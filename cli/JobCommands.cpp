/*
 * Registers the "job" subcommands: create, sign, verify, publish, list, show and retire. It also
 * provides the helpers that download commands use to choose, verify and register a job.
 * Verification always goes through the allowed-signers list loaded by StationSigners and checks
 * the job against the current time from Now. Publish and retire open the chosen store read-write,
 * while list and show open it read-only. Each failure is reported through context.Fail with an
 * exit code, and the function returns at once, so no later step runs afterwards.
 */
#include "cli/JobCommands.h"

#include <nlohmann/json.hpp>

#include <ctime>
#include <filesystem>
#include <memory>

#include "cli/BurnerLinkCommands.h"
#include "cli/StoreCommands.h"
#include "cli/TextFormat.h"
#include "cli/WorkbenchSession.h"
#include "platform/signature/Sha256.h"
#include "platform/system/FileIo.h"
#include "production/job/JobSettings.h"
#include "production/journal/StationRecording.h"
#include "production/store/SeriesBlocks.h"

namespace tovrin::cli {
namespace {

namespace job = production::job;
namespace store = production::store;
using nlohmann::ordered_json;

// Seconds since the epoch. The same value is used as a new job's creation time and as the moment
// verification checks validity against.
int64_t Now() {
    return static_cast<int64_t>(std::time(nullptr));
}

// series starts at the store's default series. serialBlock stays 0 unless --serial-block is given,
// and that option only accepts 1 and up.
struct CreateOptions {
    SessionOptions session;
    bool verify = false;
    uint32_t serialBlock = 0;
    std::string series{store::kDefaultSeries};
    uint64_t quantity = 0;
    std::string name;
    std::string workOrder;
    std::string lot;
    std::string validUntil;
    std::string note;
    std::string output;
};

// The usage checks on --valid-until and --serial-series run before PrepareSession, so a bad option
// fails without loading any source. The job file is written from the prepared workbench together
// with these terms.
void CreateJob(CliContext& context, const CreateOptions& options) {
    job::JobTerms terms;
    // Without --name the job takes the output file's stem: "-o line3.tovjob" gives the name
    // "line3".
    terms.name = options.name.empty() ? std::filesystem::path(options.output).stem().string() : options.name;
    terms.quantity = options.quantity;
    terms.workOrder = options.workOrder;
    terms.lot = options.lot;
    terms.note = options.note;
    terms.serialSeries = options.series;
    terms.serialBlock = options.serialBlock;
    terms.verifyDownload = options.verify;
    // The creation time is stamped before the session is prepared and the file is written.
    terms.createdAt = Now();
    if (!options.validUntil.empty()) {
        auto until = job::ParseJobEndTime(options.validUntil);
        if (!until) return context.Fail(kExitUsage, "--valid-until: " + until.error().message);
        terms.validUntil = *until;
    }
    if (Status named = store::CheckSeriesName(options.series); !named)
        return context.Fail(kExitUsage, "--serial-series: " + named.error().message);
    auto session = PrepareSession(context, options.session, true);
    if (!session) return;
    auto written = job::CreateJobFile(session->workbench(), terms, options.output);
    if (!written) return context.Fail(kExitFailed, written.error().message);
    // The sha256 is printed so the written file can be matched later. The hint points at the sign
    // subcommand defined below.
    context.out << "wrote " << options.output << ": job " << written->job.name << ", sha256 "
                << written->sha256 << "\n"
                << "sign it with: tovrin-cli job sign --key ~/.ssh/id_ed25519 " << options.output << "\n";
}

void SignJob(CliContext& context, const std::string& key, const std::string& file) {
    // Only a job is signed: a signature on anything else would be taken for one.
    if (auto loaded = job::ReadJobFile(file); !loaded)
        return context.Fail(kExitFailed, loaded.error().message + "; nothing was signed");
    // The signature is made in kJobSignatureNamespace. With ssh-keygen's -Y signing, a signature
    // made in one namespace does not verify in another. The output is FILE plus kSignatureSuffix.
    if (Status signedNow = signature::SignWithSshKeygen(key, file, job::kJobSignatureNamespace); !signedNow)
        return context.Fail(kExitFailed, signedNow.error().message);
    context.out << "wrote " << file << signature::kSignatureSuffix << "\n";
}

// Loads the signers from the option or, per the --allowed-signers help, from the default
// locations. Skipped entries only produce warnings on err. note is appended to a load failure, for
// example "; nothing was sent" when a station command calls this.
std::optional<signature::AllowedSigners> StationSigners(CliContext& context,
                                                        const std::optional<std::string>& option,
                                                        std::string_view note = "") {
    auto signers = job::LoadStationSigners(option);
    if (!signers) {
        context.Fail(kExitFailed, "allowed signers: " + signers.error().message + std::string(note));
        return std::nullopt;
    }
    for (const std::string& skipped : signers->skipped)
        context.err << "tovrin-cli: warning: allowed_signers " << skipped << " (skipped, not trusted)\n";
    return std::move(*signers);
}

// validUntil becomes JSON null for a job with no end time.
ordered_json VerifiedJson(const job::VerifiedJob& v) {
    const job::JobDocument& d = v.job.document;
    return {{"name", d.name},
            {"sha256", v.job.sha256},
            {"signer",
             {{"principal", v.signer.principal},
              {"keyType", v.signer.keyType},
              {"fingerprint", v.signer.fingerprint}}},
            {"chip", d.chip},
            {"workOrder", d.workOrder},
            {"lot", d.lot},
            {"quantity", d.quantity},
            {"createdAt", job::JobTimeText(d.createdAt)},
            {"validUntil", d.validUntil ? ordered_json(job::JobTimeText(*d.validUntil)) : ordered_json()},
            {"verifyDownload", d.verifyDownload},
            {"serialSeries", d.serialSeries},
            {"serialBlock", d.serialBlock},
            {"note", d.note}};
}

void PrintVerified(CliContext& context, const job::VerifiedJob& v, bool json) {
    if (json) {
        // With error_handler_t::replace, invalid UTF-8 in any string is replaced instead of making
        // dump throw.
        context.out << VerifiedJson(v).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        return;
    }
    const job::JobDocument& d = v.job.document;
    // The free-text fields are escaped before printing. The chip name is escaped with EscapedGbk
    // instead of Escaped.
    context.out << "job " << Escaped(d.name) << " is signed by " << Escaped(v.signer.principal) << " ("
                << v.signer.keyType << " " << v.signer.fingerprint << ")\n"
                << "  sha256:      " << v.job.sha256 << "\n"
                << "  created:     " << job::JobTimeText(d.createdAt) << "\n"
                << "  valid until: " << (d.validUntil ? job::JobTimeText(*d.validUntil) : "no end") << "\n"
                << "  chip:        " << EscapedGbk(d.chip) << "\n"
                << "  work order:  " << Escaped(d.workOrder) << "\n"
                << "  lot:         " << Escaped(d.lot) << "\n"
                << "  quantity:    " << d.quantity << "\n";
    if (!d.note.empty()) context.out << "  note:        " << Escaped(d.note) << "\n";
}

// Returns nullopt after reporting either a signers failure or a verification failure. Verification
// is against the current time.
std::optional<job::VerifiedJob> VerifiedFile(CliContext& context, const std::string& file,
                                             const std::optional<std::string>& signersOption) {
    auto signers = StationSigners(context, signersOption);
    if (!signers) return std::nullopt;
    auto verified = job::VerifyJobFile(file, *signers, Now());
    if (!verified) {
        context.Fail(kExitFailed, verified.error().message);
        return std::nullopt;
    }
    return std::move(*verified);
}

// The job is verified before the store is opened, so an unverifiable job never opens the store for
// writing.
void PublishJob(CliContext& context, const std::string& file, const std::optional<std::string>& signersOption,
                const std::optional<std::string>& storeOption) {
    // The store is not trusted with jobs, but it should not hand out one
    // that no station will accept either.
    auto verified = VerifiedFile(context, file, signersOption);
    if (!verified) return;
    auto opened = OpenChosenStore(context, storeOption, store::ProductionStore::Access::ReadWrite);
    if (!opened) return;
    if (Status added = opened->AddJob(production::journal::ToStoredJob(*verified), true); !added)
        return context.Fail(kExitFailed, added.error().message);
    context.out << "published job " << Escaped(verified->job.document.name) << " (sha256 "
                << verified->job.sha256 << ") in " << opened->Display() << "\n";
}

// published and retired become JSON null when absent. The reserved count is exposed under the key
// "inProgress".
ordered_json StoredJson(const store::StoredJob& j) {
    const auto orNull = [](const std::optional<std::string>& t) {
        return t ? ordered_json(*t) : ordered_json();
    };
    return {{"name", j.name},
            {"sha256", j.sha256},
            {"workOrder", j.workOrder},
            {"lot", j.lot},
            {"quantity", j.quantity},
            {"accepted", j.accepted},
            {"inProgress", j.reserved},
            {"created", j.created},
            {"published", orNull(j.published)},
            {"retired", orNull(j.retired)},
            {"signer", j.signer}};
}

void PrintJobs(CliContext& context, const std::vector<store::StoredJob>& jobs, bool json) {
    if (json) {
        ordered_json list = ordered_json::array();
        for (const auto& j : jobs) list.push_back(StoredJson(j));
        context.out << ordered_json{{"jobs", list}}.dump(2, ' ', false,
                                                         nlohmann::json::error_handler_t::replace)
                    << "\n";
        return;
    }
    // In table form the sha256 is cut to its first 12 characters and accepted is shown against
    // quantity, such as "40/500". Missing published or retired times show as "-".
    std::vector<std::vector<std::string>> rows;
    for (const auto& j : jobs)
        rows.push_back({Escaped(j.name), j.sha256.substr(0, 12), Escaped(j.workOrder), Escaped(j.lot),
                        std::to_string(j.accepted) + "/" + std::to_string(j.quantity),
                        j.published.value_or("-"), j.retired.value_or("-")});
    context.out << FormatTable({"name", "sha256", "work order", "lot", "accepted", "published", "retired"},
                               rows);
}

// Opened read-only, since listing changes nothing.
void ListJobs(CliContext& context, const std::optional<std::string>& storeOption, bool json) {
    auto opened = OpenChosenStore(context, storeOption, store::ProductionStore::Access::ReadOnly);
    if (!opened) return;
    auto jobs = opened->Jobs();
    if (!jobs) return context.Fail(kExitFailed, jobs.error().message);
    PrintJobs(context, *jobs, json);
}

// An empty list of versions means the name is unknown, and that is reported as a failure, not
// printed as an empty table.
void ShowJob(CliContext& context, const std::optional<std::string>& storeOption, const std::string& name,
             bool json) {
    auto opened = OpenChosenStore(context, storeOption, store::ProductionStore::Access::ReadOnly);
    if (!opened) return;
    auto jobs = opened->JobVersions(name);
    if (!jobs) return context.Fail(kExitFailed, jobs.error().message);
    if (jobs->empty())
        return context.Fail(kExitFailed, "no job " + Escaped(name) + " in " + opened->Display());
    PrintJobs(context, *jobs, json);
}

// A count of 0 means no version was in use, which is a failure. Any other count is reported as the
// number of versions retired.
void RetireJob(CliContext& context, const std::optional<std::string>& storeOption, const std::string& name) {
    auto opened = OpenChosenStore(context, storeOption, store::ProductionStore::Access::ReadWrite);
    if (!opened) return;
    auto retired = opened->RetireJob(name);
    if (!retired) return context.Fail(kExitFailed, retired.error().message);
    if (*retired == 0)
        return context.Fail(kExitFailed, "no job " + Escaped(name) + " in use in " + opened->Display());
    context.out << "retired " << *retired << " version(s) of job " << Escaped(name)
                << "; no station runs them any more\n";
}

// The store's newest published version of a name, verified like a file.
std::optional<StationJob> PublishedJob(CliContext& context, const std::string& name,
                                       const signature::AllowedSigners& signers,
                                       production::store::ProductionStore* opened) {
    // Prefix shared by this function's failure messages.
    const std::string failure = "job " + Escaped(name) + ": ";
    // A NAME can only be resolved through a store, so a missing store is a usage error.
    if (!opened) {
        context.Fail(kExitUsage, failure + "a job NAME is taken from the store; name one with --store");
        return std::nullopt;
    }
    auto verified = production::journal::TakePublishedJob(*opened, name, signers, Now());
    if (!verified) {
        context.Fail(kExitFailed, failure + verified.error().message + "; nothing was sent");
        return std::nullopt;
    }
    // The source recorded for a published job is "job:" plus its name, for example "job:line3".
    return StationJob{std::move(*verified), "job:" + name};
}

}  // namespace

// Adds --job and --allowed-signers to a command; CLI11 fills choice when the command line is
// parsed.
void AddJobChoiceOptions(CLI::App& command, JobChoice& choice) {
    command.add_option("--job", choice.job,
                       "Take every setting from a signed job: a .tovjob FILE, or the NAME of a job published "
                       "in the store");
    command.add_option("--allowed-signers", choice.allowedSigners,
                       "The signers a job is accepted from (default: /etc/tovrin/allowed_signers, then "
                       "allowed_signers in the user's config folder tovrin/)");
}

// The signers are loaded first, so a job taken from the store is checked against this station's
// signers just as a file is. NamesJobFile decides between the file path and the store lookup.
std::optional<StationJob> TakeStationJob(CliContext& context, const JobChoice& choice,
                                         production::store::ProductionStore* opened) {
    auto signers = StationSigners(context, choice.allowedSigners, "; nothing was sent");
    if (!signers) return std::nullopt;
    if (!production::journal::NamesJobFile(choice.job))
        return PublishedJob(context, choice.job, *signers, opened);
    auto verified = job::VerifyJobFile(choice.job, *signers, Now());
    if (!verified) {
        context.Fail(kExitFailed, verified.error().message + "; nothing was sent");
        return std::nullopt;
    }
    // For a file, the recorded source is the argument as given.
    return StationJob{std::move(*verified), choice.job};
}

// Only JobRefusal::None returns true. A retired job's message carries the retirement time. Every
// other refusal, including any value not listed, falls through to the generic failure that uses
// admitted.message.
bool RegisterStationJob(CliContext& context, production::store::ProductionStore& opened,
                        const StationJob& j) {
    const production::journal::JobAdmission admitted = production::journal::AdmitJob(opened, j.verified);
    switch (admitted.refusal) {
        case production::journal::JobRefusal::None:
            return true;
        case production::journal::JobRefusal::Retired:
            context.Fail(kExitFailed, "the job " + Escaped(j.verified.job.document.name) + " (sha256 " +
                                          j.verified.job.sha256 + ") was retired at " + admitted.message +
                                          "; nothing was sent");
            return false;
        case production::journal::JobRefusal::StoreFailed:
        case production::journal::JobRefusal::QuantityReached:
            break;
    }
    context.Fail(kExitFailed, admitted.message + "; nothing was sent");
    return false;
}

// Walks every option of command and skips those not given. The remaining names are compared
// exactly with allowed, so allowed entries must match the form get_name returns. Only the first
// offending option is reported.
bool RefuseSettingsBesideJob(CliContext& context, const CLI::App& command,
                             std::span<const std::string_view> allowed) {
    for (const CLI::Option* option : command.get_options()) {
        if (option->count() == 0) continue;
        const std::string name = option->get_name();
        if (std::find(allowed.begin(), allowed.end(), name) != allowed.end()) continue;
        context.Fail(kExitUsage, name +
                                     " would change a setting the job fixes; a job's download takes every "
                                     "setting from the job; nothing was sent");
        return false;
    }
    return true;
}

// Loads from StationConfigPath and returns a copy of the configuration. A load failure is reported
// with "nothing was sent".
std::optional<production::StationConfig> ReadStationConfig(CliContext& context) {
    auto config = production::LoadStationConfig(production::StationConfigPath());
    if (!config) {
        context.Fail(kExitFailed, "station configuration: " + config.error().message + "; nothing was sent");
        return std::nullopt;
    }
    return *config;
}

namespace {

// --quantity is required and ranges over 1 to kMaxJobQuantity. --serial-block, when given, ranges
// over 1 to 0xFFFFFFFF, so a block of 0 cannot be requested.
void AddCreateCommand(CLI::App& jobs, CliContext& context) {
    auto options = std::make_shared<CreateOptions>();
    CLI::App* create = jobs.add_subcommand(
        "create", "Write a job from the options a download takes, for an engineer to sign");
    AddSessionOptions(*create, options->session, true);
    create->add_flag("--verify-download", options->verify,
                     "Require the burner's checksums read back and compared after each download");
    create
        ->add_option("--serial-block", options->serialBlock,
                     "Give each burner its own block of this many rolling codes from the store's series")
        ->check(CLI::Range(uint32_t{1}, uint32_t{0xFFFFFFFF}));
    create->add_option("--serial-series", options->series, "The series the blocks come from");
    create->add_option("--quantity", options->quantity, "How many accepted chips the job may make")
        ->required()
        ->check(CLI::Range(uint64_t{1}, job::kMaxJobQuantity));
    create->add_option("--name", options->name, "The job's name (default: the output file's name)");
    create->add_option("--work-order", options->workOrder, "The work order the job is for");
    create->add_option("--lot", options->lot, "The lot");
    create->add_option("--valid-until", options->validUntil,
                       "The last moment the job may run: 2026-12-31T18:00:00Z, or a date (to its end, UTC)");
    create->add_option("--note", options->note, "Free text for the operator");
    create->add_option("-o,--output", options->output, "The job file to write (.tovjob)")->required();
    context.OnCommand(create, [&context, options] { CreateJob(context, *options); });
}

}  // namespace

// require_subcommand(1) makes "job" accept exactly one subcommand per run.
void AddJobCommands(CLI::App& app, CliContext& context) {
    CLI::App* jobs = app.add_subcommand("job", "Production jobs: create, sign, verify and publish them");
    jobs->require_subcommand(1);
    AddCreateCommand(*jobs, context);

    // One struct serves sign, verify, publish, list, show and retire. Only one subcommand runs per
    // parse, so their shared fields (file, name, json, store) never hold values for two
    // subcommands at once.
    struct Shared {
        std::string key, file, name;
        std::optional<std::string> signers, store;
        bool json = false;
    };
    auto s = std::make_shared<Shared>();
    CLI::App* sign = jobs->add_subcommand("sign", "Sign a job with an SSH key: writes FILE.sig");
    sign->add_option("--key", s->key, "The private key (as ssh-keygen -Y sign -f takes it)")->required();
    sign->add_option("file", s->file, "The job file")->required();
    context.OnCommand(sign, [&context, s] { SignJob(context, s->key, s->file); });

    CLI::App* verify = jobs->add_subcommand("verify", "Say who signed a job and when it may run, or why not");
    verify->add_option("file", s->file, "The job file; its signature is FILE.sig")->required();
    verify->add_option("--allowed-signers", s->signers, "The signers a job is accepted from");
    verify->add_flag("--json", s->json, "Print JSON");
    context.OnCommand(verify, [&context, s] {
        if (auto v = VerifiedFile(context, s->file, s->signers)) PrintVerified(context, *v, s->json);
    });

    CLI::App* publish = jobs->add_subcommand("publish", "Store a signed job for stations to run by its name");
    publish->add_option("file", s->file, "The job file; its signature is FILE.sig")->required();
    publish->add_option("--allowed-signers", s->signers, "The signers a job is accepted from");
    AddStoreOption(*publish, s->store);
    context.OnCommand(publish, [&context, s] { PublishJob(context, s->file, s->signers, s->store); });

    CLI::App* list = jobs->add_subcommand("list", "Every job in the store, with its count of accepted chips");
    AddStoreOption(*list, s->store);
    list->add_flag("--json", s->json, "Print JSON");
    context.OnCommand(list, [&context, s] { ListJobs(context, s->store, s->json); });

    CLI::App* show = jobs->add_subcommand("show", "Every version of one job");
    show->add_option("name", s->name, "The job's name")->required();
    AddStoreOption(*show, s->store);
    show->add_flag("--json", s->json, "Print JSON");
    context.OnCommand(show, [&context, s] { ShowJob(context, s->store, s->name, s->json); });

    CLI::App* retire = jobs->add_subcommand("retire", "Stop every version of a job from running anywhere");
    retire->add_option("name", s->name, "The job's name")->required();
    AddStoreOption(*retire, s->store);
    context.OnCommand(retire, [&context, s] { RetireJob(context, s->store, s->name); });
}

}  // namespace tovrin::cli
