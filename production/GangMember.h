#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "burner/BurnerLink.h"
#include "burner/DownloadJob.h"
#include "burner/LinkEvents.h"
#include "image/ChipChecksumCheck.h"
#include "platform/easypod/HidTransport.h"

namespace tovrin::production {

// How one burner's part of a gang ended.
struct BurnerOutcome {
    bool present = false;  // it answered the probe and was not refused
    bool ok = false;
    std::string message;
    std::optional<uint32_t> burnerId;
    std::optional<std::string> firmware;  // the burner's own 8-bit text
    std::size_t packets = 0;
    std::size_t resends = 0;
    std::chrono::milliseconds elapsed{0};
    std::optional<bool> verified;  // only when a comparison was asked for
    std::optional<burner::ChipChecksumReply> checksum;
};

// One burner of a gang: its own transport, events and link, and the job it
// is given. Nothing in it is shared with another member, so members run on
// threads of their own; the job's bytes they share are read-only.
class GangMember {
public:
    // The transport and events must outlive the member; neither may be
    // used by another thread while the member runs.
    GangMember(std::string selector, easypod::HidTransport& transport, burner::LinkEvents& events);

    const std::string& Selector() const { return selector_; }
    const BurnerOutcome& Outcome() const { return outcome_; }

    // The probe as the main dialog's first one: identifies the burner.
    void Probe();
    // Takes the member out of the run before anything is sent to it.
    void Refuse(std::string message);
    // The download of the job, then with verify the chip-checksum read-back
    // compared with the job's image header. Only for a member that answered.
    void Download(const burner::DownloadJob& job, bool verify);
    // The image of the latest job (empty before one).
    std::span<const uint8_t> Image() const { return job_.Image(); }
    // The chip-checksum read-back, compared with reference when given.
    void ReadChecksum(std::optional<std::span<const uint8_t>> reference);

private:
    void Verify(std::span<const uint8_t> reference);
    void Fail(std::string message);

    std::string selector_;
    burner::BurnerLink link_;
    burner::DownloadJob job_;
    BurnerOutcome outcome_;
};

// Runs work on every member at once, each on its own thread, and returns
// when all are done.
void RunOnEachMember(std::span<GangMember* const> members, const std::function<void(GangMember&)>& work);

// Why a probe found no burner.
std::string NoBurnerMessage(uint32_t connectResult, const std::string& reason);

}  // namespace tovrin::production
