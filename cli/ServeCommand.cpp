#include "cli/ServeCommand.h"

#include <memory>
#include <optional>
#include <string>

#include "cli/ServeModule.h"
#include "cli/StoreCommands.h"
#include "production/lineview/ListenAddress.h"

namespace tovrin::cli {
namespace {

namespace lineview = production::lineview;

struct ServeArguments {
    std::optional<std::string> store;
    std::string listen = std::string(lineview::kDefaultHost) + ":" + std::to_string(lineview::kDefaultPort);
    std::optional<std::string> tokenFile;
};

void Serve(CliContext& context, const ServeArguments& arguments) {
    auto header = LoadModuleTable(kServeModuleFile, kServeModuleEntry, kServeModuleInterface);
    if (!header) return context.Fail(kExitFailed, "serve: " + header.error().message);
    const auto* module = reinterpret_cast<const ServeModuleTable*>(*header);
    const ServeOutcome outcome = module->serve(
        {arguments.store, arguments.listen, arguments.tokenFile, context.paths.StateFolder()}, context.out);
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
    context.OnCommand(serve, [&context, arguments] { Serve(context, *arguments); });
}

}  // namespace tovrin::cli
