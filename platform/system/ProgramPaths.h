#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Result.h"

namespace tovrin {

// The variables an installed program's folders come from.
struct PathEnvironment {
    std::string home;       // HOME
    std::string dataHome;   // XDG_DATA_HOME
    std::string stateHome;  // XDG_STATE_HOME
    // Variables already set aside as relative, as NAME="value".
    std::vector<std::string> ignored{};

    // A relative HOME counts as unset, as the XDG rules treat relative
    // folders: the password file's home is taken instead.
    static PathEnvironment FromProcess();
};

enum class ProgramLayout {
    Portable,          // the executable's folder holds Device/
    ProgramDirectory,  // --program-dir
    Installed,         // shipped data under <prefix>/share, the user's under XDG folders
};

// One folder read or written, and why; `tovrin-cli paths` prints these.
struct ProgramPathUse {
    std::string what;
    std::filesystem::path path;
    bool written = false;
};

// Answers every "where is X" question of the programs. A portable copy and
// --program-dir keep everything in one folder; an installed program reads
// shipped data from the share folder, lets the user's own definitions and
// patterns take precedence name by name, and keeps its one written file in
// the user's state folder, never under the prefix.
class ProgramPaths {
public:
    // Everything in one folder. Implicit, so that a plain folder serves
    // wherever the program's paths are asked for.
    ProgramPaths(std::filesystem::path programDirectory,
                 ProgramLayout layout = ProgramLayout::ProgramDirectory);

    static ProgramPaths Installed(const std::filesystem::path& shareFolder,
                                  const PathEnvironment& environment);
    // Portable when executableDirectory holds Device/, installed otherwise.
    static ProgramPaths ForExecutable(const std::filesystem::path& executableDirectory,
                                      const PathEnvironment& environment);
    // --program-dir when given, else the running executable's own layout.
    static ProgramPaths Resolve(const std::filesystem::path& programDirectoryOption);

    ProgramLayout Layout() const { return layout_; }
    // Highest precedence first.
    const std::vector<std::filesystem::path>& DeviceFolders() const { return deviceFolders_; }
    const std::vector<std::filesystem::path>& PatternFolders() const { return patternFolders_; }
    const std::filesystem::path& VersionFile() const { return versionFile_; }
    const std::filesystem::path& LastSelectionFile() const { return lastSelectionFile_; }
    // The folder the program keeps what it writes in: the last selection,
    // the embedded production store.
    std::filesystem::path StateFolder() const { return lastSelectionFile_.parent_path(); }

    // The first pattern folder holding fileName, else the name in the last
    // (shipped) folder, which the caller's read then reports as missing.
    std::filesystem::path FindPattern(std::string_view fileName) const;

    // Writes LastSelChip.TXT; an installed program first creates its state folder.
    Status WriteLastSelection(std::string_view chipName) const;

    // Each use names the variables it ignored: a relative folder could put
    // the user's files under whatever folder the program runs in.
    std::vector<ProgramPathUse> Uses() const;
    // HOME, XDG_DATA_HOME or XDG_STATE_HOME set to a relative folder, as NAME="value".
    const std::vector<std::string>& IgnoredVariables() const { return ignoredVariables_; }

private:
    ProgramPaths() = default;

    ProgramLayout layout_ = ProgramLayout::ProgramDirectory;
    std::vector<std::filesystem::path> deviceFolders_;
    std::vector<std::filesystem::path> patternFolders_;
    std::filesystem::path versionFile_;
    std::filesystem::path lastSelectionFile_;
    std::vector<std::string> ignoredVariables_;
};

std::string_view LayoutName(ProgramLayout layout);

}  // namespace tovrin
