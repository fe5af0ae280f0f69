/*
 * Builds the CLI11 command tree, parses the command line, then chooses the language and the
 * program folder and runs one registered command action. Every command file adds its subcommands
 * and registers an action with the shared CliContext; actions run only after parsing, so global
 * options such as --program-dir and --language, which may follow the subcommand, are already
 * known. The exit status is whatever the action left in the context.
 */
#include "cli/CliApp.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/BurnerLinkCommands.h"
#include "cli/CatalogueCommands.h"
#include "cli/CliContext.h"
#include "cli/ImageCommands.h"
#include "cli/JobCommands.h"
#include "cli/OptionCommands.h"
#include "cli/ProgramPathsCommands.h"
#include "cli/ServeCommand.h"
#include "cli/StoreCommands.h"
#include "platform/text/Language.h"
#ifdef TOVRIN_HAVE_TRANSLATIONS
#include "platform/system/ProgramDirectory.h"
#include "platform/translation/TranslationModule.h"
#endif

namespace tovrin::cli {
namespace {

#ifdef TOVRIN_HAVE_TRANSLATIONS
// Qt Core reads the catalogue: loaded, as a module, only for English.
void UseEnglish(std::ostream& err) {
    // The translation module is loaded at run time; if it cannot be loaded, a warning is printed
    // and the texts stay Chinese rather than the command failing.
    const auto module =
        LoadModuleTable(translation::kTranslationModuleFile, translation::kTranslationModuleEntry,
                        translation::kTranslationModuleInterface);
    if (!module) {
        err << "tovrin-cli: warning: " << module.error().message << "; the texts stay in Chinese\n";
        return;
    }
    const auto* table = reinterpret_cast<const translation::TranslationModuleTable*>(*module);
    // useEnglish writes its messages into a buffer so that each line can be given the tovrin-cli:
    // prefix on standard error.
    std::ostringstream lines;
    // The translator is installed only when useEnglish reports success; its messages are printed
    // either way.
    if (table->useEnglish(ProgramCatalogueDirectories(), lines))
        text::InstallTextTranslator(table->translate);
    std::istringstream written(lines.str());
    for (std::string line; std::getline(written, line);) err << "tovrin-cli: " << line << "\n";
}
#endif

void UseLanguage(const std::optional<std::string>& option, std::ostream& err) {
    const text::LanguageChoice choice = text::ChooseLanguageFromEnvironment(option);
    if (!choice.warning.empty()) err << "tovrin-cli: warning: " << choice.warning << "\n";
    // Chinese needs nothing further: only English loads a catalogue.
    if (choice.language != text::Language::English) return;
#ifdef TOVRIN_HAVE_TRANSLATIONS
    UseEnglish(err);
#else
    // Built without Qt: the catalogue cannot be read, the texts stay Chinese.
    err << "tovrin-cli: warning: built without the English texts; they stay in Chinese\n";
#endif
}

}  // namespace

std::vector<std::filesystem::path> ProgramCatalogueDirectories() {
#ifdef TOVRIN_HAVE_TRANSLATIONS
    const std::filesystem::path folder = ExecutableDirectory();
    // Two places, nearest first: translations beside the executable, then the installed layout's
    // folder reached from it, normalized so that ".." parts are folded.
    return {folder / "translations", (folder / TOVRIN_TRANSLATIONS_FROM_BIN).lexically_normal()};
#else
    return {};
#endif
}

void CliContext::OnCommand(const CLI::App* command, std::function<void()> action) {
    actions.emplace_back(command, std::move(action));
}

void CliContext::Fail(int code, const std::string& message) {
    err << "tovrin-cli: " << message << "\n";
    // A later Fail replaces an earlier status; the message is printed every time.
    exitCode = code;
}

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
           std::optional<easypod::BurnerBackendEntry> usbBackend) {
    CLI::App app{"Tovrin without a window: the device catalogue, programming images and the burner",
                 "tovrin-cli"};
    app.require_subcommand(1);
    // fallthrough lets the global options also be given after the subcommand's name.
    app.fallthrough();
    app.set_version_flag("--version", std::string("tovrin-cli ") + TOVRIN_VERSION);

    std::string programDirectory;
    std::optional<std::string> language;
    app.add_option("--language", language,
                   "zh or en: the language of the system's texts (default: TOVRIN_LANGUAGE, else the locale: "
                   "zh*, C and POSIX give zh, any other en); this program's own texts are English")
        ->check(CLI::IsMember({"zh", "en"}));
    app.add_option(
        "--program-dir", programDirectory,
        "Folder holding Device/, Pats/, Version.TXT and LastSelChip.TXT (default: the executable's "
        "folder when it holds Device/, else the installed layout; see `paths`)");

    // The paths start empty; they are resolved only after parsing, once --program-dir is known.
    CliContext context{
        ProgramPaths(std::filesystem::path()), out, err, kExitSuccess, std::move(usbBackend), {}};
    AddCatalogueCommands(app, context);
    AddImageCommands(app, context);
    AddBurnerLinkCommands(app, context);
    AddOptionCommands(app, context);
    AddProgramPathsCommands(app, context);
    AddStoreCommands(app, context);
    AddJobCommands(app, context);
    AddServeCommand(app, context);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return kExitSuccess;
    } catch (const CLI::CallForAllHelp&) {
        out << app.help("", CLI::AppFormatMode::All);
        return kExitSuccess;
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << "\n";
        return kExitSuccess;
    } catch (const CLI::ParseError& error) {
        err << "tovrin-cli: " << error.what() << "\n";
        return kExitUsage;
    }
    UseLanguage(language, err);
    context.paths = ProgramPaths::Resolve(programDirectory);
    // Actions run in registration order and only the first whose command was parsed runs; nested
    // subcommands such as device decipher carry their own actions, and their parent has none.
    for (const auto& [command, action] : context.actions) {
        if (command->parsed() > 0) {
            action();
            break;
        }
    }
    return context.exitCode;
}

}  // namespace tovrin::cli
