/*
 * Lets several burners, each on its own thread, share one console. Each burner gets a
 * GangMemberEvents that forwards its link events to the console under its index, and the streams
 * are written with the mutex held. In live mode the console reserves one row per burner at the
 * bottom and rewrites a burner's row with cursor escapes, printing any other text above the block;
 * otherwise every event becomes one prefixed line, with progress throttled per burner.
 */
#include "cli/GangConsole.h"

#include <cstdio>

#include "burner/ProgressCaption.h"
#include "cli/TextFormat.h"

namespace tovrin::cli {
namespace {

// A burner's events printed through the shared console.
class GangMemberEvents final : public burner::LinkEvents {
public:
    GangMemberEvents(GangConsole& console, std::size_t index) : console_(console), index_(index) {}

    void Report(std::string_view text) override { console_.Note(index_, WithLineFeeds(text), false); }
    void Progress(std::size_t done, std::size_t total) override { console_.Progress(index_, done, total); }
    void DownloadFailed(std::string_view notice) override {
        console_.Note(index_, WithLineFeeds(notice), true);
    }

private:
    GangConsole& console_;
    std::size_t index_;
};

// A note must fit its burner's single row: "\r\n  done" becomes four spaces and "done", then
// "done"; text of only breaks and spaces becomes empty, and Note drops it.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

}  // namespace

GangConsole::GangConsole(std::ostream& out, std::ostream& err, std::vector<std::string> burners,
                         TerminalDrawing drawing)
    : out_(out),
      err_(err),
      burners_(std::move(burners)),
      lines_(burners_.size()),
      throttles_(burners_.size()),
      drawing_(drawing) {}

std::unique_ptr<burner::LinkEvents> GangConsole::EventsFor(std::size_t index) {
    return std::make_unique<GangMemberEvents>(*this, index);
}

void GangConsole::DrawLine(std::size_t index) {
    // A line wider than the terminal would wrap and take two rows: the
    // block's rows are counted, so each is cut to one row.
    const std::string line = FitColumns("[" + burners_[index] + "] " + lines_[index],
                                        drawing_.columns > 0 ? drawing_.columns - 1 : 0);
    // Up to the burner's row, rewrite it, back down below the block.
    const std::size_t up = burners_.size() - index;
    // ESC[nA moves up, ESC[2K clears the row and ESC[nB comes back; with 3 burners, index 0 is 3
    // rows above the cursor below the block and index 2 is 1 row above it.
    out_ << "\033[" << up << "A\r\033[2K" << line << "\033[" << up << "B\r" << std::flush;
}

void GangConsole::SetLine(std::size_t index, const std::string& text) {
    std::lock_guard lock(mutex_);
    lines_[index] = text;
    if (!drawing_.live) {
        out_ << "[" << burners_[index] << "] " << text << "\n" << std::flush;
        return;
    }
    if (!started_) {
        // The first live line reserves one empty row per burner, leaving the cursor below the
        // block that DrawLine counts from.
        for (std::size_t i = 0; i < burners_.size(); ++i) out_ << "\n";
        started_ = true;
    }
    DrawLine(index);
}

void GangConsole::Progress(std::size_t index, std::size_t done, std::size_t total) {
    const std::string caption = burner::ProgressCaption(static_cast<int>(done), static_cast<int>(total));
    // Only plain output is throttled; a live row just overwrites itself. The lock ends with this
    // block, before SetLine takes the same mutex, which is not recursive.
    if (!drawing_.live) {
        std::lock_guard lock(mutex_);
        if (!throttles_[index].ShouldPrint(done, total, ProgressThrottle::Clock::now())) return;
    }
    SetLine(index, caption);
}

void GangConsole::PrintAboveBlock(const std::string& text, bool isError) {
    // Before the block exists there is nothing to move, so the text is printed directly.
    if (!drawing_.live || !started_) {
        (isError ? err_ : out_) << text << "\n" << std::flush;
        return;
    }
    // Both streams reach the same screen: clear the block, say the text
    // where it stood, and draw the block again below it.
    out_ << "\033[" << burners_.size() << "A\r\033[J" << std::flush;
    (isError ? err_ : out_) << text << "\n" << std::flush;
    for (std::size_t i = 0; i < burners_.size(); ++i) out_ << "\n";
    for (std::size_t i = 0; i < burners_.size(); ++i) DrawLine(i);
}

void GangConsole::Note(std::size_t index, const std::string& text, bool isError) {
    const std::string line = OneLine(text);
    if (line.empty()) return;
    // A live ordinary note replaces the burner's row; errors, and every note in plain mode, are
    // printed as a separate prefixed line.
    if (drawing_.live && !isError) {
        SetLine(index, line);
        return;
    }
    std::lock_guard lock(mutex_);
    PrintAboveBlock((isError ? "tovrin-cli: [" : "[") + burners_[index] + "] " + line, isError);
}

void GangConsole::Print(const std::string& text, bool isError) {
    std::lock_guard lock(mutex_);
    std::string trimmed = text;
    while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
    PrintAboveBlock(trimmed, isError);
}

}  // namespace tovrin::cli
