#include "burner/BurnerLink.h"

#include <algorithm>
#include <span>

#include "platform/text/LittleEndian.h"
#include "platform/text/UserText.h"

namespace tovrin::burner {

namespace {

// Whether the reply in the packet names the address and length of the
// packet it answers, as a burner that echoes the request's front does.
bool EchoesPacket(const BurnerPacket& reply, uint16_t address, std::size_t length) {
    return text::ReadLe16(reply, kAddressOffset) == address && text::ReadLe16(reply, kLengthOffset) == length;
}

enum class EchoCheck { Unknown, Echoes, DoesNotEcho, OutOfStep };

// What a reply says about the burner's echo, given what earlier replies said.
// The first reply decides: one that names the packet's length but another
// address is an echo gone wrong, not a burner that never echoes, so it
// cannot switch the check off. Once decided, a burner keeps to it.
EchoCheck CheckEcho(EchoCheck known, const BurnerPacket& reply, uint16_t address, std::size_t length) {
    const bool echoed = EchoesPacket(reply, address, length);
    switch (known) {
        case EchoCheck::Unknown:
            if (echoed) return EchoCheck::Echoes;
            return text::ReadLe16(reply, kLengthOffset) == length ? EchoCheck::OutOfStep
                                                                  : EchoCheck::DoesNotEcho;
        case EchoCheck::Echoes:
            return echoed ? known : EchoCheck::OutOfStep;
        case EchoCheck::DoesNotEcho:
            // Address 0 is where every download starts: no sign either way.
            return echoed && address != 0 ? EchoCheck::OutOfStep : known;
        case EchoCheck::OutOfStep:
            break;
    }
    return EchoCheck::OutOfStep;
}

}  // namespace

BurnerLink::BurnerLink(easypod::HidTransport& transport) : record_(transport), events_(defaultEvents_) {}

BurnerLink::BurnerLink(easypod::HidTransport& transport, LinkEvents& events)
    : record_(transport), events_(events) {}

bool BurnerLink::OpenExchange(uint8_t code) {
    packet_.fill(0);
    packet_[kStartOffset] = kRequestStartByte;
    packet_[kCommandOffset] = code;
    record_.SetBurnerFields();
    return easypod::ConnectPOD(&record_, easypod::kBurnerDeviceIndex) == easypod::kPodSuccess;
}

Presence BurnerLink::ProbeNow() {
    Presence found;
    record_.SetBurnerFields();
    found.connectResult = easypod::ConnectPOD(&record_, easypod::kBurnerDeviceIndex);
    if (found.connectResult == easypod::kPodSuccess) {
        easypod::DisconnectPOD(&record_);
        found.present = true;
        found.changed = !presence_.present;
        if (found.changed) {
            const auto ask = [this](uint8_t code) {
                if (!OpenExchange(code)) return ExchangeOutcome::NotConnected;
                const ExchangeOutcome outcome = RunFixedRequest(code);
                easypod::DisconnectPOD(&record_);
                return outcome;
            };
            firmware_.reset();
            burnerId_.reset();
            found.firmwareOutcome = ask(CMD_FIRMWARE_VERSION);
            if (found.firmwareOutcome != ExchangeOutcome::Completed) found.error = LastError();
            found.idOutcome = ask(CMD_BURNER_ID);
            if (found.idOutcome != ExchangeOutcome::Completed && found.error.empty())
                found.error = LastError();
            found.firmware = firmware_;
            found.burnerId = burnerId_;
        } else {
            found.firmware = presence_.firmware;
            found.burnerId = presence_.burnerId;
            found.firmwareOutcome = presence_.firmwareOutcome;
            found.idOutcome = presence_.idOutcome;
        }
    } else {
        found.error = LastError();
        found.changed = presence_.present;
        if (found.changed) events_.Report(kNoBurnerConnected);
    }
    presence_ = found;
    return found;
}

ExchangeOutcome BurnerLink::ReadReply(std::size_t length) {
    uint32_t received = 0;
    const uint32_t status =
        easypod::ReadData(&record_, packet_.data(), static_cast<uint32_t>(length), &received);
    if (status == easypod::kPodSuccess && received == length) return ExchangeOutcome::Completed;
    return status == easypod::kPodTimedOut ? ExchangeOutcome::NoReply : ExchangeOutcome::Lost;
}

ExchangeOutcome BurnerLink::RunFixedRequest(uint8_t code) {
    const std::size_t replyLength = FixedRequestFor(code)->replyLength;
    const std::size_t requestLength = BuildFixedRequest(packet_, code);
    // A request that did not go out has no answer; whatever a read then
    // found would be shown as one.
    if (easypod::WriteData(&record_, packet_.data(), static_cast<uint32_t>(requestLength), nullptr) !=
        easypod::kPodSuccess)
        return ExchangeOutcome::WriteFailed;
    // Without a whole reply the buffer still holds the request: decoding it
    // would show the request's own bytes as the burner's answer.
    if (const ExchangeOutcome read = ReadReply(replyLength); read != ExchangeOutcome::Completed) return read;

    switch (code) {
        case CMD_FIRMWARE_VERSION:
            firmware_ = DecodeFirmwareVersion(packet_);
            break;
        case CMD_BURNER_ID:
            burnerId_ = DecodeBurnerId(packet_);
            events_.Report(FormatBurnerIdReport(*burnerId_));
            break;
        case CMD_CHIP_CHECKSUM:
            chipChecksum_ = DecodeChipChecksum(packet_);
            events_.Report(FormatChipChecksumReport(*chipChecksum_));
            break;
        default:
            break;
    }
    return ExchangeOutcome::Completed;
}

ChecksumReading BurnerLink::ReadChipChecksum() {
    chipChecksum_.reset();
    ChecksumReading reading;
    if (!OpenExchange(CMD_CHIP_CHECKSUM)) {
        reading.outcome = ExchangeOutcome::NotConnected;
    } else {
        reading.outcome = RunFixedRequest(CMD_CHIP_CHECKSUM);
        easypod::DisconnectPOD(&record_);
    }
    if (reading.outcome == ExchangeOutcome::Completed)
        reading.reply = chipChecksum_;
    else
        reading.error = LastError();
    return reading;
}

DownloadOutcome BurnerLink::Download(const DownloadJob& job) {
    DownloadOutcome outcome;
    outcome.packets = job.TotalPackets();
    if (outcome.packets == 0) {
        outcome.outcome = ExchangeOutcome::NothingSent;
    } else if (!OpenExchange(CMD_DOWNLOAD)) {
        outcome.outcome = ExchangeOutcome::NotConnected;
    } else {
        // Only the download reads every waiting reply itself; the next
        // exchange's SetBurnerFields turns this off again.
        record_.keepWaitingReports = true;
        outcome.outcome = RunDownload(job, outcome);
        easypod::DisconnectPOD(&record_);
    }
    if (outcome.Succeeded()) {
        events_.Report(text::UserText(kDownloadSucceeded));
    } else {
        outcome.reason = Explained(outcome.outcome, LastError());
        if (const std::string notice = OutcomeNotice(outcome.outcome); !notice.empty())
            events_.DownloadFailed(notice);
    }
    return outcome;
}

ExchangeOutcome BurnerLink::RunDownload(const DownloadJob& job, DownloadOutcome& outcome) {
    const std::span<const uint8_t> image = job.Image();
    const std::size_t imagePackets = job.ImagePackets();
    const std::size_t patternPackets = job.PatternPackets();
    const std::size_t totalPackets = outcome.packets;

    // A reply that comes when none is due: read into a buffer of its own,
    // so the packet about to go out keeps its carried bytes.
    const auto replyArrivesWithin = [this](std::chrono::milliseconds interval) {
        BurnerPacket stray{};
        const uint32_t readTimeout = record_.readTimeoutMs;
        record_.readTimeoutMs = static_cast<uint32_t>(interval.count());
        uint32_t received = 0;
        const uint32_t status =
            easypod::ReadData(&record_, stray.data(), static_cast<uint32_t>(kDownloadReplyLength), &received);
        record_.readTimeoutMs = readTimeout;
        return status == easypod::kPodSuccess || received > 0;
    };

    std::size_t index = 0;
    int resends = 0;
    // Known from the first reply: whether this burner echoes each packet's
    // address and length.
    EchoCheck echo = EchoCheck::Unknown;
    for (;;) {
        if (index < imagePackets && resends == 0) events_.Progress(index, imagePackets);

        const bool lastImagePacket = index + 1 == imagePackets;
        std::span<const uint8_t> data;
        if (index < imagePackets) {
            const std::size_t tail = image.size() % kTransferBlockBytes;
            const std::size_t length = lastImagePacket && tail != 0 ? tail : kTransferBlockBytes;
            data = image.subspan(index * kTransferBlockBytes, length);
        } else if (index < imagePackets + patternPackets) {
            data =
                job.TestPattern().subspan((index - imagePackets) * kTransferBlockBytes, kTransferBlockBytes);
        } else {
            data = job.TestPattern2().subspan((index - imagePackets - patternPackets) * kTransferBlockBytes,
                                              kTransferBlockBytes);
        }
        const auto address = static_cast<uint16_t>((index * kTransferBlockBytes) % kPacketAddressSpace);
        const std::size_t length = BuildDownloadPacket(packet_, address, data, lastImagePacket);

        // Every reply so far answered a packet; one waiting now answers none.
        // One that lands after this look is not discarded by the write: it is
        // read as the next answer, where it fails the echo or the count.
        if (replyArrivesWithin(std::chrono::milliseconds(0))) return ExchangeOutcome::ExtraReply;
        if (easypod::WriteData(&record_, packet_.data(), static_cast<uint32_t>(length), nullptr) !=
            easypod::kPodSuccess)
            return ExchangeOutcome::WriteFailed;

        // A missing or short reply leaves the request in the buffer, whose
        // byte 7 may be 0xE0 by chance: it is never an acknowledgement.
        if (const ExchangeOutcome read = ReadReply(kDownloadReplyLength); read != ExchangeOutcome::Completed)
            return read;

        echo = CheckEcho(echo, packet_, address, data.size());
        if (echo == EchoCheck::OutOfStep) return ExchangeOutcome::OutOfStep;

        if (IsPacketAccepted(packet_)) {
            ++outcome.accepted;
            if (index + 1 == totalPackets) {
                const std::chrono::milliseconds quiet =
                    echo == EchoCheck::Echoes || quietInterval_.count() == 0
                        ? quietInterval_
                        : std::max(quietInterval_, kQuietAfterUnechoedAck);
                if (quiet.count() > 0 && replyArrivesWithin(quiet)) return ExchangeOutcome::ExtraReply;
                return ExchangeOutcome::Completed;
            }
            ++index;
            resends = 0;
        } else if (resends == kMaxPacketResends) {
            return ExchangeOutcome::Refused;
        } else {
            ++resends;
            ++outcome.resends;
        }
    }
}

}  // namespace tovrin::burner
