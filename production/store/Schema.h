#pragma once

#include <optional>

#include "platform/system/Result.h"
#include "production/store/SqlDatabase.h"

// The store's tables and how a store of an older schema is brought forward.
namespace tovrin::production::store {

// The schema this build writes. A store of a higher version is refused.
inline constexpr int kSchemaVersion = 6;

// The schema version a store holds, nothing for an empty database, or why
// the database is someone else's. Reads only, so it can run on a read-only
// connection.
Result<std::optional<int>> StoredVersion(SqlDatabase& db);

// Creates the schema in an empty store or migrates an older one; a reader
// only checks that the store is of this version.
Status PrepareSchema(SqlDatabase& db, bool readOnly);

}  // namespace tovrin::production::store
