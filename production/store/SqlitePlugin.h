#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/system/LoadableModule.h"
#include "platform/system/Result.h"
#include "production/store/SqlDatabase.h"

// SQLite lives in a module of its own too, loaded when a command first opens
// a store or the station journal, so the commands that open neither start
// without it.
namespace tovrin::production::store {

using CheckBeforeWriting = std::function<Status(SqlDatabase&)>;

// What the module hands over: its interface and build version, and how to
// open a file. Built from the same sources as the program; a table of
// another version is refused rather than called.
struct SqliteModuleTable {
    ModuleHeader header;
    Result<std::unique_ptr<SqlDatabase>> (*open)(const std::string& path, const std::string& display,
                                                 bool readOnly, const CheckBeforeWriting& checkBeforeWriting);
};

inline constexpr uint32_t kSqliteModuleInterface = 1;
inline constexpr const char* kSqliteModuleFile = "tovrin-store-sqlite.so";
// The one symbol the module exports, a C function returning its table.
inline constexpr const char* kSqliteModuleEntry = "tovrin_store_sqlite_module";

// The engine itself, inside the module; the programs reach it through
// OpenSqliteDatabase.
Result<std::unique_ptr<SqlDatabase>> OpenSqliteEngine(const std::string& path, const std::string& display,
                                                      bool readOnly,
                                                      const CheckBeforeWriting& checkBeforeWriting);

}  // namespace tovrin::production::store
