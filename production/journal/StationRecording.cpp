/*
 * Sets a station up to record production: choosing and opening the store, opening the journal in
 * the state folder, and building a JournalRecorder that can reopen the store. Jobs are checked
 * against the store: stored on first use, refused when retired or when their quantity is used up,
 * and loaded back from the store by name with the digest and signature checked again. A burner
 * working alone counts against a job's quantity by holding one chip and journaling an
 * unknown-outcome entry before work. It then settles that chip with the burner's outcome and a
 * flush.
 */
#include "production/journal/StationRecording.h"

#include <algorithm>
#include <filesystem>

#include "production/GangRun.h"
#include "production/job/JobSettings.h"
#include "production/journal/Delivery.h"
#include "production/store/Jobs.h"
#include "production/store/StoreChoice.h"

namespace tovrin::production::journal {

Status StartRecorder(StationRecording& recording, const std::string& display) {
    const RecordingPlace& place = recording.place;
    auto journal = StationJournal::Open(place.stateFolder / kJournalFileName);
    if (!journal) return journal.error();
    recording.journal.emplace(std::move(*journal));
    // Without an open store, the key comes from the display name the caller gives.
    store::ProductionStore* opened = recording.store ? &*recording.store : nullptr;
    const std::string key = StoreKey(opened ? opened->Display() : display);
    recording.recorder.emplace(*recording.journal, opened, key, place.series,
                               place.station.empty() ? HostName() : place.station);
    recording.recorder->SetReserve(place.reserve);
    // Captures place by reference. It lives in the heap-held recording, so it stays valid while
    // the recording does. Each reopen asks ChooseStore again instead of reusing the first
    // location.
    recording.recorder->SetReopen([&place]() -> Result<store::ProductionStore> {
        auto choice = store::ChooseStore(place.storeOption, place.stateFolder);
        if (!choice) return choice.error();
        return store::ProductionStore::Open(choice->location);
    });
    return Status::Ok();
}

Result<std::unique_ptr<StationRecording>> OpenStationRecording(RecordingPlace place) {
    auto choice = store::ChooseStore(place.storeOption, place.stateFolder);
    if (!choice) return choice.error();
    const store::StoreLocation& location = choice->location;
    // Only the default SQLite store gets its folder created here. An error is ignored, because
    // Open then reports the failure.
    if (choice->isDefault && location.engine == store::StoreLocation::Engine::Sqlite) {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(location.target).parent_path(), error);
    }
    auto recording = std::make_unique<StationRecording>();
    recording->place = std::move(place);
    auto opened = store::ProductionStore::Open(location);
    if (!opened) return opened.error();
    recording->store.emplace(std::move(*opened));
    if (Status started = StartRecorder(*recording, recording->store->Display()); !started)
        return started.error();
    return recording;
}

store::StoredJob ToStoredJob(const job::VerifiedJob& v) {
    const job::JobDocument& d = v.job.document;
    store::StoredJob s;
    s.name = d.name;
    s.sha256 = v.job.sha256;
    s.workOrder = d.workOrder;
    s.lot = d.lot;
    s.quantity = static_cast<int64_t>(d.quantity);
    s.created = job::JobTimeText(d.createdAt);
    s.signer = v.signer.principal + " " + v.signer.fingerprint;
    s.document.assign(v.job.bytes.begin(), v.job.bytes.end());
    s.signature = v.armoredSignature;
    return s;
}

JobAdmission AdmitJob(store::ProductionStore& opened, const job::VerifiedJob& verified) {
    const std::string& sha256 = verified.job.sha256;
    auto known = opened.JobByDigest(sha256);
    // A job the store lacks is added and then read back. A failed add turns known into that error.
    if (known && !*known) {
        if (Status added = opened.AddJob(ToStoredJob(verified), false); !added) known = added.error();
        if (known) known = opened.JobByDigest(sha256);
    }
    if (!known) return {JobRefusal::StoreFailed, known.error().message};
    if (*known && (*known)->retired) return {JobRefusal::Retired, *(*known)->retired};
    // Quantity 100 with 100 accepted is refused. An empty admission means the job may run.
    if (*known && (*known)->accepted >= (*known)->quantity)
        return {JobRefusal::QuantityReached, store::QuotaReachedMessage((*known)->quantity)};
    return {};
}

std::string RecordForJob(StationRecording& recording, const job::VerifiedJob& verified) {
    const job::JobDocument& document = verified.job.document;
    // Only a job that asks for serial blocks names the series; otherwise the recorder keeps its
    // own.
    std::string series = document.serialBlock > 0 ? document.serialSeries : std::string();
    if (recording.recorder) {
        if (!series.empty()) recording.recorder->SetSeries(series);
        recording.recorder->ForJob(verified.job.sha256);
    }
    return series;
}

// An existing path, a slash or the job extension marks a file; anything else is taken as the name
// of a published job.
bool NamesJobFile(const std::string& argument) {
    std::error_code error;
    return std::filesystem::exists(argument, error) || argument.find('/') != std::string::npos ||
           argument.ends_with(job::kJobFileExtension);
}

Result<job::VerifiedJob> TakePublishedJob(store::ProductionStore& opened, const std::string& name,
                                          const signature::AllowedSigners& signers, int64_t now) {
    auto stored = opened.NewestPublishedJob(name);
    if (!stored) return stored.error();
    if (!*stored) return Error{"no published job of this name that is not retired in " + opened.Display()};
    const store::StoredJob& s = **stored;
    auto loaded = job::LoadJobBytes(std::vector<uint8_t>(s.document.begin(), s.document.end()));
    if (!loaded) return loaded.error();
    // The stored document must hash to its recorded digest and carry the requested name before its
    // signature is checked.
    if (loaded->sha256 != s.sha256 || loaded->document.name != name)
        return Error{"the store's copy does not match its own digest or name"};
    return job::VerifyJob(std::move(*loaded), s.signature, signers, now);
}

Result<int64_t> QuotaLeft(store::ProductionStore& opened, const std::string& sha256) {
    auto known = opened.JobByDigest(sha256);
    if (!known) return known.error();
    if (!*known) return Error{"the store holds no job of digest " + sha256};
    // Clamped at 0, so 100 ordered with 103 accepted leaves 0, not -3.
    return std::max<int64_t>(0, (*known)->quantity - (*known)->accepted);
}

SoleBurnerJobCount::SoleBurnerJobCount(StationRecording& recording, OperationFacts facts, std::string burner,
                                       int64_t quantity)
    : recording_(recording), facts_(std::move(facts)), burner_(std::move(burner)), quantity_(quantity) {}

Status SoleBurnerJobCount::Hold(const image::ImageFacts& image) {
    if (!recording_.recorder) return Error{"no station journal is open"};
    JournalRecorder& recorder = *recording_.recorder;
    auto held = recorder.HoldChips(1);
    if (!held) return held.error();
    // The store held no chip, so the quantity is used up.
    if (*held == 0) return Error{store::QuotaReachedMessage(quantity_)};
    OperationRecord entry = MakeOperationRecord(facts_, burner_, BurnerOutcome{}, image, std::nullopt);
    entry.recordId = NewRecordId();
    // Journaled as if the station died now; Settle's record with the same id replaces it.
    entry.ok = false;
    entry.outcomeUnknown = true;
    entry.message = std::string(kOutcomeUnknownMessage);
    Status begun = entry.recordId.empty() ? Status(Error{"the kernel gave no random record id"})
                                          : recorder.Begin(std::span(&entry, 1));
    if (!begun) {
        (void)recorder.Flush();  // gives the held chip back
        return begun;
    }
    image_ = image;
    recordId_ = entry.recordId;
    return Status::Ok();
}

Status SoleBurnerJobCount::Settle(const BurnerOutcome& outcome) {
    if (!recording_.recorder || !image_) return Error{"no chip of the job's quantity is held"};
    OperationRecord record = MakeOperationRecord(facts_, burner_, outcome, *image_, std::nullopt);
    record.recordId = recordId_;
    // Cleared before recording, so a second Settle fails instead of counting twice.
    image_.reset();
    Status kept = recording_.recorder->Record(record, std::nullopt);
    Status delivered = recording_.recorder->Flush();
    // A journal error takes precedence over a delivery error.
    return kept ? delivered : kept;
}

}  // namespace tovrin::production::journal
