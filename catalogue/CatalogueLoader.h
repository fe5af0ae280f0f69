#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/DeviceCatalogue.h"
#include "platform/system/ProgramPaths.h"

namespace tovrin::catalogue {

struct SkippedDefinitionFile {
    std::string fileName;  // as found in Device/
    std::string reason;
    std::filesystem::path folder = {};  // the Device folder it lies in
};

struct CatalogueLoad {
    DeviceCatalogue catalogue;
    std::vector<SkippedDefinitionFile> skipped;
    // Files that could not be read (permission, a link to nothing, a FIFO):
    // their chips are listed all the same, every key at its default.
    std::vector<SkippedDefinitionFile> unreadable;
    // List position chosen from LastSelChip.TXT; nullopt when the list is empty.
    std::optional<std::size_t> initialSelection;
    // Files not read because an earlier folder gives the same chip name.
    std::vector<std::filesystem::path> hidden;
};

// Lists the *.dev files of the Device folders (a chip name in an earlier
// folder hides it in later ones), builds a definition for each and picks
// the initial selection. Never writes anything to disk.
CatalogueLoad LoadCatalogue(const std::vector<std::filesystem::path>& deviceFolders,
                            const std::filesystem::path& lastSelectionFile);
CatalogueLoad LoadCatalogue(const ProgramPaths& paths);

}  // namespace tovrin::catalogue
