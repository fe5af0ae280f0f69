/*
 * The journal is a local SQLite file where each record is synced before its gang goes on and kept
 * until the store confirms it. Begin and End turn records into rows stamped with this process as
 * owner, and those rows go through a GroupCommit so that concurrent members share one sync. Reads,
 * deletions and reserve operations take the same mutex as that commit callback. An entry that was
 * begun but never ended is held back while its owner's process lives, and is then delivered with
 * an unknown outcome.
 */
#include "production/journal/StationJournal.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "production/RecordJson.h"
#include "production/store/JournalTables.h"
#include "production/store/SqliteDatabase.h"

namespace tovrin::production::journal {
namespace {

// Another process's write holds the journal this long at most in practice
// (one record); past it the journal is called locked.
constexpr int kBusyWaitMs = 5000;

// Drops trailing newlines and spaces, as left by reading a line from a /proc file.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// Field 22 of /proc/PID/stat: when the process started, in clock ticks
// since boot. The command name before it may hold spaces and ')'.
std::string StartTimeOf(const std::string& statPath) {
    std::ifstream file(statPath);
    std::string stat;
    if (!std::getline(file, stat)) return "";
    // The last ')' ends the command name, so a name holding spaces or ')' cannot shift the fields.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 > stat.size()) return "";
    // The text after ") " begins with field 3, so the loop counts from 3 and returns the 20th
    // field it reads, which is field 22. A line too short for that gives "".
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22) return field;
    return "";
}

std::string BootId() {
    std::ifstream file("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(file, id);
    return Trimmed(id);
}

}  // namespace

// For example "<boot id>:4121:88345". Any part that cannot be read is left empty.
std::string ThisProcessOwner() {
    return BootId() + ":" + std::to_string(::getpid()) + ":" + StartTimeOf("/proc/self/stat");
}

bool OwnerIsAlive(std::string_view owner) {
    // The pid lies between the first and last colon. An owner with a single colon is taken as not
    // alive.
    const std::size_t first = owner.find(':');
    const std::size_t second = owner.rfind(':');
    if (first == std::string_view::npos || second == first) return false;
    // A different boot id means the process ended before a reboot.
    if (owner.substr(0, first) != BootId()) return false;
    const std::string pid(owner.substr(first + 1, second - first - 1));
    const std::string started = StartTimeOf("/proc/" + pid + "/stat");
    // The pid is alive only if it still exists and started at the recorded tick, so a reused pid
    // does not count.
    return !started.empty() && started == owner.substr(second + 1);
}

StationJournal::StationJournal(std::unique_ptr<store::SqlDatabase> db, std::filesystem::path path)
    : db_(std::move(db)), path_(std::move(path)), mutex_(std::make_unique<std::mutex>()) {}
StationJournal::StationJournal(StationJournal&&) noexcept = default;
StationJournal& StationJournal::operator=(StationJournal&&) noexcept = default;
StationJournal::~StationJournal() = default;

Error StationJournal::Failed(const Error& why) const {
    std::string message = why.message;
    // The engine's messages start with the file name already.
    const std::string prefix = path_.string() + ": ";
    // "/j.sqlite: disk is full" becomes "the station journal /j.sqlite: disk is full", with the
    // path written only once.
    if (message.starts_with(prefix)) message.erase(0, prefix.size());
    return Error{"the station journal " + path_.string() + ": " + message};
}

Result<StationJournal> StationJournal::Open(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    const std::string display = file.string();
    // Built before the database opens so that Failed can word the open errors with the path.
    StationJournal journal(nullptr, file);
    auto db = store::OpenSqliteDatabase(display, display, false);
    if (!db) return journal.Failed(db.error());
    journal.db_ = std::move(*db);
    if (Status prepared = store::PrepareJournal(*journal.db_, kBusyWaitMs); !prepared)
        return journal.Failed(prepared.error());
    // The database and its lock stay where they are when the journal moves.
    store::SqlDatabase* database = journal.db_.get();
    std::mutex* lock = journal.mutex_.get();
    // The callback captures raw pointers, not this, because the journal is returned by value and
    // moves. Its lock is the same mutex the readers take, so a commit never runs alongside
    // Deliverable or Forget.
    journal.writer_ = std::make_unique<GroupCommit<store::JournalRow>>(
        [database, lock](std::span<const store::JournalRow> rows) {
            std::lock_guard held(*lock);
            return store::WriteJournalRows(*database, rows);
        });
    return journal;
}

store::JournalRow StationJournal::Row(const OperationRecord& record, std::string_view store,
                                      const std::optional<std::string>& job, bool ended) const {
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    AddAuditFields(line, record);
    // Each row carries owner_, so Deliverable can later tell whether its writer still runs.
    return {record.recordId, std::string(store), record.station, record.blockId, job, owner_,
            ended,           JsonText(line)};
}

Status StationJournal::Write(std::vector<store::JournalRow> rows) {
    // A row without an id fails the whole batch before anything is written.
    for (const store::JournalRow& row : rows)
        if (row.recordId.empty()) return Failed(Error{"a record without an id cannot be journaled"});
    // Synced, alone or with other members' rows, before the caller goes on.
    Status written = writer_->Write(std::move(rows));
    return written ? written : Failed(written.error());
}

Status StationJournal::Begin(const OperationRecord& entry, std::string_view store,
                             const std::optional<std::string>& job) {
    // Goes through the batch form so that one entry gets the same commit path as a gang.
    return Begin(std::span(&entry, 1), store, job);
}

Status StationJournal::Begin(std::span<const OperationRecord> entries, std::string_view store,
                             const std::optional<std::string>& job) {
    std::vector<store::JournalRow> rows;
    for (const OperationRecord& entry : entries) rows.push_back(Row(entry, store, job, false));
    return Write(std::move(rows));
}

Status StationJournal::End(const OperationRecord& record, std::string_view store) {
    std::vector<store::JournalRow> rows;
    rows.push_back(Row(record, store, std::nullopt, true));
    return Write(std::move(rows));
}

Result<std::vector<OperationRecord>> StationJournal::Deliverable(std::string_view store) {
    std::lock_guard lock(*mutex_);
    auto rows = store::JournalRows(*db_, store);
    if (!rows) return Failed(rows.error());
    std::vector<OperationRecord> records;
    for (const store::JournalRow& row : *rows) {
        // A begun entry whose owner is still alive stays in the journal, since its burner may
        // still be working.
        if (!row.ended && OwnerIsAlive(row.owner)) continue;  // its gang is still running
        auto record = RecordFromAuditJson(row.record);
        if (!record) return Failed(Error{"record " + row.recordId + ": " + record.error().message});
        record->recordId = row.recordId;
        record->station = row.station;
        record->blockId = row.blockId;
        // The block's id is stored in its own column, so it is copied back onto the record's
        // block.
        if (record->serialBlock && record->blockId) record->serialBlock->id = *record->blockId;
        if (!row.ended) {
            // A begun entry of a dead process goes to the store as failed with an unknown outcome,
            // because the burner's fate was never recorded.
            record->ok = false;
            record->outcomeUnknown = true;
        }
        records.push_back(std::move(*record));
    }
    return records;
}

Status StationJournal::Forget(std::span<const std::string> recordIds) {
    std::lock_guard lock(*mutex_);
    Status forgotten = store::ForgetJournalRows(*db_, recordIds);
    return forgotten ? forgotten : Failed(forgotten.error());
}

Result<JournalCounts> StationJournal::Counts(std::string_view store) {
    std::lock_guard lock(*mutex_);
    auto counts = store::JournalCounts(*db_, store);
    if (!counts) return Failed(counts.error());
    return JournalCounts{counts->first, counts->second};
}

Result<std::map<std::string, std::size_t>> StationJournal::WaitingByStation(std::string_view store) {
    std::lock_guard lock(*mutex_);
    auto waiting = store::JournalWaitingByStation(*db_, store);
    if (!waiting) return Failed(waiting.error());
    return waiting;
}

Status StationJournal::AddReserve(std::string_view store, const std::vector<SerialBlock>& blocks) {
    std::lock_guard lock(*mutex_);
    Status added = store::AddReserveRows(*db_, store, blocks);
    return added ? added : Failed(added.error());
}

Result<std::size_t> StationJournal::ReserveLeft(std::string_view store, const SerialBlock& like) {
    std::lock_guard lock(*mutex_);
    auto left = store::ReserveRowsLeft(*db_, store, like);
    if (!left) return Failed(left.error());
    return left;
}

Result<std::vector<SerialBlock>> StationJournal::TakeReserve(std::string_view store, const SerialBlock& like,
                                                             std::size_t n) {
    // Filled under the lock and used after it, so the error text is built unlocked.
    std::size_t left = 0;
    {
        std::lock_guard lock(*mutex_);
        auto taken = store::TakeReserveRows(*db_, store, like, n);
        if (!taken) return Failed(taken.error());
        // Success needs exactly n blocks. Otherwise the error reports what is left, e.g. "holds 2
        // block(s) of 1000 codes; the gang needs 4".
        if (taken->size() == n) return taken;
        auto counted = store::ReserveRowsLeft(*db_, store, like);
        left = counted ? *counted : 0;
    }
    return Error{"this station's reserve of series " + like.series + " holds " + std::to_string(left) +
                 " block(s) of " + std::to_string(like.count) + " codes; the gang needs " +
                 std::to_string(n)};
}

}  // namespace tovrin::production::journal
