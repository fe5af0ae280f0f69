/*
 * Puts the burner link's events and the download's questions on the console: reports and progress
 * go to standard output, failure notices and declined confirmations to standard error. Progress is
 * either a bar redrawn in place or throttled plain lines, and questions are answered from --yes
 * and --save instead of being asked.
 */
#include "cli/ConsoleBurnerEvents.h"

#include "burner/ProgressCaption.h"
#include "cli/TextFormat.h"

namespace tovrin::cli {
namespace {
constexpr std::size_t kBarWidth = 40;
}

ConsoleLinkEvents::ConsoleLinkEvents(std::ostream& out, std::ostream& err, bool progressBar, bool quiet)
    : out_(out), err_(err), progressBar_(progressBar), quiet_(quiet) {}

void ConsoleLinkEvents::Report(std::string_view text) {
    // Every report is kept, even when quiet, so Reports() can return them afterwards.
    reports_.push_back(WithLineFeeds(text));
    if (!quiet_) out_ << reports_.back() << "\n" << std::flush;
}

void ConsoleLinkEvents::Progress(std::size_t done, std::size_t total) {
    const std::string caption = burner::ProgressCaption(static_cast<int>(done), static_cast<int>(total));
    if (!progressBar_) {
        if (throttle_.ShouldPrint(done, total, ProgressThrottle::Clock::now())) out_ << caption << "\n";
        return;
    }
    // The filled cells are proportional: done 5 of total 20 with the 40-cell bar gives 10 '#' and
    // 30 '.'; a zero total draws an empty bar.
    const std::size_t filled = total > 0 ? (done * kBarWidth) / total : 0;
    const std::string line =
        caption + " [" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "]";
    // \r and ESC[2K return to the line's start and clear it, so each call overwrites the previous
    // bar; one column is left free so the line never reaches the edge.
    out_ << "\r\033[2K" << FitColumns(line, columns_ > 0 ? columns_ - 1 : 0) << std::flush;
    barShown_ = true;
    // The window hides its progress before the last image packet goes out.
    if (done + 1 == total) EndProgressBar();
}

void ConsoleLinkEvents::EndProgressBar() {
    if (barShown_) out_ << "\n" << std::flush;
    barShown_ = false;
}

void ConsoleLinkEvents::DownloadFailed(std::string_view notice) {
    // Any open bar line is closed first so that the notice starts on a line of its own.
    EndProgressBar();
    err_ << "tovrin-cli: " << WithLineFeeds(notice) << "\n";
}

ConsoleAsker::ConsoleAsker(std::ostream& out, std::ostream& err, ConsoleAnswers answers)
    : out_(out), err_(err), answers_(answers) {}

void ConsoleAsker::Say(const std::string& text, bool isError) {
    // With a printer set, as in a gang, the text goes through it instead of the streams.
    if (printer_)
        printer_(text, isError);
    else
        (isError ? err_ : out_) << text << "\n" << std::flush;
}

bool ConsoleAsker::Ask(image::Question kind, std::string_view question) {
    // Only the overwrite question follows --save; every other question follows --yes.
    const bool isSaveQuestion = kind == image::Question::OverwriteSource;
    const bool yes = isSaveQuestion ? answers_.save : answers_.confirm;
    if (yes) {
        Say(WithLineFeeds(question) + "Yes", false);
        return true;
    }
    if (isSaveQuestion) {
        // Declining to save does not end the download.
        Say(WithLineFeeds(question) + "No (pass --save to write the project file)", false);
        return false;
    }
    // Only a declined confirmation is recorded, since it is the one that ends the command.
    declined_ = std::string(question);
    Say("tovrin-cli: " + WithLineFeeds(question) + "\ntovrin-cli: answered No; pass --yes to confirm", true);
    return false;
}

}  // namespace tovrin::cli
