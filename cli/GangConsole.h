#pragma once

#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "burner/LinkEvents.h"
#include "cli/ProgressLines.h"

namespace tovrin::cli {

// The output of several burners at once. On a terminal each burner has one
// line of a block at the bottom that is rewritten in place, and whatever
// else is said goes above the block; otherwise every event is a plain line
// prefixed with its burner, progress at most once a second, so logs of a
// gang stay readable.
class GangConsole {
public:
    GangConsole(std::ostream& out, std::ostream& err, std::vector<std::string> burners,
                TerminalDrawing drawing);

    // The events of burner index, for its link; used from its own thread.
    std::unique_ptr<burner::LinkEvents> EventsFor(std::size_t index);

    void SetLine(std::size_t index, const std::string& text);
    void Progress(std::size_t index, std::size_t done, std::size_t total);
    void Note(std::size_t index, const std::string& text, bool isError);
    // Text that belongs to no burner (a question and its answer).
    void Print(const std::string& text, bool isError);

private:
    // Each expects the mutex held.
    void DrawLine(std::size_t index);
    void PrintAboveBlock(const std::string& text, bool isError);

    std::mutex mutex_;
    std::ostream& out_;
    std::ostream& err_;
    std::vector<std::string> burners_;
    std::vector<std::string> lines_;
    std::vector<ProgressThrottle> throttles_;
    TerminalDrawing drawing_;
    bool started_ = false;  // the block is drawn and the cursor stands below it
};

}  // namespace tovrin::cli
