#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/DownloadPreparation.h"
#include "production/AuditLog.h"
#include "production/GangMember.h"
#include "production/OperationRecord.h"
#include "production/ProductionRecorder.h"
#include "production/SerialBlocks.h"

namespace tovrin::image {
class Workbench;
}

namespace tovrin::production {

// Keeps one record per member, in the audit log and in the production
// store, whichever are given; a record that cannot be written is kept as a
// failure for the caller to report. Members call it from their own threads.
class RecordKeeper {
public:
    RecordKeeper(const std::optional<AuditLog>& log, ProductionRecorder* store, OperationFacts facts);

    // Before anything is sent to any member: their entries, outcome unknown,
    // in the store's journal, written together. False (a failure kept for
    // each) when they cannot be written: no burner may be programmed.
    bool Begin(std::span<GangMember* const> members, std::span<const image::ImageFacts> images,
               std::span<const std::optional<SerialBlock>> blocks);
    void Keep(const GangMember& member, const image::ImageFacts& image,
              const std::optional<SerialBlock>& block);
    // Writes what the store keeps until the gang ends; call it once the run
    // is over, before Failures.
    void Flush();
    // "[selector] why", one per record that could not be written.
    std::vector<std::string> Failures() const;

private:
    const std::optional<AuditLog>& log_;
    ProductionRecorder* store_;
    OperationFacts facts_;
    mutable std::mutex mutex_;
    std::vector<std::string> failures_;
    // What the store was given since its last flush.
    std::vector<OperationRecord> unflushed_;
    // Each begun member's record id, so its outcome replaces its entry.
    std::map<const GangMember*, std::string> recordIds_;
};

// What an entry says until its burner answers.
inline constexpr std::string_view kOutcomeUnknownMessage =
    "the station stopped before this burner's outcome was known; the chip may carry the block's codes";

struct GangDownloadOptions {
    bool verify = false;  // read the checksums back and compare them with each burner's image
    // With a store and a block size, each burner gets its own block of
    // serialBlock rolling codes, its image starting at the block's first.
    ProductionRecorder* serials = nullptr;
    uint32_t serialBlock = 0;
    // Why a burner past what a job's quantity leaves gets nothing; the
    // recorder decides how many go ahead (ProductionRecorder::HoldChips).
    std::string quotaReached{};
};

// Why a gang run stopped before anything was sent to any burner.
enum class GangStop {
    None,            // the run went on; each member's outcome tells how it ended
    NoChip,          // no chip definition is selected
    Declined,        // a question was answered No
    SaveFailed,      // the project file could not be written
    RollingCodeOff,  // serial blocks were asked for while the rolling code is disabled
    StoreFailed,     // the store could not hand out the blocks
};

// Why a gang stops when serial blocks are asked for without a rolling code.
inline constexpr std::string_view kRollingCodeOffReason =
    "the rolling code is disabled (see --rolling-code); nothing was sent";

struct GangRunResult {
    GangStop stop = GangStop::None;
    std::string reason;  // why, when it stopped
};

// A gang download: the header built, every member probed, two members that
// are one burner refused, the questions asked once, each burner's image made
// from the Workbench and its rolling-code start, then downloaded (and
// verified) on all burners at once, each recorded.
GangRunResult RunGangDownload(image::Workbench& workbench, std::span<GangMember* const> members,
                              image::QuestionAsker& asker, const GangDownloadOptions& options,
                              RecordKeeper& records);

// The rolling-code start of the block a store recorded for a burner
// identity, if it recorded one.
using RecordedBlockStart = std::function<Result<std::optional<uint32_t>>(uint32_t burnerId)>;

// A gang checksum read-back: every member probed and read; with
// compareWithImage each reply is compared with the Workbench's image, or,
// when the rolling code is on and recorded knows the burner's block, with
// the image that block's start made (each burner of a serial-numbered gang
// holds its own).
GangRunResult RunGangChecksum(image::Workbench& workbench, std::span<GangMember* const> members,
                              bool compareWithImage, RecordKeeper& records,
                              const RecordedBlockStart& recorded = {});

// Members that answered the probe and were not refused.
std::vector<GangMember*> PresentMembers(std::span<GangMember* const> members);

// Refuses every present member whose identity another present member shares:
// one burner reached through two selectors. Returns how many were refused.
std::size_t RefuseSameBurners(std::span<GangMember* const> members);

}  // namespace tovrin::production
