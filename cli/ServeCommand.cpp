/*
 * Registers `serve`, which runs the line view, a web page and JSON API over the production store,
 * from a separately loaded module. The command parses its options into ServeArguments and checks
 * the page settings. It loads the module by file name, entry symbol and interface number, and
 * hands it a ServeRequest built from the arguments, the state folder and the program's catalogue
 * directories. A non-success outcome from the module becomes the command's exit status and
 * message.
 */
#include "cli/ServeCommand.h"

#include <memory>
#include <optional>
#include <string>

#include "cli/CliApp.h"
#include "cli/ServeModule.h"
#include "cli/StoreCommands.h"
#include "production/lineview/ListenAddress.h"
#include "production/lineview/ViewSettings.h"

namespace tovrin::cli {
namespace {

namespace lineview = production::lineview;

// Option values as CLI11 fills them. The unset optionals mean the default store, no token, the
// browser's own time zone and no alarm command.
struct ServeArguments {
    std::optional<std::string> store;
    // The default listen address is host and port joined with a colon, in the same "HOST:PORT"
    // form the option takes.
    std::string listen = std::string(lineview::kDefaultHost) + ":" + std::to_string(lineview::kDefaultPort);
    std::optional<std::string> tokenFile;
    std::optional<std::string> timeZone;
    lineview::ViewSettings view;
    std::optional<std::string> alarmCommand;
    int alarmTimeoutSeconds = 10;
};

// The page's settings from the options, or why not.
Result<lineview::ViewSettings> ViewSettingsOf(const ServeArguments& arguments) {
    // A copy, so the time zone can be filled in without changing the parsed arguments.
    lineview::ViewSettings view = arguments.view;
    if (arguments.timeZone) {
        // The named zone is resolved here, so an unknown name fails as a usage error before any
        // module is loaded.
        auto named = zone::TimeZone::Named(*arguments.timeZone);
        if (!named) return Error{"--time-zone: " + named.error().message};
        view.timeZone = std::move(*named);
    }
    // Equal thresholds are allowed. Green 95 with amber 97 is refused, because amber must not
    // start above green.
    if (view.amberYield > view.greenYield) return Error{"--amber-yield must not be over --green-yield"};
    return view;
}

void Serve(CliContext& context, const ServeArguments& arguments) {
    auto view = ViewSettingsOf(arguments);
    // Settings errors exit with the usage status. Module and server failures below use the failed
    // status.
    if (!view) return context.Fail(kExitUsage, view.error().message);
    // The module is loaded only now, after the settings checked out, so other commands never load
    // it.
    auto header = LoadModuleTable(kServeModuleFile, kServeModuleEntry, kServeModuleInterface);
    if (!header) return context.Fail(kExitFailed, "serve: " + header.error().message);
    // The returned header is the table's first member, so its address is also the table's address.
    const auto* module = reinterpret_cast<const ServeModuleTable*>(*header);
    const ServeOutcome outcome =
        module->serve({arguments.store, arguments.listen, arguments.tokenFile, context.paths.StateFolder(),
                       std::move(*view), arguments.alarmCommand, arguments.alarmTimeoutSeconds,
                       ProgramCatalogueDirectories()},
                      context.out, context.err);
    // A successful outcome leaves the context untouched.
    if (outcome.exitCode != kExitSuccess) context.Fail(outcome.exitCode, outcome.message);
}

}  // namespace

void AddServeCommand(CLI::App& app, CliContext& context) {
    auto arguments = std::make_shared<ServeArguments>();
    CLI::App* serve = app.add_subcommand(
        "serve", "The line at a glance: a live, read-only web page and JSON API over the production store");
    AddStoreOption(*serve, arguments->store);
    serve->add_option("--listen", arguments->listen,
                      "HOST:PORT to listen on (default 127.0.0.1:8470; any other address than loopback "
                      "needs --token-file)");
    serve->add_option("--token-file", arguments->tokenFile,
                      "A file whose first line is the token every request must then carry "
                      "(Authorization: Bearer TOKEN, or a browser's password)");
    serve->add_option("--time-zone", arguments->timeZone,
                      "Show times in this zone, such as Asia/Shanghai (default: each browser's own)");
    // An inclusive range, shared by the three percentage options.
    const auto percent = CLI::Range(0.0, 100.0);
    serve
        ->add_option("--green-yield", arguments->view.greenYield,
                     "A station's yield from this percentage up is green (default 98)")
        ->check(percent);
    serve
        ->add_option("--amber-yield", arguments->view.amberYield,
                     "From this percentage up amber, below it red (default 90)")
        ->check(percent);
    serve
        ->add_option("--quiet-minutes", arguments->view.quietMinutes,
                     "Mark a station that recorded nothing for this many minutes (default 15)")
        ->check(CLI::Range(1, 24 * 60));
    serve
        ->add_option("--alarm-window", arguments->view.alarmWindow,
                     "Alarm on the yield over a station's last this many operations (default 50)")
        ->check(CLI::Range(1, 10000));
    serve
        ->add_option("--alarm-yield", arguments->view.alarmYield,
                     "Alarm when that yield falls below this percentage (default 90)")
        ->check(percent);
    serve->add_option("--alarm-command", arguments->alarmCommand,
                      "Run this shell command for each new alarm, the alarm as JSON on its stdin "
                      "(to page, mail or post it)");
    serve
        ->add_option("--alarm-timeout", arguments->alarmTimeoutSeconds,
                     "Kill the alarm command after this many seconds (default 10)")
        ->check(CLI::Range(1, 3600));
    // The arguments are shared with the callback so the values CLI11 parsed are still there when
    // the command runs.
    context.OnCommand(serve, [&context, arguments] { Serve(context, *arguments); });
}

}  // namespace tovrin::cli
