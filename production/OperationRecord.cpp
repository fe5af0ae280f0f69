/*
 * Builds the OperationRecord written for one burner, from the run's shared facts, the burner's
 * outcome, the facts of its image and an optional serial block. Helpers supply the UTC timestamp,
 * host name, user name and a random record id. The program's version is compiled in from
 * TOVRIN_VERSION, and the build fails without it.
 */
#include "production/OperationRecord.h"

#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "catalogue/ImageLayout.h"
#include "image/ImageForBurner.h"
#include "platform/text/GbkText.h"
#include "platform/text/HexText.h"
#include "production/GangMember.h"

#ifndef TOVRIN_VERSION
#error "TOVRIN_VERSION must be defined by the build"
#endif

namespace tovrin::production {

// Whole seconds in UTC, as year-month-dayThour:minute:second followed by Z; the 32-byte buffer
// holds those 20 characters with room to spare.
std::string UtcTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string HostName() {
    char name[HOST_NAME_MAX + 1] = {0};
    // One byte is held back and the buffer starts zeroed, so the name stays terminated even when
    // it is cut short; a failure gives an empty name.
    if (::gethostname(name, sizeof name - 1) != 0) return "";
    return name;
}

std::string UserName() {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    // The effective user's password entry comes first; failing that, the USER variable, and last
    // the numeric uid as text.
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        return found->pw_name;
    const char* user = std::getenv("USER");
    return user != nullptr ? user : std::to_string(::geteuid());
}

std::string NewRecordId() {
    uint8_t bytes[16];
    std::size_t got = 0;
    // Loops until all 16 bytes arrive, retrying after a signal; any other error gives an empty id,
    // which RecordKeeper::Begin treats as a failure.
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return "";
        }
        got += static_cast<std::size_t>(n);
    }
    std::string id;
    // Two hex digits per byte, so an id is 32 characters.
    for (uint8_t byte : bytes) id += text::HexDigitsOf(byte, 2);
    return id;
}

OperationRecord MakeOperationRecord(const OperationFacts& facts, const GangMember& member,
                                    const image::ImageFacts& image, const std::optional<SerialBlock>& block) {
    return MakeOperationRecord(facts, member.Selector(), member.Outcome(), image, block);
}

OperationRecord MakeOperationRecord(const OperationFacts& facts, const std::string& burner,
                                    const BurnerOutcome& outcome, const image::ImageFacts& image,
                                    const std::optional<SerialBlock>& block) {
    OperationRecord record;
    record.time = UtcTimestamp();
    record.host = facts.host;
    record.user = facts.user;
    record.version = TOVRIN_VERSION;
    record.operation = facts.operation;
    record.chip = text::FileNameToUtf8(facts.chip);
    record.source = facts.source;
    record.sourceSha256 = facts.sourceSha256;
    record.job = facts.job;
    record.imageBytes = image.byteCount;
    // Checksums, flags and the rolling code come only from an image at least a header long; a
    // shorter one leaves them unset.
    if (image.byteCount >= catalogue::kImageHeaderByteCount) {
        record.qvbChecksum = image.qvbChecksum;
        record.romChecksum = image.romChecksum;
        record.flags = image.flags;
        if (image.rollingCode)
            record.rollingCode = RollingCodeRecord{image.initialValue, image.step, image.addresses};
    }
    // A checksum run with no source file has no image of its own to report, so the checksums are
    // the ones the chip sent back, or none when the read failed.
    if (facts.operation == "checksum" && !facts.source) {
        record.qvbChecksum.reset();
        record.romChecksum.reset();
        if (outcome.checksum) {
            record.qvbChecksum = outcome.checksum->qvbChecksum;
            record.romChecksum = outcome.checksum->romChecksum;
        }
    }
    record.burner = burner;
    record.burnerId = outcome.burnerId;
    // The firmware text is passed through GbkToUtf8 before it goes into the record.
    if (outcome.firmware) record.firmware = text::GbkToUtf8(*outcome.firmware);
    record.ok = outcome.ok;
    record.message = outcome.message;
    record.packets = outcome.packets;
    record.resends = outcome.resends;
    record.ms = outcome.elapsed.count();
    record.verified = outcome.verified;
    // Both the block's id and the whole block are kept, so a store-failure line can name its
    // count, start and step.
    if (block) {
        record.blockId = block->id;
        record.serialBlock = block;
    }
    return record;
}

}  // namespace tovrin::production
