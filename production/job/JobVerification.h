#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/signature/AllowedSigners.h"
#include "platform/signature/SshSignature.h"
#include "platform/system/Result.h"
#include "production/job/JobDocument.h"

namespace tovrin::production::job {

// A signature is a few hundred bytes of armoured text; this leaves room for
// RSA keys of any size a signer would use.
inline constexpr std::size_t kMaxSignatureBytes = 64 * 1024;
inline constexpr std::string_view kSystemAllowedSigners = "/etc/tovrin/allowed_signers";

struct VerifiedJob {
    LoadedJob job;
    signature::VerifiedSigner signer;
    std::string armoredSignature;  // kept with the job in the store
};

// Where a station looks for the signers it trusts, first found first:
// /etc/tovrin/allowed_signers, then the user's config folder.
std::vector<std::filesystem::path> AllowedSignersPlaces();

// The allowed signers of --allowed-signers FILE, else of the first default
// place that exists. Lines that do not parse are in `skipped`, for the
// caller to name; they are never trusted.
Result<signature::AllowedSigners> LoadStationSigners(const std::optional<std::string>& option);

// The armoured signature kept beside a job file (FILE.sig).
Result<std::string> ReadJobSignature(const std::string& jobPath);

// The job's validity window against the station's clock.
Status CheckValidity(const JobDocument& job, int64_t nowUnixSeconds);

// The signature over the job's exact bytes, by an allowed signer for the
// job namespace, then the validity window; the error says which failed.
Result<VerifiedJob> VerifyJob(LoadedJob job, std::string_view armoredSignature,
                              const signature::AllowedSigners& signers, int64_t nowUnixSeconds);

// A job file and the signature beside it, verified.
Result<VerifiedJob> VerifyJobFile(const std::string& path, const signature::AllowedSigners& signers,
                                  int64_t nowUnixSeconds);

}  // namespace tovrin::production::job
