#include "production/store/SqliteDatabase.h"

#include <sqlite3.h>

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
        sqlite3_stmt* statement = Prepared(sql);
        if (statement == nullptr) return Failure();
        // Kept for the next run of the same SQL, ready and unbound.
        std::unique_ptr<sqlite3_stmt, void (*)(sqlite3_stmt*)> resetAfterwards(statement,
                                                                               [](sqlite3_stmt* s) {
                                                                                   sqlite3_reset(s);
                                                                                   sqlite3_clear_bindings(s);
                                                                               });
        // The SQL names parameters $1, $2, ... as PostgreSQL does; SQLite
        // numbers them by first use, so bind each by its name.
        for (std::size_t i = 0; i < params.size(); ++i) {
            const std::string name = "$" + std::to_string(i + 1);
            const int index = sqlite3_bind_parameter_index(statement, name.c_str());
            if (index == 0) continue;
            int bound = SQLITE_OK;
            if (const auto* number = std::get_if<int64_t>(&params[i]))
                bound = sqlite3_bind_int64(statement, index, *number);
            else if (const auto* text = std::get_if<std::string>(&params[i]))
                bound = sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()),
                                          SQLITE_TRANSIENT);
            else
                bound = sqlite3_bind_null(statement, index);
            if (bound != SQLITE_OK) return Failure();
        }
        std::vector<SqlRow> rows;
        for (;;) {
            const int stepped = sqlite3_step(statement);
            if (stepped == SQLITE_DONE) return rows;
            if (stepped != SQLITE_ROW) return Failure();
            if (rows.size() >= kMaxRowsPerQuery)
                return Error{display_ + ": an answer of more rows than a store holds"};
            SqlRow row;
            const int columns = sqlite3_column_count(statement);
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(statement, c)) {
                    case SQLITE_INTEGER:
                        row.emplace_back(int64_t{sqlite3_column_int64(statement, c)});
                        break;
                    case SQLITE_NULL:
                        row.emplace_back(std::monostate{});
                        break;
                    default: {
                        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                        row.emplace_back(std::string(
                            text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, c))));
                    }
                }
            }
            rows.push_back(std::move(row));
        }
    }

    Status BeginWrite() override { return Execute("BEGIN IMMEDIATE"); }
    Status BeginSchemaChange() override { return BeginWrite(); }
    Result<std::vector<std::string>> TableNames() override {
        return Names(
            Query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'"));
    }
    Status Commit() override { return Execute("COMMIT"); }
    void Rollback() override {
        if (!sqlite3_get_autocommit(handle_)) (void)Execute("ROLLBACK");
    }
    std::string_view RowIdColumn() const override { return "INTEGER PRIMARY KEY"; }
    const std::string& Display() const override { return display_; }

private:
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

    static constexpr std::size_t kMaxPreparedStatements = 64;

    sqlite3* handle_;
    std::string display_;
    std::unordered_map<std::string, sqlite3_stmt*> prepared_;
};

}  // namespace

Result<std::unique_ptr<SqlDatabase>> OpenSqliteDatabase(const std::string& path, const std::string& display,
                                                        bool readOnly) {
    sqlite3* handle = nullptr;
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    const int opened = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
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
    auto database = std::make_unique<SqliteDatabase>(handle, display);
    // WAL lets readers (the line view, trace) go on while a station draws;
    // FULL makes a committed block survive a power cut.
    if (!readOnly) {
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
