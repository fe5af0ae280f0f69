#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "burner/LinkEvents.h"
#include "cli/ProgressLines.h"
#include "image/DownloadPreparation.h"

namespace tovrin::cli {

// How the command line answers the main dialog's questions.
struct ConsoleAnswers {
    bool confirm = false;  // --yes: the open/short warning and the FT+PROGRAM confirmation
    bool save = false;     // --save: the question whether to overwrite the source
};

// The burner link's events on a terminal: reports on standard output, the
// notice of a failed download on standard error, a progress bar on a
// terminal (otherwise a plain line for the first and the last packet and at
// most one a second between them).
class ConsoleLinkEvents final : public burner::LinkEvents {
public:
    ConsoleLinkEvents(std::ostream& out, std::ostream& err, bool progressBar, bool quiet = false);
    // The terminal's width: the bar's line is cut to it so that it never wraps.
    void SetColumns(std::size_t columns) { columns_ = columns; }

    void Progress(std::size_t done, std::size_t total) override;
    void Report(std::string_view text) override;
    void DownloadFailed(std::string_view notice) override;

    // Every status report so far, CR LF as LF.
    const std::vector<std::string>& Reports() const { return reports_; }

private:
    void EndProgressBar();

    std::ostream& out_;
    std::ostream& err_;
    bool progressBar_;
    bool quiet_;
    std::size_t columns_ = 0;
    ProgressThrottle throttle_;
    bool barShown_ = false;
    std::vector<std::string> reports_;
};

// The download's questions answered from the command line, each printed.
class ConsoleAsker final : public image::QuestionAsker {
public:
    ConsoleAsker(std::ostream& out, std::ostream& err, ConsoleAnswers answers);
    // Where the questions go instead of the streams (a gang's live block
    // keeps them above itself).
    using Printer = std::function<void(const std::string& text, bool isError)>;
    void PrintThrough(Printer printer) { printer_ = std::move(printer); }

    bool Ask(image::Question kind, std::string_view text) override;
    // The question the user declined, when one ended the command.
    const std::optional<std::string>& DeclinedQuestion() const { return declined_; }

private:
    std::ostream& out_;
    std::ostream& err_;
    void Say(const std::string& text, bool isError);

    ConsoleAnswers answers_;
    Printer printer_;
    std::optional<std::string> declined_;
};

}  // namespace tovrin::cli
