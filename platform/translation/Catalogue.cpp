#include "platform/translation/Catalogue.h"

#include <dlfcn.h>

#include <QString>
#include <QTranslator>
#include <algorithm>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "platform/text/UserText.h"

namespace tovrin::translation {
namespace {

// The catalogue in use; it lives until the process ends, as the texts it
// gives may be read from any thread until then.
std::unique_ptr<QTranslator>& Loaded() {
    static std::unique_ptr<QTranslator> loaded;
    return loaded;
}

std::string TranslateWithLoaded(const char* context, const char* source) {
    const std::unique_ptr<QTranslator>& loaded = Loaded();
    if (!loaded) return {};
    return loaded->translate(context, source).toStdString();
}

}  // namespace

std::vector<std::filesystem::path> CatalogueDirectories() {
    std::vector<std::filesystem::path> directories;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&CatalogueDirectories), &info) != 0 && info.dli_fname) {
        std::error_code error;
        const std::filesystem::path binary = std::filesystem::canonical(info.dli_fname, error);
        if (!error) {
            // An installed program sits in bindir, a dialog library in libdir.
            const std::filesystem::path folder = binary.parent_path();
            for (const std::filesystem::path& candidate :
                 {folder / "translations", (folder / TOVRIN_TRANSLATIONS_FROM_BIN).lexically_normal(),
                  (folder / TOVRIN_TRANSLATIONS_FROM_LIB).lexically_normal()}) {
                if (std::find(directories.begin(), directories.end(), candidate) == directories.end())
                    directories.push_back(candidate);
            }
        }
    }
    return directories;
}

bool UseLanguage(text::Language language, std::ostream& warnings,
                 const std::vector<std::filesystem::path>& directories) {
    text::InstallTextTranslator(nullptr);
    Loaded().reset();
    if (language == text::Language::Chinese) return true;
    for (const std::filesystem::path& directory : directories) {
        const std::filesystem::path file = directory / kEnglishCatalogue;
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error)) continue;
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(QString::fromStdString(file.string())) || translator->isEmpty()) {
            warnings << "warning: " << file.string() << " is damaged; the texts stay in Chinese\n";
            return false;
        }
        Loaded() = std::move(translator);
        text::InstallTextTranslator(&TranslateWithLoaded);
        return true;
    }
    warnings << "warning: the English texts (" << kEnglishCatalogue << ") are in none of";
    for (const std::filesystem::path& directory : directories) warnings << " " << directory.string();
    warnings << "; the texts stay in Chinese\n";
    return false;
}

text::Language UseLanguageOfEnvironment(std::optional<std::string_view> option, std::string_view program,
                                        std::ostream& warnings) {
    const text::LanguageChoice choice = text::ChooseLanguageFromEnvironment(option);
    std::ostringstream lines;
    if (!choice.warning.empty()) lines << "warning: " << choice.warning << "\n";
    const bool used = UseLanguage(choice.language, lines);
    std::istringstream written(lines.str());
    for (std::string line; std::getline(written, line);) warnings << program << ": " << line << "\n";
    return used ? choice.language : text::Language::Chinese;
}

}  // namespace tovrin::translation
