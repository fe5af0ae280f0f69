#include "production/store/SqliteDatabase.h"
#include "production/store/SqlitePlugin.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

namespace tovrin::production::store {
namespace {

class SqliteDatabase final : public SqlDatabase {
public:
    SqliteDatabase(sqlite3* handle, std::string display) : handle_(handle), display_(std::move(display)) {}
    ~SqliteDatabase() override {
        for (auto& [sql, statement] : prepared_) sqlite3_finalize(statement);
        sqlite3_close_v2(handle_);
    }
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    Result<std::vector<SqlRow>> Run(std::string_view sql, const SqlParams& params) override {
        std::vector<SqlRow> rows;
        Status read = Each(sql, params, [&rows](const SqlRow& row) {
            rows.push_back(row);
            return true;
        });
        if (!read) return read.error();
        return rows;
    }

    Status Each(std::string_view sql, const SqlParams& params,
                const std::function<bool(const SqlRow&)>& visit) override {
        sqlite3_stmt* statement = Prepared(sql);
        if (statement == nullptr) return Failure();
        // Kept for the next run of the same SQL, ready and unbound.
        std::unique_ptr<sqlite3_stmt, void (*)(sqlite3_stmt*)> resetAfterwards(statement,
                                                                               [](sqlite3_stmt* s) {
                                                                                   sqlite3_reset(s);
                                                                                   sqlite3_clear_bindings(s);
                                                                               });
        if (!Bind(statement, params)) return Failure();
        SqlRow row;
        for (std::size_t count = 0;; ++count) {
            const int stepped = sqlite3_step(statement);
            if (stepped == SQLITE_DONE) return Status::Ok();
            if (stepped != SQLITE_ROW) return Failure();
            if (count >= kMaxRowsPerQuery)
                return Error{display_ + ": an answer of more rows than a store holds"};
            ReadRow(statement, row);
            if (!visit(row)) return Status::Ok();
        }
    }

    Status BeginWrite() override { return Execute("BEGIN IMMEDIATE"); }
    Status BeginSchemaChange() override { return BeginWrite(); }
    Result<std::vector<std::string>> TableNames() override {
        return Names(
            Query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'"));
    }
    Status Commit() override { return Restored(Execute("COMMIT")); }
    Status BeginUnsyncedWrite() override {
        // SQLite takes the level only between transactions; it is set back
        // when this one ends, so every other write stays synced.
        if (Status relaxed = Execute("PRAGMA synchronous=NORMAL"); !relaxed) return relaxed;
        relaxed_ = true;
        Status begun = BeginWrite();
        return begun ? begun : Restored(begun);
    }
    void Rollback() override {
        if (!sqlite3_get_autocommit(handle_)) (void)Execute("ROLLBACK");
        (void)Restored(Status::Ok());
    }
    std::string_view RowIdColumn() const override { return "INTEGER PRIMARY KEY"; }
    std::vector<std::string> RowTrigger(std::string_view name, std::string_view event, std::string_view table,
                                        std::string_view body) const override {
        return {"CREATE TRIGGER " + std::string(name) + " AFTER " + std::string(event) + " ON " +
                std::string(table) + " FOR EACH ROW BEGIN " + std::string(body) + " END"};
    }
    std::vector<std::string> DropTrigger(std::string_view name) const override {
        return {"DROP TRIGGER " + std::string(name)};
    }
    const std::string& Display() const override { return display_; }

private:
    // The SQL names parameters $1, $2, ... as PostgreSQL does; SQLite
    // numbers them by first use, so bind each by its name.
    static bool Bind(sqlite3_stmt* statement, const SqlParams& params) {
        char name[24];
        for (std::size_t i = 0; i < params.size(); ++i) {
            std::snprintf(name, sizeof name, "$%zu", i + 1);
            const int index = sqlite3_bind_parameter_index(statement, name);
            if (index == 0) continue;
            int bound = SQLITE_OK;
            if (const auto* number = std::get_if<int64_t>(&params[i]))
                bound = sqlite3_bind_int64(statement, index, *number);
            else if (const auto* text = std::get_if<std::string>(&params[i]))
                bound = sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()),
                                          SQLITE_STATIC);
            else
                bound = sqlite3_bind_null(statement, index);
            if (bound != SQLITE_OK) return false;
        }
        return true;
    }

    // Into the same row each time: a text column reuses the string it had.
    static void ReadRow(sqlite3_stmt* statement, SqlRow& row) {
        const auto columns = static_cast<std::size_t>(sqlite3_column_count(statement));
        row.resize(columns);
        for (std::size_t c = 0; c < columns; ++c) {
            const int column = static_cast<int>(c);
            switch (sqlite3_column_type(statement, column)) {
                case SQLITE_INTEGER:
                    row[c] = int64_t{sqlite3_column_int64(statement, column)};
                    break;
                case SQLITE_NULL:
                    row[c] = std::monostate{};
                    break;
                default: {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
                    const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
                    if (auto* kept = std::get_if<std::string>(&row[c]))
                        kept->assign(text ? text : "", text ? bytes : 0);
                    else
                        row[c] = std::string(text ? text : "", text ? bytes : 0);
                }
            }
        }
    }

    // A gang's records repeat the same few statements; compiling each once
    // per connection keeps them off the end of every download.
    sqlite3_stmt* Prepared(std::string_view sql) {
        if (auto found = prepared_.find(std::string(sql)); found != prepared_.end()) return found->second;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) !=
            SQLITE_OK) {
            sqlite3_finalize(statement);
            return nullptr;
        }
        if (prepared_.size() >= kMaxPreparedStatements) {
            for (auto& [text, kept] : prepared_) sqlite3_finalize(kept);
            prepared_.clear();
        }
        prepared_.emplace(std::string(sql), statement);
        return statement;
    }

    Error Failure() const { return Error{display_ + ": " + sqlite3_errmsg(handle_)}; }

    // After a transaction begun unsynced, every later write is synced
    // again; until that holds, the transaction counts as failed.
    Status Restored(Status outcome) {
        if (!relaxed_) return outcome;
        Status synced = Execute("PRAGMA synchronous=FULL");
        relaxed_ = !synced.ok();
        return outcome ? synced : outcome;
    }

    static constexpr std::size_t kMaxPreparedStatements = 64;

    sqlite3* handle_;
    std::string display_;
    std::unordered_map<std::string, sqlite3_stmt*> prepared_;
    bool relaxed_ = false;  // a transaction begun unsynced has not ended
};

// The URI form of a path, for the parameters only a URI can carry: every
// byte but the plainest percent-encoded, so no '?' or '#' ends the path.
std::string ImmutableUri(const std::string& path) {
    std::string uri = path.starts_with('/') ? "file://" : "file:";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '/' || c == '.' || c == '-' || c == '_') {
            uri += c;
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", byte);
            uri += escape;
        }
    }
    return uri + "?mode=ro&immutable=1";
}

// A plain path is never taken as a URI: a store may be named "file:...".
Result<sqlite3*> OpenHandle(const std::string& name, const std::string& display, bool readOnly,
                            bool isUri = false) {
    sqlite3* handle = nullptr;
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW | (isUri ? SQLITE_OPEN_URI : 0);
    const int opened = sqlite3_open_v2(name.c_str(), &handle, flags, nullptr);
    if (opened != SQLITE_OK) {
        std::string reason = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(opened);
        sqlite3_close_v2(handle);
        return Error{display + ": " + reason};
    }
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_busy_timeout(handle, kSqliteBusyTimeoutMs);
    // A station's short run would otherwise end with a checkpoint of its own
    // (two more syncs and the write-ahead log deleted, to be made again next
    // run), which made up most of what the store added to a gang download.
    // The log's commits are already synced; SQLite checkpoints it as it grows,
    // and the next connection reads what it holds.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return handle;
}

}  // namespace

Status CheckSqliteStoreFile(const std::string& path, const std::string& display) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) return Status::Ok();
        return Error{display + ": " + std::strerror(errno)};
    }
    if (S_ISREG(status.st_mode)) return Status::Ok();
    // Opening a FIFO would wait for a writer that never comes.
    const char* kind = S_ISFIFO(status.st_mode)   ? "a FIFO"
                       : S_ISLNK(status.st_mode)  ? "a symbolic link"
                       : S_ISDIR(status.st_mode)  ? "a folder"
                       : S_ISSOCK(status.st_mode) ? "a socket"
                                                  : "a device";
    return Error{display + ": " + kind + ", not a regular file; a store is an SQLite file"};
}

Result<std::unique_ptr<SqlDatabase>> OpenSqliteEngine(const std::string& path, const std::string& display,
                                                      bool readOnly,
                                                      const CheckBeforeWriting& checkBeforeWriting) {
    if (Status plain = CheckSqliteStoreFile(path, display); !plain) return plain.error();
    std::error_code missing;
    const bool existed = std::filesystem::exists(path, missing);
    auto opened = OpenHandle(path, display, readOnly);
    if (!opened) return opened.error();
    sqlite3* handle = *opened;
    if (readOnly) {
        // A reader sets up the WAL index beside the store; where it cannot
        // write (a read-only mount, another user's folder) that fails, and
        // the store can only be read as a file nobody changes. That is
        // sound only while no write-ahead log holds records of its own.
        const int probed =
            sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        const int primary = probed & 0xFF;
        if (probed != SQLITE_OK && (primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY)) {
            std::error_code error;
            const auto logBytes = std::filesystem::file_size(path + "-wal", error);
            sqlite3_close_v2(handle);
            if (!error && logBytes > 0)
                return Error{display +
                             ": its write-ahead log holds records that only a reader allowed to write "
                             "beside the store can read"};
            opened = OpenHandle(ImmutableUri(path), display, true, true);
            if (!opened) return opened.error();
            handle = *opened;
        }
    }
    auto database = std::make_unique<SqliteDatabase>(handle, display);
    // WAL lets readers (the line view, trace) go on while a station draws;
    // FULL makes a committed block survive a power cut.
    if (!readOnly) {
        if (existed && checkBeforeWriting)
            if (Status checked = checkBeforeWriting(*database); !checked) return checked.error();
        auto mode = database->Query("PRAGMA journal_mode=WAL");
        if (!mode) return mode.error();
        if (Status synced = database->Execute("PRAGMA synchronous=FULL"); !synced) return synced.error();
        // With no checkpoint at close, the next run's first connection reads
        // the whole log back; a short log keeps that read short.
        if (Status bounded =
                database->Execute("PRAGMA wal_autocheckpoint=" + std::to_string(kWalCheckpointPages));
            !bounded)
            return bounded.error();
    }
    if (Status keys = database->Execute("PRAGMA foreign_keys=ON"); !keys) return keys.error();
    return std::unique_ptr<SqlDatabase>(std::move(database));
}

}  // namespace tovrin::production::store
