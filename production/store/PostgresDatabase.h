#pragma once

#include <memory>
#include <string>

#include "production/store/SqlDatabase.h"

namespace tovrin::production::store {

// Seconds a connection may take unless the URI says otherwise.
inline constexpr int kDefaultConnectTimeoutSeconds = 5;

// Connects through libpq. The URI's own settings win; libpq's ~/.pgpass,
// PGPASSFILE, PGSERVICE and PG* variables work as they do for psql.
Result<std::unique_ptr<SqlDatabase>> OpenPostgresDatabase(const std::string& uri, const std::string& display,
                                                          bool readOnly);

}  // namespace tovrin::production::store
