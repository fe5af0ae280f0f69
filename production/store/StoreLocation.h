#pragma once

#include <string>
#include <string_view>

#include "platform/system/Result.h"

namespace tovrin::production::store {

// Where the production store lives, as --store or TOVRIN_STORE name it.
struct StoreLocation {
    enum class Engine { Sqlite, Postgres };
    Engine engine = Engine::Sqlite;
    // The SQLite file, or the libpq connection URI as given.
    std::string target;
    // For messages, records and listings: the URI without its password.
    std::string display;
};

// A path or sqlite:PATH is an SQLite file; postgresql://... and
// postgres://... are libpq URIs. An empty text is refused.
Result<StoreLocation> ParseStoreLocation(std::string_view text);

// The URI with any password (user:PASSWORD@ or password=...) left out.
std::string WithoutPassword(std::string_view uri);

// True for texts that name a PostgreSQL store.
bool IsPostgresUri(std::string_view text);

// Rewrites, in place, every argument that is a PostgreSQL URI (alone or as
// --store=URI) without its password, so that ps and /proc never show it.
// Call it after the arguments were copied for parsing.
void HidePasswordsInArguments(int argc, char** argv);

}  // namespace tovrin::production::store
