#include "catalogue/CatalogueLoader.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "catalogue/AsciiText.h"
#include "catalogue/ChipDefinitionReader.h"
#include "catalogue/EncipheredText.h"
#include "platform/profile/Profile.h"
#include "platform/system/FileIo.h"
#include "platform/system/ProgramFiles.h"

namespace tovrin::catalogue {

namespace {

constexpr std::string_view kDefinitionExtension = ".dev";

struct DefinitionFile {
    std::string fileName;
    std::string chipName;
    std::filesystem::path folder;
};

std::vector<DefinitionFile> ListDefinitionFiles(const std::filesystem::path& deviceFolder) {
    std::vector<DefinitionFile> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(deviceFolder, error), end; !error && it != end;
         it.increment(error)) {
        std::string fileName = it->path().filename().string();
        if (fileName.size() < kDefinitionExtension.size()) continue;
        const std::string_view extension =
            std::string_view(fileName).substr(fileName.size() - kDefinitionExtension.size());
        if (!EqualsIgnoringAsciiCase(extension, kDefinitionExtension)) continue;
        std::error_code statusError;
        if (it->is_directory(statusError)) continue;
        std::string chipName = fileName.substr(0, fileName.size() - kDefinitionExtension.size());
        files.push_back({std::move(fileName), std::move(chipName), deviceFolder});
    }
    // The directory gives its entries in no useful order; the chip list reads
    // alphabetically, as users expect.
    // Names alike but for case keep their byte order; the file name then
    // parts two files of one name ("ab.dev", "ab.DEV").
    std::sort(files.begin(), files.end(), [](const DefinitionFile& a, const DefinitionFile& b) {
        if (a.chipName != b.chipName) return text::LessIgnoringAsciiCase(a.chipName, b.chipName);
        return a.fileName < b.fileName;
    });
    return files;
}

// The folders' files by chip name: a name in an earlier folder hides the
// same name in the later ones, broken or not, so that a user's own
// definition is never silently replaced by the shipped one.
std::vector<DefinitionFile> ListDefinitionFiles(const std::vector<std::filesystem::path>& deviceFolders,
                                                std::vector<std::filesystem::path>& hidden) {
    std::vector<DefinitionFile> files;
    std::set<std::string, std::less<>> earlierNames;
    for (const std::filesystem::path& folder : deviceFolders) {
        std::vector<DefinitionFile> own = ListDefinitionFiles(folder);
        std::set<std::string, std::less<>> ownNames;
        for (DefinitionFile& file : own) {
            ownNames.insert(file.chipName);
            if (earlierNames.contains(file.chipName)) {
                hidden.push_back(folder / file.fileName);
                continue;
            }
            files.push_back(std::move(file));
        }
        earlierNames.merge(ownNames);
    }
    if (deviceFolders.size() > 1)
        std::stable_sort(files.begin(), files.end(), [](const DefinitionFile& a, const DefinitionFile& b) {
            return text::LessIgnoringAsciiCase(a.chipName, b.chipName);
        });
    return files;
}

// The definition file's bytes, or why it cannot be read. An enciphered file
// is read no further than it is decoded; a plain one up to one byte past its
// cap, so that the caller can tell a file that is too large.
Result<std::vector<uint8_t>> ReadDefinitionBytes(const std::filesystem::path& path) {
    Result<std::vector<uint8_t>> bytes = ReadFilePrefix(path, kMaxEncipheredCharacters);
    if (bytes && IsPlainDefinition(*bytes) && bytes->size() == kMaxEncipheredCharacters)
        bytes = ReadFilePrefix(path, limits::kMaxDefinitionFileBytes + 1);
    return bytes;
}

}  // namespace

CatalogueLoad LoadCatalogue(const std::vector<std::filesystem::path>& deviceFolders,
                            const std::filesystem::path& lastSelectionFile) {
    CatalogueLoad load;
    std::set<std::string, std::less<>> listedNames;

    const std::vector<DefinitionFile> files = ListDefinitionFiles(deviceFolders, load.hidden);
    for (const DefinitionFile& file : files) {
        const std::filesystem::path& deviceFolder = file.folder;
        if (file.chipName.size() > kMaxChipNameLength) {
            load.skipped.push_back({file.fileName, "the chip name is longer than " +
                                                       std::to_string(kMaxChipNameLength) +
                                                       " bytes and does not fit the image header"});
            continue;
        }
        // Only a case-sensitive file system can hold both ab.dev and ab.DEV;
        // one chip name must not stand for two files.
        if (listedNames.contains(file.chipName)) {
            load.skipped.push_back(
                {file.fileName, "another file already gives the chip name " + file.chipName});
            continue;
        }

        // A file that cannot be read still lists its chip, every key at its
        // default; the reason is kept so that users learn why the chip is empty.
        Result<std::vector<uint8_t>> bytes = ReadDefinitionBytes(deviceFolder / file.fileName);
        std::string text;
        if (!bytes) {
            load.unreadable.push_back({file.fileName, bytes.error().message});
        } else if (bytes->size() > limits::kMaxDefinitionFileBytes) {
            load.skipped.push_back({file.fileName, "the file is larger than " +
                                                       std::to_string(limits::kMaxDefinitionFileBytes) +
                                                       " bytes, more than any definition needs"});
            continue;
        } else {
            text = DefinitionPlaintext(*bytes);
        }
        const profile::Profile keys = profile::Profile::FromText(text);
        Result<BuiltDefinition> built = BuildChipDefinition(keys, file.chipName);
        if (!built) {
            load.skipped.push_back({file.fileName, built.error().message});
            continue;
        }
        listedNames.insert(file.chipName);
        load.catalogue.Add(std::move(built->entry), std::move(built->definition));
    }

    // Within the listed files a file name belongs to one folder.
    for (SkippedDefinitionFile& skipped : load.skipped)
        for (const DefinitionFile& file : files)
            if (skipped.folder.empty() && file.fileName == skipped.fileName) skipped.folder = file.folder;

    if (!load.catalogue.Empty()) {
        const Result<std::string> lastChip =
            ReadFirstLine(lastSelectionFile, limits::kMaxLastSelectionFileBytes);
        load.initialSelection = load.catalogue.FindByPrefix(lastChip ? *lastChip : "").value_or(0);
    }
    return load;
}

CatalogueLoad LoadCatalogue(const ProgramPaths& paths) {
    return LoadCatalogue(paths.DeviceFolders(), paths.LastSelectionFile());
}

}  // namespace tovrin::catalogue
