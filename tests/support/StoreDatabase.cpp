#include "tests/support/StoreDatabase.h"

#include "production/store/PostgresDatabase.h"
#include "production/store/SqliteDatabase.h"

namespace tovrin::testing {

using production::store::StoreLocation;

Result<std::unique_ptr<production::store::SqlDatabase>> OpenStoreDatabase(const StoreLocation& location) {
    if (location.engine == StoreLocation::Engine::Postgres)
        return production::store::OpenPostgresDatabase(location.target, location.display, false);
    return production::store::OpenSqliteDatabase(location.target, location.display, false);
}

}  // namespace tovrin::testing
