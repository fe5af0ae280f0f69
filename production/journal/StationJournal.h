#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Result.h"
#include "production/OperationRecord.h"
#include "production/journal/GroupCommit.h"
#include "production/store/JournalTables.h"

namespace tovrin::production::store {
class SqlDatabase;
}

// The station journal: every record a station makes, written and synced
// before the gang moves on, kept until the store confirms it.
namespace tovrin::production::journal {

// The journal's file in the station's state folder.
inline constexpr std::string_view kJournalFileName = "station-journal.sqlite";

// This process as the journal names an entry's owner: boot, pid and start
// time, so a pid reused after a reboot or a crash is not taken for it.
std::string ThisProcessOwner();

// What the journal has waiting for one store, and for any other.
struct JournalCounts {
    std::size_t waiting = 0;
    std::size_t forOtherStores = 0;
};

// Records wait here under the store they are for, so a station that works
// with several stores never delivers one's records to another.
class StationJournal {
public:
    // Opens or creates the journal. A corrupt file, one of a newer version,
    // one another process holds locked past the wait, or a folder that
    // cannot be written is an error that says why.
    static Result<StationJournal> Open(const std::filesystem::path& file);

    StationJournal(StationJournal&&) noexcept;
    StationJournal& operator=(StationJournal&&) noexcept;
    ~StationJournal();

    const std::filesystem::path& Path() const { return path_; }

    // Before the first packet goes to a burner: the record as it would read
    // if the station died now (outcome unknown), with its id, station,
    // block and the job it belongs to, if any.
    Status Begin(const OperationRecord& entry, std::string_view store, const std::optional<std::string>& job);
    // A gang's entries at once, in one synced commit.
    Status Begin(std::span<const OperationRecord> entries, std::string_view store,
                 const std::optional<std::string>& job);
    // The burner's outcome, under the id Begin was given (or a new one).
    Status End(const OperationRecord& record, std::string_view store);

    // What may go to the store now, oldest first: every ended record, and
    // every begun one whose process is gone, as unknown. Entries a running
    // process still holds are left alone.
    Result<std::vector<OperationRecord>> Deliverable(std::string_view store);
    // The store holds these now.
    Status Forget(std::span<const std::string> recordIds);
    Result<JournalCounts> Counts(std::string_view store);
    // Blocks drawn ahead and held for this station, to program from while
    // the store is away. Only blocks of one series, count and step serve a
    // gang; a taken block leaves the journal in the same synced write.
    Status AddReserve(std::string_view store, const std::vector<SerialBlock>& blocks);
    Result<std::size_t> ReserveLeft(std::string_view store, const SerialBlock& like);
    // n blocks like `like` (series, station, count, step), oldest first, or
    // an error saying how many are left.
    Result<std::vector<SerialBlock>> TakeReserve(std::string_view store, const SerialBlock& like,
                                                 std::size_t n);

    // Each station's records waiting for the store, by station name.
    Result<std::map<std::string, std::size_t>> WaitingByStation(std::string_view store);

private:
    StationJournal(std::unique_ptr<store::SqlDatabase> db, std::filesystem::path path);
    store::JournalRow Row(const OperationRecord& record, std::string_view store,
                          const std::optional<std::string>& job, bool ended) const;
    Status Write(std::vector<store::JournalRow> rows);
    Error Failed(const Error& why) const;

    std::unique_ptr<store::SqlDatabase> db_;
    std::filesystem::path path_;
    // Members end on their own threads; one connection serves them in turn.
    std::unique_ptr<std::mutex> mutex_;
    std::string owner_ = ThisProcessOwner();
    // Entries and ends of one gang's members share their syncs.
    std::unique_ptr<GroupCommit<store::JournalRow>> writer_;
};

// False once the process an owner names has ended.
bool OwnerIsAlive(std::string_view owner);

}  // namespace tovrin::production::journal
