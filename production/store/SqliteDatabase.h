#pragma once

#include <functional>
#include <memory>
#include <string>

#include "production/store/SqlDatabase.h"

namespace tovrin::production::store {

// How long a writer waits for another process's transaction to end before
// the store is called locked.
inline constexpr int kSqliteBusyTimeoutMs = 15'000;
// Pages the write-ahead log may hold before a commit folds them into the
// store: about twenty gangs' records.
inline constexpr int kWalCheckpointPages = 128;

// Anything but a regular file (or nothing, for a writer to create) is
// refused before it is opened: a FIFO would hold the open forever.
Status CheckSqliteStoreFile(const std::string& path, const std::string& display);

// Opens (creating) an SQLite store in WAL mode. A file that is not an
// SQLite database, or cannot be written, fails here with the engine's reason.
// A reader that cannot write beside the store reads it as an unchanging file.
// A writer opening a file that exists asks checkBeforeWriting first, on the
// same connection, before anything (the switch to WAL) changes the file.
Result<std::unique_ptr<SqlDatabase>> OpenSqliteDatabase(
    const std::string& path, const std::string& display, bool readOnly,
    const std::function<Status(SqlDatabase&)>& checkBeforeWriting = {});

}  // namespace tovrin::production::store
