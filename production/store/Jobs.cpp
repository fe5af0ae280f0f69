/*
 * Reads and writes the jobs table: adding and publishing signed jobs, listing them, finding them
 * by name or digest, retiring them, and holding and settling chips of a job's quantity. Every read
 * goes through Select and JobsFrom, which both follow the order of kJobColumns. AddJob and
 * RetireJob open their own write transaction with BeginWrite and commit through a WriteScope.
 * HoldQuota and SettleQuota open none and rely on the caller's.
 */
#include "production/store/Jobs.h"

#include <algorithm>

#include "production/OperationRecord.h"

namespace tovrin::production::store {
namespace {

// C names a column's index in the select list, so the reads below follow kJobColumns and not a
// hand-kept order.
constexpr auto& C = kJobColumns;

std::string Select() {
    return "SELECT " + C.List() + " FROM jobs";
}

std::optional<std::string> OptionalText(const SqlRow& row, std::size_t column) {
    return AsText(row.at(column));
}

Result<std::vector<StoredJob>> JobsFrom(Result<std::vector<SqlRow>> rows) {
    if (!rows) return rows.error();
    std::vector<StoredJob> jobs;
    for (const SqlRow& row : *rows) {
        // A row with fewer columns than the list is refused before any column is read by index,
        // and it fails the whole read.
        if (row.size() < C.names.size()) return Error{"a job row of the wrong shape"};
        StoredJob job;
        job.id = Integer(row, C["id"]);
        job.name = Text(row, C["name"]);
        job.sha256 = Text(row, C["sha256"]);
        job.workOrder = Text(row, C["work_order"]);
        job.lot = Text(row, C["lot"]);
        job.quantity = Integer(row, C["quantity"]);
        job.accepted = Integer(row, C["accepted"]);
        job.reserved = Integer(row, C["reserved"]);
        job.created = Text(row, C["created"]);
        job.published = OptionalText(row, C["published"]);
        job.retired = OptionalText(row, C["retired"]);
        job.signer = Text(row, C["signer"]);
        job.document = Text(row, C["document"]);
        job.signature = Text(row, C["signature"]);
        jobs.push_back(std::move(job));
    }
    return jobs;
}

}  // namespace

std::string QuotaReachedMessage(int64_t quantity) {
    return "the job's quantity of " + std::to_string(quantity) + " chips is reached";
}

Status AddJob(SqlDatabase& db, const StoredJob& job, bool publish) {
    if (Status begun = db.BeginWrite(); !begun) return begun;
    WriteScope scope(db);
    const std::string now = UtcTimestamp();
    // The 13 values follow the columns from name on, leaving id to the database. accepted and
    // reserved start at 0, published is now only with publish, and retired is null. On a digest
    // already stored the insert does nothing, so that row's counts and other fields stay as they
    // were.
    if (Status added = db.Execute(
            "INSERT INTO jobs (" + C.List(1) + ") VALUES (" + C.Placeholders(1) +
                ") ON CONFLICT (sha256) DO NOTHING",
            {Utf8Value(job.name), job.sha256, Utf8Value(job.workOrder), Utf8Value(job.lot), job.quantity,
             int64_t{0}, int64_t{0}, job.created, publish ? SqlValue(now) : SqlValue(), SqlValue(),
             Utf8Value(job.signer), Utf8Value(job.document), Utf8Value(job.signature)});
        !added)
        return added;
    // A job first stored unpublished only becomes published here, because the insert left its row
    // alone. The IS NULL test keeps the first publish time when a job is published again.
    if (publish) {
        if (Status marked = db.Execute(
                "UPDATE jobs SET published = $2 WHERE sha256 = $1 AND published IS NULL", {job.sha256, now});
            !marked)
            return marked;
    }
    return scope.Commit();
}

Result<std::vector<StoredJob>> ListJobs(SqlDatabase& db) {
    // Versions of one name sit together, newest id first.
    return JobsFrom(db.Query(Select() + " ORDER BY name, id DESC"));
}

Result<std::vector<StoredJob>> JobVersions(SqlDatabase& db, std::string_view name) {
    return JobsFrom(db.Query(Select() + " WHERE name = $1 ORDER BY id DESC", {std::string(name)}));
}

Result<std::optional<StoredJob>> NewestPublishedJob(SqlDatabase& db, std::string_view name) {
    // Ties on publish time go to the higher id; with no such row the result is an empty optional,
    // not an error.
    auto jobs = JobsFrom(db.Query(Select() + " WHERE name = $1 AND published IS NOT NULL AND retired IS NULL"
                                             " ORDER BY published DESC, id DESC LIMIT 1",
                                  {std::string(name)}));
    if (!jobs) return jobs.error();
    if (jobs->empty()) return std::optional<StoredJob>{};
    return std::optional<StoredJob>(std::move(jobs->front()));
}

Result<std::optional<StoredJob>> JobByDigest(SqlDatabase& db, std::string_view sha256) {
    auto jobs = JobsFrom(db.Query(Select() + " WHERE sha256 = $1", {std::string(sha256)}));
    if (!jobs) return jobs.error();
    if (jobs->empty()) return std::optional<StoredJob>{};
    return std::optional<StoredJob>(std::move(jobs->front()));
}

Result<int64_t> RetireJob(SqlDatabase& db, std::string_view name) {
    if (Status begun = db.BeginWrite(); !begun) return begun.error();
    WriteScope scope(db);
    // RETURNING id gives one row per version retired by this call. Versions retired before are not
    // counted, so a second retire of the same name returns 0.
    auto retired = db.Query("UPDATE jobs SET retired = $2 WHERE name = $1 AND retired IS NULL RETURNING id",
                            {std::string(name), UtcTimestamp()});
    if (!retired) return retired.error();
    if (Status committed = scope.Commit(); !committed) return committed.error();
    return static_cast<int64_t>(retired->size());
}

// The first update sets reserved to itself and changes no value; it reads quantity, accepted,
// reserved, retired and name in the same statement that takes the lock.
Result<int64_t> HoldQuota(SqlDatabase& db, std::string_view sha256, int64_t wanted) {
    // The update takes the job's row lock on PostgreSQL (SQLite's write
    // transaction holds the whole file): gangs of every station queue here.
    auto rows = db.Query(
        "UPDATE jobs SET reserved = reserved WHERE sha256 = $1 RETURNING quantity, accepted, reserved, "
        "retired, "
        "name",
        {std::string(sha256)});
    if (!rows) return rows.error();
    if (rows->empty())
        return Error{db.Display() + ": the job " + std::string(sha256) + " is not in the store"};
    const SqlRow& row = rows->front();
    if (const auto retired = AsText(row.at(3)))
        return Error{"the job " + Text(row, 4) + " was retired at " + *retired};
    // Chips already accepted and chips still reserved both count as used.
    const int64_t quantity = Integer(row, 0), used = Integer(row, 1) + Integer(row, 2);
    // Example: quantity 100, accepted 90 and reserved 6 leave 4. Wanting 5 grants 4, and wanting 3
    // grants 3. When used is at or over quantity, the grant clamps to 0 and is refused below.
    const int64_t granted = std::clamp<int64_t>(quantity - used, 0, wanted);
    if (granted == 0) {
        std::string message = QuotaReachedMessage(quantity);
        // When chips are still reserved, the refusal says so, since a failing gang gives its chips
        // back and room may open again.
        if (Integer(row, 2) > 0)
            message += " (" + std::to_string(Integer(row, 2)) +
                       " of them are being programmed now; any that fail are given back)";
        return Error{message};
    }
    if (Status held = db.Execute("UPDATE jobs SET reserved = reserved + $2 WHERE sha256 = $1",
                                 {std::string(sha256), granted});
        !held)
        return held.error();
    return granted;
}

Status SettleQuota(SqlDatabase& db, const QuotaSettlement& s) {
    // Nothing held means nothing to give back or accept, so no statement runs.
    if (s.held == 0) return Status::Ok();
    // accepted is capped at held. Example: held 5 and accepted 7 removes 5 from reserved and adds
    // 5 to accepted; held 5 and accepted 3 adds 3, and the other 2 leave reserved and become free
    // again.
    return db.Execute("UPDATE jobs SET reserved = reserved - $2, accepted = accepted + $3 WHERE sha256 = $1",
                      {s.sha256, s.held, std::min(s.accepted, s.held)});
}

}  // namespace tovrin::production::store
