#include "platform/translation/Catalogue.h"

#include <dlfcn.h>
#include <openssl/evp.h>

#include <QString>
#include <QTranslator>
#include <algorithm>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system/FileIo.h"
#include "platform/text/UserText.h"
#include "platform/translation/CatalogueDigest.h"

namespace tovrin::translation {
namespace {

// Far above the catalogue's size; a larger file is no catalogue of ours.
constexpr std::size_t kMaxCatalogueBytes = 16 * 1024 * 1024;

// The catalogue in use; it lives until the process ends, as the texts it
// gives may be read from any thread until then. The translator reads its
// texts from the bytes, so it goes first.
struct LoadedCatalogue {
    std::vector<uint8_t> bytes;
    std::unique_ptr<QTranslator> translator;
};
std::unique_ptr<LoadedCatalogue>& Loaded() {
    static std::unique_ptr<LoadedCatalogue> loaded;
    return loaded;
}

std::string Sha256Hex(const std::vector<uint8_t>& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 0x0F];
    }
    return text;
}

}  // namespace

std::string TranslateWithCatalogue(const char* context, const char* source) {
    const std::unique_ptr<LoadedCatalogue>& loaded = Loaded();
    if (!loaded) return {};
    return loaded->translator->translate(context, source).toStdString();
}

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

namespace {

// The English catalogue of this build from the first directory holding it;
// null, with a warning, when none does or it is damaged.
std::unique_ptr<LoadedCatalogue> LoadEnglish(std::ostream& warnings,
                                             const std::vector<std::filesystem::path>& directories) {
    for (const std::filesystem::path& directory : directories) {
        const std::filesystem::path file = directory / kEnglishCatalogue;
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error)) continue;
        // Qt trusts a catalogue's inner offsets: a damaged file can make it
        // read far outside the file. Only the bytes this build made are read,
        // and from memory, so the file cannot change between check and load.
        const auto damaged = [&] {
            warnings << "warning: " << file.string() << " is damaged; the texts stay in Chinese\n";
            return std::unique_ptr<LoadedCatalogue>();
        };
        auto catalogue = std::make_unique<LoadedCatalogue>();
        auto read = ReadFileBytes(file, kMaxCatalogueBytes);
        if (!read || Sha256Hex(*read) != kEnglishCatalogueSha256) return damaged();
        catalogue->bytes = std::move(*read);
        catalogue->translator = std::make_unique<QTranslator>();
        if (!catalogue->translator->load(catalogue->bytes.data(),
                                         static_cast<int>(catalogue->bytes.size())) ||
            catalogue->translator->isEmpty())
            return damaged();
        return catalogue;
    }
    warnings << "warning: the English texts (" << kEnglishCatalogue << ") are in none of";
    for (const std::filesystem::path& directory : directories) warnings << " " << directory.string();
    warnings << "; the texts stay in Chinese\n";
    return nullptr;
}

}  // namespace

bool UseLanguage(text::Language language, std::ostream& warnings,
                 const std::vector<std::filesystem::path>& directories) {
    text::InstallTextTranslator(nullptr);
    Loaded().reset();
    if (language == text::Language::Chinese) return true;
    auto catalogue = LoadEnglish(warnings, directories);
    if (!catalogue) return false;
    Loaded() = std::move(catalogue);
    text::InstallTextTranslator(&TranslateWithCatalogue);
    return true;
}

EnglishTexts LoadEnglishTexts(std::ostream& warnings, const std::vector<std::filesystem::path>& directories) {
    std::shared_ptr<LoadedCatalogue> catalogue = LoadEnglish(warnings, directories);
    if (!catalogue) return {};
    return [catalogue](std::string_view source) {
        const std::string text(source);
        return catalogue->translator->translate(text::kUserTextContext, text.c_str()).toStdString();
    };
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
