/*
 * Drives one burner through probe, download, verify and checksum read-back, collecting everything
 * it learns into a BurnerOutcome that callers read once the step is over. Probe must run first:
 * Download and ReadChecksum return at once for a member whose outcome is not present, so a member
 * that never answered, or was refused, is sent nothing. Fail and Refuse are the two ways an
 * outcome turns bad; Refuse also clears present, which takes the member out of every later step.
 * RunOnEachMember fans one piece of work out over all members and waits for them.
 */
#include "production/GangMember.h"

#include <thread>
#include <utility>
#include <vector>

#include "burner/Protocol.h"
#include "platform/easypod/AccessDoctor.h"
#include "platform/easypod/BurnerBackends.h"
#include "platform/easypod/EasyPod.h"

namespace tovrin::production {
namespace {

using burner::ExchangeOutcome;
using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the wall clock during a download cannot make
// elapsed jump or go negative.
std::chrono::milliseconds Since(Clock::time_point started) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
}

}  // namespace

std::string NoBurnerMessage(uint32_t connectResult, const std::string& reason) {
    // A denied open gets advice on access instead of a bare error; otherwise the reason is
    // appended in parentheses, so a reason of "timeout" gives "no burner answers (timeout)".
    if (connectResult == easypod::kPodAccessDenied)
        return "a burner is attached but this user may not open its hidraw node; " +
               easypod::NoAccessAdvice();
    return reason.empty() ? "no burner answers" : "no burner answers (" + reason + ")";
}

GangMember::GangMember(std::string selector, easypod::HidTransport& transport, burner::LinkEvents& events)
    : selector_(std::move(selector)), link_(transport, events) {}

// Clears ok but leaves present as it was, so a member that answered and then failed still counts
// as present.
void GangMember::Fail(std::string message) {
    outcome_.ok = false;
    outcome_.message = std::move(message);
}

void GangMember::Refuse(std::string message) {
    // With present cleared, PresentMembers drops the member and Download and ReadChecksum return
    // without touching the link.
    outcome_.present = false;
    Fail(std::move(message));
}

void GangMember::Probe() {
    // Each call overwrites present, burnerId and firmware, so the latest probe is the one the
    // outcome shows.
    const burner::Presence presence = link_.ProbeNow();
    outcome_.present = presence.present;
    outcome_.burnerId = presence.burnerId;
    outcome_.firmware = presence.firmware;
    if (!outcome_.present) Fail(NoBurnerMessage(presence.connectResult, presence.error));
}

void GangMember::Download(const burner::DownloadJob& job, bool verify) {
    if (!outcome_.present) return;
    // The job is copied into the member so that Image() and the later comparison read this job's
    // bytes.
    job_ = job;
    const auto started = Clock::now();
    const burner::DownloadOutcome ended = link_.Download(job_);
    outcome_.packets = ended.accepted;
    outcome_.resends = ended.resends;
    if (ended.Succeeded()) {
        outcome_.ok = true;
        outcome_.message = "downloaded";
        if (verify) Verify(job_.Image());
    } else {
        Fail(ended.reason);
        // A failed download with verify asked leaves verified false, so the record shows a
        // comparison was wanted but never made.
        if (verify) outcome_.verified = false;
    }
    // Measured after the verify, so elapsed covers the download and the read-back together.
    outcome_.elapsed = Since(started);
}

void GangMember::ReadChecksum(std::optional<std::span<const uint8_t>> reference) {
    if (!outcome_.present) return;
    const auto started = Clock::now();
    const burner::ChecksumReading reading = link_.ReadChipChecksum();
    outcome_.checksum = reading.reply;
    if (!outcome_.checksum) {
        Fail(burner::Explained(reading.outcome, reading.error));
        // verified is set only when a reference was given; without one it stays empty.
        if (reference) outcome_.verified = false;
    } else if (reference) {
        const auto differences = image::CompareChipChecksum(*outcome_.checksum, *reference);
        outcome_.verified = differences.empty();
        outcome_.ok = differences.empty();
        outcome_.message = differences.empty()
                               ? "the burner holds the image"
                               : "the burner holds another image: " + image::DescribeDifferences(differences);
    } else {
        outcome_.ok = true;
        outcome_.message = "read back";
    }
    outcome_.elapsed = Since(started);
}

void GangMember::Verify(std::span<const uint8_t> reference) {
    const burner::ChecksumReading reading = link_.ReadChipChecksum();
    outcome_.checksum = reading.reply;
    // Starts false so every early return leaves it false; on success ok is already true from the
    // download and only the message changes.
    outcome_.verified = false;
    if (!outcome_.checksum) {
        Fail("downloaded, but the checksum read-back failed: " +
             burner::Explained(reading.outcome, reading.error));
        return;
    }
    const auto differences = image::CompareChipChecksum(*outcome_.checksum, reference);
    if (!differences.empty()) {
        Fail("downloaded, but the burner's checksums disagree with the image: " +
             image::DescribeDifferences(differences));
        return;
    }
    outcome_.verified = true;
    outcome_.message = "downloaded and verified";
}

void RunOnEachMember(std::span<GangMember* const> members, const std::function<void(GangMember&)>& work) {
    // A single member runs on the calling thread, with no thread started.
    if (members.size() == 1) {
        work(*members[0]);
        return;
    }
    // Each jthread joins when the vector is destroyed at the end of the function, so it returns
    // only once every member's work has finished; that is also why work may be captured by
    // reference.
    std::vector<std::jthread> threads;
    threads.reserve(members.size());
    for (GangMember* member : members) threads.emplace_back([member, &work] { work(*member); });
}

}  // namespace tovrin::production
