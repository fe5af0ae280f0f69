/*
 * Keeps a station's journal in an SQLite database: entries waiting to reach a store, and reserve
 * serial blocks drawn ahead of use. PrepareJournal must run first. It sets the busy wait, checks
 * the file, and then either accepts an existing journal of a version it knows or lays out the
 * tables in an empty file. Entries are written, read in seq order, counted and forgotten by record
 * id, each tagged with the store it is for. Reserve rows are added in one batch and taken back,
 * lowest start code first, only when enough rows match.
 */
#include "production/store/JournalTables.h"

#include <algorithm>
#include <charconv>

#include "production/store/SqlParts.h"

namespace tovrin::production::store {
namespace {

constexpr std::string_view kApplication = "tovrin-journal";
constexpr std::string_view kBegun = "begun";
constexpr std::string_view kEnded = "ended";

// The statements that lay out a new journal, run in order inside one write transaction. seq is
// SQLite's row id, so new entries always sort after existing ones. A reserve's key is the store
// with the block id.
const std::vector<std::string_view>& Layout() {
    static const std::vector<std::string_view> statements = {
        "CREATE TABLE journal_meta (name TEXT PRIMARY KEY, value TEXT NOT NULL)",
        "CREATE TABLE entries (seq INTEGER PRIMARY KEY, record_id TEXT NOT NULL UNIQUE, store TEXT NOT NULL,"
        " station TEXT NOT NULL, block_id INTEGER, job TEXT, owner TEXT NOT NULL, state TEXT NOT NULL,"
        " record TEXT NOT NULL)",
        "CREATE INDEX entries_by_store ON entries (store, seq)",
        "CREATE TABLE reserves (block_id INTEGER NOT NULL, store TEXT NOT NULL, station TEXT NOT NULL,"
        " series TEXT NOT NULL, start_code INTEGER NOT NULL, code_count INTEGER NOT NULL, step INTEGER NOT "
        "NULL, drawn TEXT NOT NULL, PRIMARY KEY (store, block_id))",
    };
    return statements;
}

// Used by both count and take: a reserve row matches only the same store, station, series, code
// count and step as the block given. ReserveParams fills $1 to $5 in that order.
constexpr std::string_view kReserveWhere =
    " FROM reserves WHERE store = $1 AND station = $2 AND series = $3 AND code_count = $4 AND step = $5";

// Only the matching fields of like are read here; its id, start and time play no part.
SqlParams ReserveParams(std::string_view store, const SerialBlock& like) {
    return {std::string(store), like.station, like.series, int64_t{like.count}, int64_t{like.step}};
}

}  // namespace

Status PrepareJournal(SqlDatabase& db, int busyWaitMs) {
    // busy_timeout makes a locked database wait up to busyWaitMs milliseconds before an operation
    // fails.
    if (Status waited = db.Execute("PRAGMA busy_timeout=" + std::to_string(busyWaitMs)); !waited)
        return waited;
    // quick_check(1) stops at the first problem and answers a single row reading ok when it finds
    // none; anything else is reported as damage with the first answer.
    auto checked = db.Query("PRAGMA quick_check(1)");
    if (!checked) return checked.error();
    if (checked->empty() || Text(checked->front(), 0) != "ok")
        return Error{"damaged (" + (checked->empty() ? std::string("no answer") : Text(checked->front(), 0)) +
                     ")"};
    auto tables = db.TableNames();
    if (!tables) return tables.error();
    // A file that holds journal_meta is taken as a journal only if it names this application and a
    // version number, and that number is not above kJournalVersion. Versions at or below it are
    // accepted without change.
    if (std::find(tables->begin(), tables->end(), "journal_meta") != tables->end()) {
        auto rows = db.Query("SELECT name, value FROM journal_meta");
        if (!rows) return rows.error();
        std::string application, version;
        for (const SqlRow& row : *rows) {
            if (Text(row, 0) == "application") application = Text(row, 1);
            if (Text(row, 0) == "version") version = Text(row, 1);
        }
        int number = 0;
        // A missing or non-numeric version fails from_chars, so a meta table without a version row
        // is refused too.
        if (application != kApplication ||
            std::from_chars(version.data(), version.data() + version.size(), number).ec != std::errc{})
            return Error{"not a Tovrin station journal"};
        if (number > kJournalVersion)
            return Error{"written by a newer Tovrin (journal version " + version + "; this one knows up to " +
                         std::to_string(kJournalVersion) + ")"};
        return Status::Ok();
    }
    // Only an empty file gets the layout. A file that holds other tables is refused and left
    // untouched.
    if (!tables->empty()) return Error{"not a Tovrin station journal (it holds other tables)"};
    if (Status begun = db.BeginWrite(); !begun) return begun;
    WriteScope scope(db);
    // A statement that fails returns at once, and Commit is never reached.
    for (std::string_view statement : Layout())
        if (Status made = db.Execute(statement); !made) return made;
    if (Status named =
            db.Execute("INSERT INTO journal_meta (name, value) VALUES ('application', $1), ('version', $2)",
                       {std::string(kApplication), std::to_string(kJournalVersion)});
        !named)
        return named;
    return scope.Commit();
}

Status WriteJournalRows(SqlDatabase& db, std::span<const JournalRow> rows) {
    // An empty batch opens no transaction.
    if (rows.empty()) return Status::Ok();
    if (Status begun = db.BeginWrite(); !begun) return begun;
    WriteScope scope(db);
    for (const JournalRow& row : rows) {
        // Writing a record id again replaces its state, record, owner and block id. It keeps its
        // store, station, job and seq, so an entry keeps its place in order when it moves from
        // begun to ended.
        Status written = db.Execute(
            "INSERT INTO entries (record_id, store, station, block_id, job, owner, state, record)"
            " VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (record_id) DO UPDATE SET"
            " state = excluded.state, record = excluded.record, owner = excluded.owner,"
            " block_id = excluded.block_id",
            {row.recordId, row.store, row.station, OrNull(row.blockId), OrNull(row.job), row.owner,
             std::string(row.ended ? kEnded : kBegun), row.record});
        if (!written) return written;
    }
    return scope.Commit();
}

Result<std::vector<JournalRow>> JournalRows(SqlDatabase& db, std::string_view store) {
    auto rows = db.Query(
        "SELECT record_id, store, station, block_id, job, owner, state, record FROM entries"
        " WHERE store = $1 ORDER BY seq",
        {std::string(store)});
    if (!rows) return rows.error();
    std::vector<JournalRow> entries;
    for (const SqlRow& row : *rows) {
        // A row with fewer than eight columns fails the whole read, not just that entry.
        if (row.size() < 8) return Error{"a journal row of the wrong shape"};
        // Any state other than the text ended reads back as begun.
        entries.push_back({Text(row, 0), Text(row, 1), Text(row, 2), AsInteger(row[3]), AsText(row[4]),
                           Text(row, 5), Text(row, 6) == kEnded, Text(row, 7)});
    }
    return entries;
}

Status ForgetJournalRows(SqlDatabase& db, std::span<const std::string> recordIds) {
    if (recordIds.empty()) return Status::Ok();
    // Deleting entries uses an unsynced write, unlike the writes above.
    if (Status begun = db.BeginUnsyncedWrite(); !begun) return begun;
    WriteScope scope(db);
    for (const std::string& id : recordIds)
        if (Status gone = db.Execute("DELETE FROM entries WHERE record_id = $1", {id}); !gone) return gone;
    // A forget lost to a power cut only delivers the records again, which
    // the store takes once.
    return scope.Commit();
}

Result<std::pair<std::size_t, std::size_t>> JournalCounts(SqlDatabase& db, std::string_view store) {
    // One pass gives the pair: entries for this store first, then entries for every other store.
    auto rows = db.Query(
        "SELECT SUM(CASE WHEN store = $1 THEN 1 ELSE 0 END), SUM(CASE WHEN store = $1 THEN 0 ELSE 1 END)"
        " FROM entries",
        {std::string(store)});
    if (!rows) return rows.error();
    // With no row, or too few columns, both counts are zero.
    if (rows->empty() || rows->front().size() < 2) return std::pair<std::size_t, std::size_t>{};
    return std::pair{static_cast<std::size_t>(Integer(rows->front(), 0)),
                     static_cast<std::size_t>(Integer(rows->front(), 1))};
}

Result<std::map<std::string, std::size_t>> JournalWaitingByStation(SqlDatabase& db, std::string_view store) {
    auto rows = db.Query("SELECT station, COUNT(*) FROM entries WHERE store = $1 GROUP BY station",
                         {std::string(store)});
    if (!rows) return rows.error();
    std::map<std::string, std::size_t> waiting;
    // A station with no entries for this store is absent from the map rather than given zero.
    for (const SqlRow& row : *rows) waiting[Text(row, 0)] = static_cast<std::size_t>(Integer(row, 1));
    return waiting;
}

Status AddReserveRows(SqlDatabase& db, std::string_view store, const std::vector<SerialBlock>& blocks) {
    if (Status begun = db.BeginWrite(); !begun) return begun;
    WriteScope scope(db);
    // All blocks go in one transaction. An insert that fails, such as a block id already reserved
    // for this store under the primary key, returns before Commit.
    for (const SerialBlock& b : blocks)
        if (Status added = db.Execute(
                "INSERT INTO reserves (block_id, store, station, series, start_code, code_count, step, drawn)"
                " VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
                {b.id, std::string(store), b.station, b.series, int64_t{b.start}, int64_t{b.count},
                 int64_t{b.step}, b.time});
            !added)
            return added;
    return scope.Commit();
}

Result<std::size_t> ReserveRowsLeft(SqlDatabase& db, std::string_view store, const SerialBlock& like) {
    // Counts only rows that match like, as kReserveWhere sets out.
    auto rows = db.Query("SELECT COUNT(*)" + std::string(kReserveWhere), ReserveParams(store, like));
    if (!rows) return rows.error();
    return rows->empty() ? 0 : static_cast<std::size_t>(Integer(rows->front(), 0));
}

Result<std::vector<SerialBlock>> TakeReserveRows(SqlDatabase& db, std::string_view store,
                                                 const SerialBlock& like, std::size_t n) {
    if (Status begun = db.BeginWrite(); !begun) return begun.error();
    WriteScope scope(db);
    SqlParams params = ReserveParams(store, like);
    // n becomes $6, the LIMIT, after the five match parameters.
    params.emplace_back(static_cast<int64_t>(n));
    auto rows = db.Query(
        "SELECT block_id, start_code, drawn" + std::string(kReserveWhere) + " ORDER BY start_code LIMIT $6",
        params);
    if (!rows) return rows.error();
    std::vector<SerialBlock> taken;
    // With fewer matching rows than n, nothing is deleted and the caller gets an empty list, never
    // part of n.
    if (rows->size() < n) return taken;
    for (const SqlRow& row : *rows) {
        // Each taken block copies station, series, count and step from like, takes its id, start
        // and draw time from the row, and is marked held.
        SerialBlock block = like;
        block.id = Integer(row, 0);
        block.start = static_cast<uint32_t>(Integer(row, 1));
        block.time = Text(row, 2);
        block.state = std::string(kBlockHeld);
        // Each row is deleted inside the same transaction that read it, so a later take cannot
        // match it again.
        if (Status gone = db.Execute("DELETE FROM reserves WHERE store = $1 AND block_id = $2",
                                     {std::string(store), block.id});
            !gone)
            return gone.error();
        taken.push_back(std::move(block));
    }
    // The taken blocks are returned only after the deletes commit; a failed commit returns its
    // error instead.
    if (Status committed = scope.Commit(); !committed) return committed.error();
    return taken;
}

}  // namespace tovrin::production::store
