#include "production/store/SqliteDatabase.h"

#include <sqlite3.h>

namespace tovrin::production::store {
namespace {

class SqliteDatabase final : public SqlDatabase {
public:
    SqliteDatabase(sqlite3* handle, std::string display) : handle_(handle), display_(std::move(display)) {}
    ~SqliteDatabase() override { sqlite3_close_v2(handle_); }
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    Result<std::vector<SqlRow>> Run(std::string_view sql, const SqlParams& params) override {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) !=
            SQLITE_OK)
            return Failure();
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(statement, sqlite3_finalize);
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
    Error Failure() const { return Error{display_ + ": " + sqlite3_errmsg(handle_)}; }

    sqlite3* handle_;
    std::string display_;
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
    }
    if (Status keys = database->Execute("PRAGMA foreign_keys=ON"); !keys) return keys.error();
    return std::unique_ptr<SqlDatabase>(std::move(database));
}

}  // namespace tovrin::production::store
