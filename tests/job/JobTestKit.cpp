#include "tests/job/JobTestKit.h"

#include <fstream>
#include <sstream>

namespace tovrin::testing {

production::job::JobDocument SampleJob() {
    production::job::JobDocument job;
    job.name = "remote-7";
    job.chip = "VB27C12";
    job.projectFile = std::vector<uint8_t>(2128, 0xA5);
    job.testPattern = std::vector<uint8_t>(592, 0x03);
    job.testPattern2 = std::vector<uint8_t>(1280, 0x5A);
    job.serialSeries = "remotes";
    job.serialBlock = 1;
    job.verifyDownload = true;
    job.quantity = 100;
    job.workOrder = "WO-2026-117";
    job.lot = "L3";
    job.note = "blue housing";
    job.createdAt = 1'800'000'000 - 86'400 * 400;  // well in the past
    job.validUntil = 1'800'000'000 + 86'400 * 3650;
    return job;
}

std::optional<Engineer> MakeEngineer(const TempDirectory& dir, const std::string& name, std::string& why) {
    Engineer engineer;
    engineer.key = dir / name;
    const ProcessResult made =
        RunProcess("/usr/bin/ssh-keygen",
                   {"-q", "-t", "ed25519", "-N", "", "-C", engineer.principal, "-f", engineer.key.string()});
    if (made.exitCode != 0) {
        why = "ssh-keygen (Debian openssh-client) could not make a key: " + made.standardError;
        return std::nullopt;
    }
    std::ifstream publicKey(engineer.key.string() + ".pub");
    std::string type, blob;
    publicKey >> type >> blob;
    engineer.allowedSigners =
        dir.Write(name + "_allowed_signers",
                  engineer.principal + " namespaces=\"tovrin-job\" " + type + " " + blob + "\n");
    return engineer;
}

bool SignByHand(const Engineer& engineer, const std::filesystem::path& file, const std::string& nameSpace,
                std::string& why) {
    std::filesystem::remove(file.string() + ".sig");
    const ProcessResult signedNow = RunProcess(
        "/usr/bin/ssh-keygen", {"-Y", "sign", "-f", engineer.key.string(), "-n", nameSpace, file.string()});
    why = signedNow.standardError;
    return signedNow.exitCode == 0;
}

}  // namespace tovrin::testing
