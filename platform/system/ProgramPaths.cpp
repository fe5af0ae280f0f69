/*
 * Builds the program's folder and file paths for three layouts and describes them. Resolve takes
 * --program-dir when given. Otherwise ForExecutable looks for Device/ beside the executable and,
 * when it is absent, calls Installed, which reads HOME and the XDG data and state variables from a
 * PathEnvironment. Installed puts the user's data folder ahead of the share folder in the device
 * and pattern lists, so FindPattern tries the user's copy first. Each relative variable is dropped
 * and noted in ignoredVariables_, and Uses appends those notes to the descriptions of the user's
 * folders. WriteLastSelection refuses to write while lastSelectionFile_ is empty, which happens
 * when no home could be found.
 */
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
// Resolved against the executable's folder and then lexically normalised, so <prefix>/bin leads to
// <prefix>/share/tovrin; a build may define another relative path.
#define TOVRIN_INSTALLED_DATA_FROM_BIN "../share/tovrin"
#endif

namespace tovrin {

namespace fs = std::filesystem;

namespace {

// An unset variable reads as empty, and callers treat it exactly like a variable set to nothing.
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool IsAbsolute(const std::string& folder) {
    return !folder.empty() && folder.front() == '/';
}

// The XDG rule: a relative folder counts as unset. Notes a set one it drops.
std::string Usable(std::string_view name, const std::string& value, std::vector<std::string>& ignored) {
    // Example: HOME="build" appends HOME="build" to ignored and returns empty. An empty value
    // passes through with no note, so it is never reported twice.
    if (value.empty() || IsAbsolute(value)) return value;
    ignored.push_back(std::string(name) + "=\"" + value + "\"");
    return {};
}

// An unset value means the default under home.
fs::path XdgFolder(const std::string& value, const std::string& home, std::string_view fallback) {
    // A value that survived Usable is absolute and is used as it stands. With neither a value nor
    // a home, the empty path tells the caller the folder is unknown. Example: home /home/a with
    // fallback .local/share gives /home/a/.local/share.
    if (!value.empty()) return value;
    if (home.empty()) return {};
    return fs::path(home) / fallback;
}

constexpr std::string_view kIgnoredNote = "; ignored, not an absolute folder: ";

}  // namespace

PathEnvironment PathEnvironment::FromProcess() {
    PathEnvironment environment{Variable("HOME"), Variable("XDG_DATA_HOME"), Variable("XDG_STATE_HOME")};
    // A relative HOME is noted here, so Installed's own Usable call sees it already emptied or
    // replaced and does not note it a second time.
    environment.home = Usable("HOME", environment.home, environment.ignored);
    if (environment.home.empty()) {
        // A service or su without -l may run with no HOME; the password file still knows it.
        if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
            environment.home = entry->pw_dir;
    }
    return environment;
}

// Every list holds a single folder, so Uses labels it as plain rather than splitting it into the
// user's and the shipped, and FindPattern falls back to that folder.
ProgramPaths::ProgramPaths(fs::path programDirectory, ProgramLayout layout)
    : layout_(layout),
      deviceFolders_{programDirectory / kDeviceFolderName},
      patternFolders_{programDirectory / kPatternsFolderName},
      versionFile_(programDirectory / kVersionFileName),
      lastSelectionFile_(programDirectory / kLastSelectionFileName) {}

ProgramPaths ProgramPaths::Installed(const fs::path& shareFolder, const PathEnvironment& environment) {
    // The private default constructor leaves the lists empty; the share-folder entries pushed
    // below give each list at least one entry, which FindPattern's back() needs.
    ProgramPaths paths;
    paths.layout_ = ProgramLayout::Installed;
    // The notes from FromProcess come first, so the XDG notes added below follow them in order.
    paths.ignoredVariables_ = environment.ignored;
    std::vector<std::string>& ignored = paths.ignoredVariables_;
    const std::string home = Usable("HOME", environment.home, ignored);
    const fs::path dataHome =
        XdgFolder(Usable("XDG_DATA_HOME", environment.dataHome, ignored), home, ".local/share");
    const fs::path stateHome =
        XdgFolder(Usable("XDG_STATE_HOME", environment.stateHome, ignored), home, ".local/state");
    // With no data home, each list holds only the share folder, and Uses then labels it as plain
    // rather than layered.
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
    // An error from is_directory, such as a missing or unreadable folder, counts as no Device/ and
    // leads to the installed layout.
    if (fs::is_directory(executableDirectory / kDeviceFolderName, error))
        return ProgramPaths(executableDirectory, ProgramLayout::Portable);
    return Installed((executableDirectory / TOVRIN_INSTALLED_DATA_FROM_BIN).lexically_normal(), environment);
}

ProgramPaths ProgramPaths::Resolve(const fs::path& programDirectoryOption) {
    // An explicit folder wins without the environment being read; the implicit constructor gives
    // it the ProgramDirectory layout.
    if (!programDirectoryOption.empty()) return ProgramPaths(programDirectoryOption);
    return ForExecutable(ExecutableDirectory(), PathEnvironment::FromProcess());
}

fs::path ProgramPaths::FindPattern(std::string_view fileName) const {
    std::error_code error;
    for (const fs::path& folder : patternFolders_) {
        const fs::path candidate = folder / fileName;
        // An error from exists reads as absent, so the search moves on to the next folder.
        if (fs::exists(candidate, error)) return candidate;
    }
    // When no folder holds the file, the shipped folder's path is returned, so the caller's read
    // reports it as missing.
    return patternFolders_.back() / fileName;
}

Status ProgramPaths::WriteLastSelection(std::string_view chipName) const {
    if (lastSelectionFile_.empty())
        return Error{"no home folder to keep " + std::string(kLastSelectionFileName) +
                     " in (set HOME or XDG_STATE_HOME)"};
    // Only the installed layout creates its folder; for the other layouts the folder is left as it
    // is and WriteFileAtomically meets whatever is there.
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
    // Said wherever the user's own folders are named.
    std::string ignored;
    // Example: two ignored variables give "; ignored, not an absolute folder: HOME="x",
    // XDG_DATA_HOME="y"".
    for (const std::string& variable : ignoredVariables_)
        ignored += (ignored.empty() ? std::string(kIgnoredNote) : std::string(", ")) + variable;

    std::vector<ProgramPathUse> uses;
    // The paths are layered only when Installed found a data home; then every entry except the
    // last is the user's and the last is the shipped one. The pattern loop reuses this flag
    // because both lists grow together.
    const bool layered = deviceFolders_.size() > 1;
    for (std::size_t i = 0; i < deviceFolders_.size(); ++i) {
        const bool yours = layered && i + 1 < deviceFolders_.size();
        uses.push_back({yours ? "your chip definitions (*.dev), taking precedence by name" + ignored
                              : (layered ? "shipped chip definitions (*.dev)" : "chip definitions (*.dev)"),
                        deviceFolders_[i]});
    }
    for (std::size_t i = 0; i < patternFolders_.size(); ++i) {
        const bool yours = layered && i + 1 < patternFolders_.size();
        uses.push_back(
            {yours ? "your test patterns (*.pat, *.pat2), taking precedence by name" + ignored
                   : (layered ? "shipped test patterns (*.pat, *.pat2)" : "test patterns (*.pat, *.pat2)"),
             patternFolders_[i]});
    }
    uses.push_back({"the window caption (first line)", versionFile_});
    // This is the only use marked as written. The note is appended here too, because HOME or
    // XDG_STATE_HOME decides this path.
    uses.push_back({"the chip selected at the next start" + ignored, lastSelectionFile_, true});
    return uses;
}

// The ProgramDirectory case breaks out of the switch, so the return after it also covers any value
// outside the three enumerators.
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
