#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "image/ImageForBurner.h"
#include "platform/signature/AllowedSigners.h"
#include "platform/system/Result.h"
#include "production/GangMember.h"
#include "production/OperationRecord.h"
#include "production/job/JobVerification.h"
#include "production/journal/JournalRecorder.h"
#include "production/journal/StationJournal.h"
#include "production/store/ProductionStore.h"

namespace tovrin::production::journal {

struct RecordingPlace {
    std::optional<std::string> storeOption;  // --store; else TOVRIN_STORE, else the default
    std::filesystem::path stateFolder;
    std::string series{store::kDefaultSeries};
    std::string station;   // empty: this host's name
    uint32_t reserve = 0;  // blocks per series held ahead for outages
};

// Where a station's records go: the store (absent when it could not be
// reached), the station journal and the recorder over both. Every program
// that downloads at a station opens it the same way. The recorder refers to
// the journal and the place, so a recording stays where it was made.
struct StationRecording {
    RecordingPlace place;
    std::optional<store::ProductionStore> store;
    std::optional<StationJournal> journal;
    std::optional<JournalRecorder> recorder;
    ProductionRecorder* Recorder() { return recorder ? &*recorder : nullptr; }
};

// Opens the journal and starts the recorder over recording.store, or, when
// that could not be reached, over the store shown as display. The recorder
// reaches the store again through recording.place after a lost connection.
Status StartRecorder(StationRecording& recording, const std::string& display);

// The chosen store, which must be reached, and the recorder over it. The
// default SQLite store's folder is made on first use.
Result<std::unique_ptr<StationRecording>> OpenStationRecording(RecordingPlace place);

// The store's row for a verified job.
store::StoredJob ToStoredJob(const job::VerifiedJob& verified);

// Why the store refuses to count a job; None when it may run.
enum class JobRefusal { None, StoreFailed, Retired, QuantityReached };
struct JobAdmission {
    JobRefusal refusal = JobRefusal::None;
    std::string message;  // the store's error, the retirement time, or the quantity reached
};
// The store's record of the job, added when new; refused when retired or
// when its quantity is used up. Checked again with each draw; this spares
// a burner's probe.
JobAdmission AdmitJob(store::ProductionStore& store, const job::VerifiedJob& verified);

// From now on the recorder holds and settles the job's quantity, and draws
// from the job's own series. The series it draws from is returned.
std::string RecordForJob(StationRecording& recording, const job::VerifiedJob& verified);

// An argument naming a file that exists, or holding a '/' or ending in the
// job extension, is a job file; anything else names a published job.
bool NamesJobFile(const std::string& argument);

// The store's newest published, not retired version of name, verified at
// this station like a file; the error says why not.
Result<job::VerifiedJob> TakePublishedJob(store::ProductionStore& store, const std::string& name,
                                          const signature::AllowedSigners& signers, int64_t nowUnixSeconds);

// Chips of the job's quantity not yet accepted, as the store counts them.
Result<int64_t> QuotaLeft(store::ProductionStore& store, const std::string& sha256);

// One burner's downloads for a job, one at a time: a chip of the quantity
// held and journaled before anything is sent, its outcome journaled and the
// quantity settled in the store as it ends.
class SoleBurnerJobCount {
public:
    SoleBurnerJobCount(StationRecording& recording, OperationFacts facts, std::string burner,
                       int64_t quantity);
    // Holds a chip: the quantity-reached message when none is left; nothing
    // may be sent after an error.
    Status Hold(const image::ImageFacts& image);
    // The held chip's outcome, delivered; the quantity is settled with it.
    Status Settle(const BurnerOutcome& outcome);

private:
    StationRecording& recording_;
    OperationFacts facts_;
    std::string burner_;
    int64_t quantity_;
    std::optional<image::ImageFacts> image_;
    std::string recordId_;
};

}  // namespace tovrin::production::journal
