/*
 * Sets up the image workbench a CLI command works on and reports loading problems on the context's
 * error stream. The constructor loads the catalogue from the program paths, names every skipped or
 * unreadable definition file, then builds the Workbench on that catalogue and applies the loader's
 * initial chip, if any. ChangeChip and SelectSource turn a failure into a recorded failure on the
 * context and a false result, leaving the caller only to stop.
 */
#include "cli/WorkbenchSession.h"

#include <ostream>

#include "cli/TextFormat.h"
#include "platform/signature/Sha256.h"
#include "platform/system/FileIo.h"
#include "platform/system/ReadLimits.h"

namespace tovrin::cli {

void ReportSkippedDefinitions(CliContext& context, const catalogue::CatalogueLoad& load) {
    // Layered means more than one Device folder is searched, so a bare file name could be
    // ambiguous.
    const bool layered = context.paths.DeviceFolders().size() > 1;
    for (const auto& skipped : load.skipped) {
        // With the user's folder before the shipped one, only the whole path says which file it is.
        const std::string where = layered && !skipped.folder.empty()
                                      ? EscapedGbk((skipped.folder / skipped.fileName).string())
                                      : "Device/" + EscapedGbk(skipped.fileName);
        context.err << "tovrin-cli: skipped " << where << ": " << skipped.reason << "\n";
    }
    for (const auto& unreadable : load.unreadable)
        context.err << "tovrin-cli: cannot read Device/" << EscapedGbk(unreadable.fileName) << ": it "
                    << unreadable.reason << "; its chip takes every default (an 80-byte image)\n";
}

std::string DeviceFoldersText(const ProgramPaths& paths) {
    std::string text;
    // Folders are joined with " or ", e.g. two folders A and B give "A or B".
    for (const auto& folder : paths.DeviceFolders()) text += (text.empty() ? "" : " or ") + folder.string();
    return text;
}

std::string UnknownChipMessage(const CliContext& context, const std::string& name) {
    return "no chip named \"" + name + "\" in " + DeviceFoldersText(context.paths) +
           " (names are case-sensitive; see `tovrin-cli chips`)";
}

WorkbenchSession::WorkbenchSession(CliContext& context)
    : context_(context), load_(catalogue::LoadCatalogue(context.paths)) {
    ReportSkippedDefinitions(context, load_);
    workbench_ = std::make_unique<image::Workbench>(context.paths, load_.catalogue);
    if (load_.initialSelection) workbench_->SelectInitialChip(*load_.initialSelection);
}

bool WorkbenchSession::ChangeChip(const std::string& name) {
    // Only an exact match on a shown name succeeds; anything else is a usage error.
    if (const auto position = load_.catalogue.PositionOfShownName(name)) {
        workbench_->ChangeChip(*position);
        return true;
    }
    context_.Fail(kExitUsage, UnknownChipMessage(context_, name));
    return false;
}

bool WorkbenchSession::SelectSource(const std::string& path, image::SelectFileReport* reportOut,
                                    std::optional<std::string>* sha256Out) {
    image::SelectFileReport report;
    // The read is capped at kMaxSourceFileBytes, and the digest is taken only when the bytes were
    // actually read, so sha256Out stays untouched otherwise.
    const auto bytes = ReadFileBytes(path, limits::kMaxSourceFileBytes);
    if (bytes) {
        report = workbench_->SelectSourceFile(path, *bytes);
        if (sha256Out) *sha256Out = signature::Sha256Hex(*bytes);
    } else {
        // Loaded nothing: the Workbench's own read makes the failure report.
        report = workbench_->SelectSourceFile(path);
    }
    if (reportOut) *reportOut = report;
    if (!report.success) {
        // Said once, on standard error, without the window's notice.
        if (!report.readFailure.empty())
            context_.Fail(kExitFailed, CannotReadText(path, Error{report.readFailure}));
        else if (!report.formatFailure.empty())
            context_.Fail(kExitFailed, "cannot load " + path + ": " + report.formatFailure);
        else
            context_.Fail(kExitFailed, "cannot load " + path);
        return false;
    }
    return true;
}

}  // namespace tovrin::cli
