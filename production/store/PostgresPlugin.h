#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/system/LoadableModule.h"
#include "platform/system/Result.h"
#include "production/store/SqlDatabase.h"

// The PostgreSQL client (libpq, and Kerberos, LDAP and TLS behind it) lives
// in a module of its own, loaded only when a store names a PostgreSQL
// server, so every other command starts without it.
namespace tovrin::production::store {

// What the module hands over: its interface and build version, and how to
// connect. Built from the same sources as the program; a table of another
// version is refused rather than called.
struct PostgresModuleTable {
    ModuleHeader header;
    Result<std::unique_ptr<SqlDatabase>> (*open)(const std::string& uri, const std::string& display,
                                                 bool readOnly);
};

inline constexpr uint32_t kPostgresModuleInterface = 1;
inline constexpr const char* kPostgresModuleFile = "tovrin-store-postgresql.so";
// The one symbol the module exports, a C function returning its table.
inline constexpr const char* kPostgresModuleEntry = "tovrin_store_postgresql_module";

// Loads the module (once) and connects; a missing or mismatched module is
// an error that says which.
Result<std::unique_ptr<SqlDatabase>> ConnectPostgres(const std::string& uri, const std::string& display,
                                                     bool readOnly);

}  // namespace tovrin::production::store
