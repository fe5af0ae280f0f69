#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "production/store/SqlDatabase.h"

namespace tovrin::production::store {

// Seconds a connection may take unless the URI says otherwise.
inline constexpr int kDefaultConnectTimeoutSeconds = 5;
// Milliseconds a statement may run unless the URI sets the server's
// statement_timeout (options=-c statement_timeout=N); an answer that has
// not come by then and this grace more drops the connection.
inline constexpr int64_t kDefaultStatementTimeoutMs = 30'000;
inline constexpr int64_t kAnswerGraceMs = 2'000;
// A schema change (run once, by the first opener of a newer version) has no
// statement time-out; its answer is awaited this long.
inline constexpr int64_t kSchemaChangeWaitMs = 3'600'000;

// Connects through libpq. The URI's own settings win; libpq's ~/.pgpass,
// PGPASSFILE, PGSERVICE and PG* variables work as they do for psql.
Result<std::unique_ptr<SqlDatabase>> OpenPostgresDatabase(const std::string& uri, const std::string& display,
                                                          bool readOnly);

}  // namespace tovrin::production::store
