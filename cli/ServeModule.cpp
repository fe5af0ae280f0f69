// The loadable line view: the server, run until a stop signal.
#include "cli/ServeModule.h"

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <thread>

#include "platform/system/ExitCode.h"
#include "production/lineview/LineServer.h"
#include "production/store/StoreChoice.h"
#ifdef TOVRIN_HAVE_TRANSLATIONS
#include "platform/translation/Catalogue.h"
#endif

namespace tovrin::cli {
namespace {

namespace lineview = production::lineview;
namespace store = production::store;

// Checks the listen address and the store choice and refuses a SQLite store whose file does not
// exist yet, since serving never creates one. It then builds the server options, reads any token,
// and creates and binds the server. After that it blocks the stop signals, prints the address and
// runs the server on a second thread until a stop signal arrives.
ServeOutcome Serve(const ServeRequest& request, std::ostream& out, std::ostream& err) {
    auto listen = lineview::ParseListen(request.listen);
    if (!listen) return {kExitUsage, listen.error().message};
    auto choice = store::ChooseStore(request.store, request.stateFolder);
    if (!choice) return {kExitUsage, choice.error().message};
    const store::StoreLocation& location = choice->location;
    std::error_code error;
    // The error_code overload means an unreadable path counts as absent instead of throwing.
    if (location.engine == store::StoreLocation::Engine::Sqlite &&
        !std::filesystem::exists(location.target, error))
        return {kExitFailed, store::NoStoreYetMessage(location.display)};

    // The token is left empty here and is set only when a token file is given and read.
    lineview::ServeOptions options{location, listen->first, listen->second, std::nullopt};
    options.view = request.view;
    options.alarmCommand = request.alarmCommand;
    options.alarmTimeout = std::chrono::seconds(request.alarmTimeoutSeconds);
#ifdef TOVRIN_HAVE_TRANSLATIONS
    options.english = translation::LoadEnglishTexts(err, request.catalogueDirectories);
#endif
    // Each log line gets the command's prefix. std::endl flushes it at once.
    options.log = [&err](const std::string& line) { err << "tovrin-cli serve: " << line << std::endl; };
    if (request.tokenFile) {
        auto token = lineview::ReadTokenFile(*request.tokenFile);
        if (!token) return {kExitUsage, token.error().message};
        options.token = std::move(*token);
    }
    auto server = lineview::LineServer::Create(std::move(options));
    if (!server) return {kExitFailed, server.error().message};
    // The address is printed only after a successful bind, so the port shown is the one the server
    // reports holding.
    if (Status bound = (*server)->Bind(); !bound) return {kExitFailed, bound.error().message};

    // The server's threads inherit this mask, so only sigwait below sees
    // the signal and the server stops in an orderly way.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const std::string host =
        listen->first.find(':') != std::string::npos ? "[" + listen->first + "]" : listen->first;
    out << "the line view of " << location.display << " is at http://" << host << ":" << (*server)->Port()
        << "/" << (request.tokenFile ? " (token required)" : "") << "; Ctrl+C stops it" << std::endl;
    lineview::LineServer& running = **server;
    // The thread captures the server by reference, so it must be joined before the server goes out
    // of scope.
    std::thread serving([&running] { running.Run(); });
    int received = 0;
    // Blocks until SIGINT or SIGTERM, which are blocked for this thread and inherited as blocked
    // by the server's threads.
    sigwait(&stopSignals, &received);
    running.Stop();
    serving.join();
    // The mask is restored only after the server's thread has finished.
    pthread_sigmask(SIG_UNBLOCK, &stopSignals, nullptr);
    return {};
}

}  // namespace
}  // namespace tovrin::cli

// Exported with default visibility under the entry name the command looks up. The table is static,
// so the returned header stays valid for as long as the module is loaded.
extern "C" __attribute__((visibility("default"))) const tovrin::ModuleHeader* tovrin_serve_module() {
    static const tovrin::cli::ServeModuleTable table{{tovrin::cli::kServeModuleInterface, TOVRIN_VERSION},
                                                     &tovrin::cli::Serve};
    return &table.header;
}
