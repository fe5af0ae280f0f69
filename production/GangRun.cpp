/*
 * Runs a download or a checksum read-back over a gang of members, and keeps one record per member
 * through RecordKeeper. A download goes in a fixed order: header built, every member probed in
 * parallel, duplicate burners refused, absent members recorded, questions asked once, serial
 * blocks drawn or chips held, members beyond the allowance refused, entries journaled with Begin,
 * and only then the parallel downloads, each followed by Keep. RecordKeeper is shared by the
 * member threads and guards its failures, pending records and record ids with one mutex. The
 * caller calls Flush once the run is over and reads Failures after it.
 */
#include "production/GangRun.h"

#include <algorithm>
#include <map>

#include "image/ImageForBurner.h"
#include "image/Workbench.h"
#include "platform/text/HexText.h"

namespace tovrin::production {

namespace {

GangRunResult Stopped(GangStop stop, std::string reason) {
    return {stop, std::move(reason)};
}

}  // namespace

// log_ is a reference to the caller's optional, so that optional must outlive the keeper.
RecordKeeper::RecordKeeper(const std::optional<AuditLog>& log, ProductionRecorder* store,
                           OperationFacts facts)
    : log_(log), store_(store), facts_(std::move(facts)) {}

bool RecordKeeper::Begin(std::span<GangMember* const> members, std::span<const image::ImageFacts> images,
                         std::span<const std::optional<SerialBlock>> blocks) {
    // With no store, or no members, there is nothing to journal and the run may go on.
    if (!store_ || members.empty()) return true;
    std::vector<OperationRecord> entries;
    Status begun;
    // The loop stops at the first member whose id could not be made; the loop below reads entries
    // only when begun still holds.
    for (std::size_t i = 0; i < members.size() && begun; ++i) {
        OperationRecord entry = MakeOperationRecord(facts_, *members[i], images[i], blocks[i]);
        entry.recordId = NewRecordId();
        entry.ok = false;
        entry.outcomeUnknown = true;
        entry.message = std::string(kOutcomeUnknownMessage);
        if (entry.recordId.empty()) begun = Error{"the kernel gave no random record id"};
        entries.push_back(std::move(entry));
    }
    // One call for all entries, so either every member is journaled or none is.
    if (begun) begun = store_->Begin(entries);
    std::lock_guard lock(mutex_);
    // On success each member's id is kept for Keep; on failure every member gets its own failure
    // line.
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (begun)
            recordIds_[members[i]] = entries[i].recordId;
        else
            failures_.push_back("[" + members[i]->Selector() + "] " + begun.error().message +
                                "; nothing was sent to it");
    }
    return begun.ok();
}

void RecordKeeper::Keep(const GangMember& member, const image::ImageFacts& image,
                        const std::optional<SerialBlock>& block) {
    // Neither a log nor a store given: there is nowhere to write a record.
    if (!log_ && !store_) return;
    OperationRecord record = MakeOperationRecord(facts_, member, image, block);
    {
        std::lock_guard lock(mutex_);
        const auto begun = recordIds_.find(&member);
        // A member journaled by Begin reuses its id so its outcome takes the place of the
        // outcome-unknown entry; an absent or refused member gets a fresh id.
        record.recordId = begun != recordIds_.end() ? begun->second : NewRecordId();
    }
    // The log and the store are written outside the lock, so member threads write at the same
    // time.
    std::vector<Status> written;
    if (log_) written.push_back(log_->Append(record));
    if (store_) written.push_back(store_->Record(record, block));
    std::lock_guard lock(mutex_);
    // When a store is given its status is the last one pushed; only a record the store accepted
    // waits for the flush.
    if (store_ && written.back()) unflushed_.push_back(record);
    for (const Status& status : written)
        if (!status) failures_.push_back("[" + member.Selector() + "] " + status.error().message);
}

void RecordKeeper::Flush() {
    if (!store_) return;
    Status written = store_->Flush();
    std::lock_guard lock(mutex_);
    // The pending records are taken out under the lock and the vector is cleared, since a
    // moved-from vector is left in a valid but unspecified state.
    std::vector<OperationRecord> lost = std::move(unflushed_);
    unflushed_.clear();
    if (written) return;
    // A store that keeps undelivered records gets a single failure line, without the list of
    // records.
    if (store_->KeepsUndelivered()) {
        failures_.push_back(
            std::string("[").append(store_->Name()).append("] ").append(written.error().message));
        return;
    }
    // The store's transaction took every record of the gang with it: name
    // each one, so the chips and blocks can be put right from the log.
    std::string message = written.error().message;
    if (!lost.empty()) {
        message += "; not recorded in the store:";
        // One line per lost record with the burner and outcome, and its block id and the block's
        // count, start and step when it had one.
        for (const OperationRecord& r : lost) {
            message += "\n  " + r.burner + ": " + std::string(OutcomeOf(r));
            if (r.blockId) message += ", block " + std::to_string(*r.blockId);
            if (const auto& b = r.serialBlock)
                message += " (" + std::to_string(b->count) + " codes from " + text::HexDigitsOf(b->start, 8) +
                           " in steps of " + text::HexDigitsOf(b->step, 8) + ", still reserved)";
        }
        if (log_) {
            // The log also gets one store-failure line naming every lost record, and the message
            // says whether that line was written.
            if (Status noted =
                    log_->AppendLine(StoreFailureLine(store_->Name(), written.error().message, lost));
                noted)
                message += "\n  the audit log " + log_->Path().string() + " holds each of them";
            else
                message += "\n  " + noted.error().message;
        }
    }
    failures_.push_back(std::string("[").append(store_->Name()).append("] ").append(message));
}

std::vector<std::string> RecordKeeper::Failures() const {
    // Returns a copy taken under the lock.
    std::lock_guard lock(mutex_);
    return failures_;
}

std::vector<GangMember*> PresentMembers(std::span<GangMember* const> members) {
    // Keeps the order of members, so indexes into the result follow the caller's order.
    std::vector<GangMember*> present;
    for (GangMember* member : members)
        if (member->Outcome().present) present.push_back(member);
    return present;
}

std::size_t RefuseSameBurners(std::span<GangMember* const> members) {
    // Groups present members by burner identity; a member whose probe gave no identity can never
    // be refused here.
    std::map<uint32_t, std::vector<GangMember*>> byIdentity;
    for (GangMember* member : PresentMembers(members))
        if (member->Outcome().burnerId) byIdentity[*member->Outcome().burnerId].push_back(member);
    std::size_t refused = 0;
    for (const auto& [id, same] : byIdentity) {
        if (same.size() < 2) continue;
        std::string selectors;
        for (const GangMember* member : same)
            selectors += (selectors.empty() ? "" : ", ") + member->Selector();
        // Every member of a group is refused, none kept: with selectors "a" and "b" on one
        // identity both get "reached through a, b" and 2 is returned.
        for (GangMember* member : same) {
            member->Refuse("one burner (identity " + text::HexDigitsOf(id, 8) + ") is reached through " +
                           selectors + "; nothing was sent to it");
            ++refused;
        }
    }
    return refused;
}

GangRunResult RunGangDownload(image::Workbench& workbench, std::span<GangMember* const> members,
                              image::QuestionAsker& asker, const GangDownloadOptions& options,
                              RecordKeeper& records) {
    // The header is built before any burner is probed, so a missing chip definition stops the run
    // without touching hardware.
    const image::PreparedDownload built = image::BuildDownloadHeader(workbench);
    if (built.result != image::Preparation::Ready) return Stopped(GangStop::NoChip, built.reason);

    RunOnEachMember(members, [](GangMember& member) { member.Probe(); });
    RefuseSameBurners(members);
    const image::ImageFacts builtFacts = image::FactsOfImage(workbench);
    // Members absent after the probe or refused as duplicates are recorded now, with the built
    // image's facts and no block.
    for (const GangMember* member : members)
        if (!member->Outcome().present) records.Keep(*member, builtFacts, std::nullopt);
    std::vector<GangMember*> present = PresentMembers(members);
    // No burner present: the run ends with stop None, and each member's outcome tells why.
    if (present.empty()) return {};

    // Asked once for the whole gang, on the calling thread.
    const image::PreparedDownload prepared = image::AskDownloadQuestions(workbench, asker);
    switch (prepared.result) {
        case image::Preparation::Ready:
            break;
        case image::Preparation::NoChip:
            return Stopped(GangStop::NoChip, prepared.reason);
        case image::Preparation::Declined:
            return Stopped(GangStop::Declined, prepared.reason);
        case image::Preparation::SaveFailed:
            return Stopped(GangStop::SaveFailed, prepared.reason);
    }

    std::vector<std::optional<SerialBlock>> blocks(present.size());
    // Each present member starts with a copy of the prepared job and the workbench's facts; serial
    // blocks replace them below.
    std::vector<burner::DownloadJob> jobs(present.size(), *prepared.job);
    std::vector<image::ImageFacts> facts(present.size(), image::FactsOfImage(workbench));
    std::size_t allowed = present.size();
    // Blocks are drawn in the order of the present members; the store may hand out fewer than
    // asked, so with four present and three blocks drawn, allowed is three and the fourth is
    // refused below.
    if (options.serials && options.serialBlock > 0) {
        const image::ImageFacts shared = facts.front();
        if (!shared.rollingCode) return Stopped(GangStop::RollingCodeOff, std::string(kRollingCodeOffReason));
        std::vector<SerialBlockRequest> requests;
        for (const GangMember* member : present)
            requests.push_back({member->Selector(), member->Outcome().burnerId});
        auto drawn =
            options.serials->DrawBlocks(requests, options.serialBlock, shared.step, shared.initialValue);
        if (!drawn) return Stopped(GangStop::StoreFailed, drawn.error().message + "; nothing was sent");
        allowed = std::min(allowed, drawn->size());
        for (std::size_t i = 0; i < allowed; ++i) {
            blocks[i] = (*drawn)[i];
            // Only the image differs; the patterns stay shared.
            image::BurnerImage made = image::ImageForBurner(workbench, blocks[i]->start);
            jobs[i].image =
                burner::SharedBytes(std::make_shared<const std::vector<uint8_t>>(std::move(made.bytes)));
            facts[i] = std::move(made.facts);
        }
    } else if (options.serials) {
        // Without a block size the store only says how many chips may go ahead.
        auto held = options.serials->HoldChips(present.size());
        if (!held) return Stopped(GangStop::StoreFailed, held.error().message + "; nothing was sent");
        allowed = std::min(allowed, *held);
    }
    // Burners past what a job's quantity leaves are sent nothing.
    for (std::size_t i = allowed; i < present.size(); ++i) {
        present[i]->Refuse(options.quotaReached + "; nothing was sent to it");
        records.Keep(*present[i], facts[i], std::nullopt);
    }
    present.resize(allowed);

    // A chip whose record cannot be kept is a chip not programmed.
    if (!records.Begin(present, facts, blocks)) {
        for (GangMember* member : present)
            member->Refuse("its record could not be journaled; nothing was sent to it");
        return {};
    }
    // The work receives only a member, so this map gives each its index into jobs, facts and
    // blocks.
    std::map<const GangMember*, std::size_t> position;
    for (std::size_t i = 0; i < present.size(); ++i) position[present[i]] = i;
    // Each thread touches only its own member and its own index; Keep takes the keeper's lock
    // itself.
    RunOnEachMember(present, [&](GangMember& member) {
        const std::size_t i = position.at(&member);
        member.Download(jobs[i], options.verify);
        records.Keep(member, facts[i], blocks[i]);
    });
    return {};
}

GangRunResult RunGangChecksum(image::Workbench& workbench, std::span<GangMember* const> members,
                              bool compareWithImage, RecordKeeper& records,
                              const RecordedBlockStart& recorded) {
    // The header is built first, so the reference bytes and facts below come from the built image.
    workbench.BuildHeader();
    const std::vector<uint8_t>& reference = workbench.ProgrammingImage();
    const image::ImageFacts referenceFacts = image::FactsOfImage(workbench);
    RunOnEachMember(members, [](GangMember& member) { member.Probe(); });
    // The store is asked from this thread only: it is not for several at once.
    std::map<const GangMember*, image::BurnerImage> own;
    // A lookup is made only when comparing, when a lookup was given and the rolling code is on; a
    // lookup error stops the run before anything is read.
    if (compareWithImage && recorded && referenceFacts.rollingCode) {
        for (const GangMember* member : PresentMembers(members)) {
            if (!member->Outcome().burnerId) continue;
            auto start = recorded(*member->Outcome().burnerId);
            if (!start) return Stopped(GangStop::StoreFailed, start.error().message + "; nothing was read");
            // A burner with no recorded block has no entry and is compared with the shared
            // reference.
            if (*start) own.emplace(member, image::ImageForBurner(workbench, **start));
        }
    }
    // own is only read on the member threads; an absent member's ReadChecksum returns at once, but
    // the member is still recorded.
    RunOnEachMember(members, [&](GangMember& member) {
        const auto mine = own.find(&member);
        const bool hasOwn = mine != own.end();
        if (compareWithImage) {
            member.ReadChecksum(std::span<const uint8_t>(hasOwn ? mine->second.bytes : reference));
        } else {
            member.ReadChecksum(std::nullopt);
        }
        // A burner with its own image is recorded with that image's facts, so the record carries
        // its block's rolling-code start.
        records.Keep(member, hasOwn ? mine->second.facts : referenceFacts, std::nullopt);
    });
    return {};
}

}  // namespace tovrin::production
