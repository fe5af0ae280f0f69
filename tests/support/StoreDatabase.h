#pragma once

#include <memory>

#include "platform/system/Result.h"
#include "production/store/SqlDatabase.h"
#include "production/store/StoreLocation.h"

namespace tovrin::testing {

// A connection of its own to a store's database, beside any the store has:
// for tests that edit a store by hand, as an administrator might.
Result<std::unique_ptr<production::store::SqlDatabase>> OpenStoreDatabase(
    const production::store::StoreLocation& location);

// Takes a store of this build's schema back to an older version, as stores
// in the field still are, so a test can watch it migrate forward.
Status UndoSchemaAfter(production::store::SqlDatabase& db, int version);

}  // namespace tovrin::testing
