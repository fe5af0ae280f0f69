#include "platform/system/ProgramPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <utility>

#include "platform/system/FileIo.h"
#include "platform/system/ProgramDirectory.h"
#include "platform/system/ProgramFiles.h"

#ifndef TOVRIN_INSTALLED_DATA_FROM_BIN
#define TOVRIN_INSTALLED_DATA_FROM_BIN "../share/tovrin"
#endif

namespace tovrin {

namespace fs = std::filesystem;

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The XDG rule: an unset, empty or relative value means the default.
fs::path XdgFolder(const std::string& value, const std::string& home, std::string_view fallback) {
    if (!value.empty() && value.front() == '/') return value;
    if (home.empty()) return {};
    return fs::path(home) / fallback;
}

}  // namespace

PathEnvironment PathEnvironment::FromProcess() {
    PathEnvironment environment{Variable("HOME"), Variable("XDG_DATA_HOME"), Variable("XDG_STATE_HOME")};
    if (environment.home.empty()) {
        // A service or su without -l may run with no HOME; the password file still knows it.
        if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
            environment.home = entry->pw_dir;
    }
    return environment;
}

ProgramPaths::ProgramPaths(fs::path programDirectory, ProgramLayout layout)
    : layout_(layout),
      deviceFolders_{programDirectory / kDeviceFolderName},
      patternFolders_{programDirectory / kPatternsFolderName},
      versionFile_(programDirectory / kVersionFileName),
      lastSelectionFile_(programDirectory / kLastSelectionFileName) {}

ProgramPaths ProgramPaths::Installed(const fs::path& shareFolder, const PathEnvironment& environment) {
    ProgramPaths paths;
    paths.layout_ = ProgramLayout::Installed;
    const fs::path dataHome = XdgFolder(environment.dataHome, environment.home, ".local/share");
    const fs::path stateHome = XdgFolder(environment.stateHome, environment.home, ".local/state");
    if (!dataHome.empty()) {
        paths.deviceFolders_.push_back(dataHome / kInstalledFolderName / kDeviceFolderName);
        paths.patternFolders_.push_back(dataHome / kInstalledFolderName / kPatternsFolderName);
    }
    paths.deviceFolders_.push_back(shareFolder / kDeviceFolderName);
    paths.patternFolders_.push_back(shareFolder / kPatternsFolderName);
    paths.versionFile_ = shareFolder / kVersionFileName;
    // With no home at all there is nowhere of the user's to write: the path
    // stays empty, reads find nothing and the write says why.
    if (!stateHome.empty())
        paths.lastSelectionFile_ = stateHome / kInstalledFolderName / kLastSelectionFileName;
    return paths;
}

ProgramPaths ProgramPaths::ForExecutable(const fs::path& executableDirectory,
                                         const PathEnvironment& environment) {
    std::error_code error;
    if (fs::is_directory(executableDirectory / kDeviceFolderName, error))
        return ProgramPaths(executableDirectory, ProgramLayout::Portable);
    return Installed((executableDirectory / TOVRIN_INSTALLED_DATA_FROM_BIN).lexically_normal(), environment);
}

ProgramPaths ProgramPaths::Resolve(const fs::path& programDirectoryOption) {
    if (!programDirectoryOption.empty()) return ProgramPaths(programDirectoryOption);
    return ForExecutable(ExecutableDirectory(), PathEnvironment::FromProcess());
}

fs::path ProgramPaths::FindPattern(std::string_view fileName) const {
    std::error_code error;
    for (const fs::path& folder : patternFolders_) {
        const fs::path candidate = folder / fileName;
        if (fs::exists(candidate, error)) return candidate;
    }
    return patternFolders_.back() / fileName;
}

Status ProgramPaths::WriteLastSelection(std::string_view chipName) const {
    if (lastSelectionFile_.empty())
        return Error{"no home folder to keep " + std::string(kLastSelectionFileName) +
                     " in (set HOME or XDG_STATE_HOME)"};
    if (layout_ == ProgramLayout::Installed) {
        std::error_code error;
        fs::create_directories(lastSelectionFile_.parent_path(), error);
        if (error)
            return Error{"cannot create " + lastSelectionFile_.parent_path().string() + ": " +
                         error.message()};
    }
    return WriteFileAtomically(lastSelectionFile_, chipName);
}

std::vector<ProgramPathUse> ProgramPaths::Uses() const {
    std::vector<ProgramPathUse> uses;
    const bool layered = deviceFolders_.size() > 1;
    for (std::size_t i = 0; i < deviceFolders_.size(); ++i) {
        const bool yours = layered && i + 1 < deviceFolders_.size();
        uses.push_back({yours ? "your chip definitions (*.dev), taking precedence by name"
                              : (layered ? "shipped chip definitions (*.dev)" : "chip definitions (*.dev)"),
                        deviceFolders_[i]});
    }
    for (std::size_t i = 0; i < patternFolders_.size(); ++i) {
        const bool yours = layered && i + 1 < patternFolders_.size();
        uses.push_back(
            {yours ? "your test patterns (*.pat, *.pat2), taking precedence by name"
                   : (layered ? "shipped test patterns (*.pat, *.pat2)" : "test patterns (*.pat, *.pat2)"),
             patternFolders_[i]});
    }
    uses.push_back({"the window caption (first line)", versionFile_});
    uses.push_back({"the chip selected at the next start", lastSelectionFile_, true});
    return uses;
}

std::string_view LayoutName(ProgramLayout layout) {
    switch (layout) {
        case ProgramLayout::Portable:
            return "portable";
        case ProgramLayout::Installed:
            return "installed";
        case ProgramLayout::ProgramDirectory:
            break;
    }
    return "program-dir";
}

}  // namespace tovrin
