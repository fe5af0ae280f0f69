#include "cli/WorkbenchSession.h"

#include <ostream>

#include "cli/TextFormat.h"
#include "platform/text/GbkText.h"

namespace tovrin::cli {

void ReportSkippedDefinitions(CliContext& context, const catalogue::CatalogueLoad& load) {
    const bool layered = context.paths.DeviceFolders().size() > 1;
    for (const auto& skipped : load.skipped) {
        // With the user's folder before the shipped one, only the whole path says which file it is.
        const std::string where = layered && !skipped.folder.empty()
                                      ? text::GbkToUtf8((skipped.folder / skipped.fileName).string())
                                      : "Device/" + text::GbkToUtf8(skipped.fileName);
        context.err << "tovrin-cli: skipped " << where << ": " << skipped.reason << "\n";
    }
}

std::string DeviceFoldersText(const ProgramPaths& paths) {
    std::string text;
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
    const auto& entries = load_.catalogue.Entries();
    for (std::size_t position = 0; position < entries.size(); ++position) {
        if (entries[position].name == name) {
            workbench_->ChangeChip(position);
            return true;
        }
    }
    context_.Fail(kExitUsage, UnknownChipMessage(context_, name));
    return false;
}

bool WorkbenchSession::SelectSource(const std::string& path, image::SelectFileReport* reportOut) {
    image::SelectFileReport report = workbench_->SelectSourceFile(path);
    if (reportOut) *reportOut = report;
    if (!report.success) {
        context_.out << WithLineFeeds(report.statusText) << "\n";
        context_.Fail(kExitFailed, "cannot load " + path);
        return false;
    }
    return true;
}

}  // namespace tovrin::cli
