#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Result.h"
#include "production/store/SqlDatabase.h"
#include "production/store/SqlParts.h"

// Jobs and their quantities: the jobs table. The store keeps a job's signed
// bytes for stations to fetch, but a station verifies them itself; the
// counts are what the store alone can keep for all stations at once.
namespace tovrin::production::store {

inline constexpr auto kJobColumns =
    ColumnsOf("id", "name", "sha256", "work_order", "lot", "quantity", "accepted", "reserved", "created",
              "published", "retired", "signer", "document", "signature");

struct StoredJob {
    int64_t id = 0;
    std::string name;
    std::string sha256;
    std::string workOrder;
    std::string lot;
    int64_t quantity = 0;
    int64_t accepted = 0;                  // chips that ended ok
    int64_t reserved = 0;                  // chips being programmed now
    std::string created;                   // the job's own creation time
    std::optional<std::string> published;  // none: only run from a file so far
    std::optional<std::string> retired;
    std::string signer;     // who signed it, as the station that stored it saw
    std::string document;   // the job's canonical bytes
    std::string signature;  // the armoured signature beside it
};

// How a gang ends for a job's quantity: the chips it held, and how many of
// them were accepted; the rest are given back.
struct QuotaSettlement {
    std::string sha256;
    int64_t held = 0;
    int64_t accepted = 0;
};

// "the job's quantity of N chips is reached"
std::string QuotaReachedMessage(int64_t quantity);

// Adds the job once (its digest is its key); with publish, marks it
// published. Its counts are never reset by adding it again.
Status AddJob(SqlDatabase& db, const StoredJob& job, bool publish);
Result<std::vector<StoredJob>> ListJobs(SqlDatabase& db);
// Every version of a name, newest first.
Result<std::vector<StoredJob>> JobVersions(SqlDatabase& db, std::string_view name);
// The newest published version of a name that is not retired.
Result<std::optional<StoredJob>> NewestPublishedJob(SqlDatabase& db, std::string_view name);
Result<std::optional<StoredJob>> JobByDigest(SqlDatabase& db, std::string_view sha256);
// Retires every version of the name; how many were still in use.
Result<int64_t> RetireJob(SqlDatabase& db, std::string_view name);

// Inside the caller's write transaction: up to `wanted` chips of the job's
// quantity held for a gang, or the refusal once nothing is left or the
// job is retired.
Result<int64_t> HoldQuota(SqlDatabase& db, std::string_view sha256, int64_t wanted);
// Inside the caller's write transaction.
Status SettleQuota(SqlDatabase& db, const QuotaSettlement& settlement);

}  // namespace tovrin::production::store
