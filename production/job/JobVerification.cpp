/*
 * Decides which signers a station trusts and accepts a job only if its signature and validity
 * window both hold. VerifyJobFile reads the job, then the armoured signature beside it, then calls
 * VerifyJob. That checks the SSH signature over the job's exact bytes for the job namespace before
 * checking the window against the station clock. On success, the loaded job, the signer and the
 * armoured text travel on together as a VerifiedJob.
 */
#include "production/job/JobVerification.h"

#include <cstdlib>
#include <system_error>

#include "platform/system/FileIo.h"
#include "platform/system/ProgramPaths.h"

namespace tovrin::production::job {

// With XDG_CONFIG_HOME=/x the second place is /x/tovrin/allowed_signers. If that variable is unset
// or relative and HOME=/h, it is /h/.config/tovrin/allowed_signers. With neither, only the system
// file is listed.
std::vector<std::filesystem::path> AllowedSignersPlaces() {
    std::vector<std::filesystem::path> places{std::filesystem::path(kSystemAllowedSigners)};
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path config;
    // A relative folder would make the trusted keys depend on the working folder.
    if (configHome && std::filesystem::path(configHome).is_absolute()) {
        config = configHome;
    } else {
        const std::string home = PathEnvironment::FromProcess().home;
        if (!home.empty()) config = std::filesystem::path(home) / ".config";
    }
    if (!config.empty()) places.push_back(config / "tovrin" / "allowed_signers");
    return places;
}

Result<signature::AllowedSigners> LoadStationSigners(const std::optional<std::string>& option) {
    // An explicit file is loaded as given, and the default places are not consulted.
    if (option) return signature::LoadAllowedSigners(*option);
    const auto places = AllowedSignersPlaces();
    for (const auto& place : places) {
        std::error_code error;
        // The error_code form makes a place that cannot be checked count as absent rather than
        // throwing. The first place that exists is loaded, and its load error is returned without
        // trying later places.
        if (std::filesystem::exists(place, error)) return signature::LoadAllowedSigners(place.string());
    }
    std::string where;
    for (const auto& place : places) where += (where.empty() ? "" : " or ") + place.string();
    return Error{"no allowed_signers file: none at " + where + " and no --allowed-signers FILE was given"};
}

Result<std::string> ReadJobSignature(const std::string& jobPath) {
    const std::string path = jobPath + std::string(signature::kSignatureSuffix);
    auto bytes = ReadFileBytes(path, kMaxSignatureBytes);
    // A missing or unreadable FILE.sig is reported as an unsigned job.
    if (!bytes) return Error{"the job is not signed: " + CannotReadText(path, bytes.error())};
    return std::string(bytes->begin(), bytes->end());
}

// Both ends are inclusive: now equal to createdAt or to validUntil passes, and validUntil+1 is
// expired.
Status CheckValidity(const JobDocument& job, int64_t now) {
    if (now < job.createdAt)
        return Error{"the job is not valid yet: it was made at " + JobTimeText(job.createdAt) +
                     " and this station's clock says " + JobTimeText(now)};
    if (job.validUntil && now > *job.validUntil)
        return Error{"the job expired at " + JobTimeText(*job.validUntil)};
    return Status::Ok();
}

Result<VerifiedJob> VerifyJob(LoadedJob job, std::string_view armoredSignature,
                              const signature::AllowedSigners& signers, int64_t now) {
    auto signer =
        signature::VerifySshSignature(job.bytes, armoredSignature, kJobSignatureNamespace, signers, now);
    if (!signer) return Error{"the job's signature is refused: " + signer.error().message};
    // The signature is checked first, so an expired job with a bad signature is reported as a
    // signature refusal.
    if (Status valid = CheckValidity(job.document, now); !valid) return valid.error();
    return VerifiedJob{std::move(job), std::move(*signer), std::string(armoredSignature)};
}

Result<VerifiedJob> VerifyJobFile(const std::string& path, const signature::AllowedSigners& signers,
                                  int64_t now) {
    auto job = ReadJobFile(path);
    if (!job) return job.error();
    auto armored = ReadJobSignature(path);
    if (!armored) return armored.error();
    auto verified = VerifyJob(std::move(*job), *armored, signers, now);
    // Only VerifyJob's errors get the path prefix, since the two reads already name their file.
    if (!verified) return Error{path + ": " + verified.error().message};
    return verified;
}

}  // namespace tovrin::production::job
