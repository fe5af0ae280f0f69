/*
 * Plays the burner's side of the protocol on 64-byte HID reports. Receive checks a request's start
 * byte, length and check value, answers fixed commands from the settings and the held image, and
 * acknowledges download packets. Packets are taken in address order into an image buffer until one
 * carries the last-image mark, then into one pattern buffer. EndSession resets the sequence state,
 * while the held image, the patterns and the counters stay.
 */
#include "burnersim/BurnerFirmware.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "burner/Protocol.h"
#include "catalogue/ImageLayout.h"
#include "platform/text/HexText.h"
#include "platform/text/LittleEndian.h"

namespace tovrin::burnersim {

namespace {

using burner::kPacketAddressSpace;
using burner::kTransferBlockBytes;
using catalogue::kImageHeaderByteCount;
namespace header = catalogue::header;
using easypod::HidReport;

// Request bytes echoed at the start of every reply.
constexpr std::size_t kEchoedBytes = 7;

// The request's length, when its command and length field make sense.
std::optional<std::size_t> RequestLength(const HidReport& request) {
    const uint8_t code = request[burner::kCommandOffset];
    if (code == burner::CMD_DOWNLOAD) {
        const std::size_t length = text::ReadLe16(request, burner::kLengthOffset);
        // A length of 0 or over 32 makes no valid packet; a length of 32 gives a 42-byte request.
        if (length == 0 || length > burner::kTransferBlockBytes) return std::nullopt;
        return length + burner::kPacketOverhead;
    }
    if (burner::FixedRequestFor(code)) return burner::kFixedRequestLength;
    return std::nullopt;
}

}  // namespace

std::string HexLine(const uint8_t* bytes, std::size_t count) {
    return text::UpperHexDigits(std::span<const uint8_t>(bytes, count));
}

BurnerFirmware::BurnerFirmware(FirmwareSettings settings) : settings_(std::move(settings)) {}

std::optional<HidReport> BurnerFirmware::Receive(const HidReport& request) {
    ++requests_;
    const auto length = RequestLength(request);
    // The log shows only the request's own bytes when its length is known, and otherwise the whole
    // report.
    if (log_) log_(HexLine(request.data(), length.value_or(request.size())));
    // A bad start byte, an unknown command or a bad length gets no reply at all.
    if (request[burner::kStartOffset] != burner::kRequestStartByte || !length) return std::nullopt;

    const std::span<const uint8_t> block(request.data(), *length);
    const uint8_t code = request[burner::kCommandOffset];
    if (code != burner::CMD_DOWNLOAD) {
        // A fixed request with a wrong check value also goes unanswered, while a download packet
        // with one is answered as refused.
        if (!burner::HasValidCheckValue(block)) return std::nullopt;
        return AnswerFixed(request, code);
    }

    HidReport reply{};
    std::memcpy(reply.data(), request.data(), kEchoedBytes);
    const bool taken =
        burner::HasValidCheckValue(block) && TakePacket(request, *length - burner::kPacketOverhead);
    // The reply echoes bytes 0..6 and puts the verdict in byte 7; each packet counts once, as
    // either accepted or refused.
    reply[burner::kAcknowledgementOffset] = taken ? burner::kPacketAccepted : kPacketRefused;
    ++(taken ? accepted_ : refused_);
    return reply;
}

HidReport BurnerFirmware::AnswerFixed(const HidReport& request, uint8_t code) const {
    HidReport reply{};
    std::memcpy(reply.data(), request.data(), kEchoedBytes);
    switch (code) {
        case burner::CMD_FIRMWARE_VERSION: {
            // The text fills at most the reply's bytes from 7 on.
            const std::size_t room = burner::kFirmwareVersionReplyLength - burner::kFirmwareTextOffset;
            const std::size_t length = std::min(settings_.firmwareVersion.size(), room);
            std::memcpy(reply.data() + burner::kFirmwareTextOffset, settings_.firmwareVersion.data(), length);
            break;
        }
        case burner::CMD_BURNER_ID:
            // The ID goes little-endian into bytes 3..6, over the echoed address and length.
            for (std::size_t i = 0; i < 4; ++i)
                reply[burner::kBurnerIdOffset + i] = static_cast<uint8_t>(settings_.burnerId >> (8 * i));
            break;
        case burner::CMD_CHIP_CHECKSUM:
            // Answered from the image held; zeros before one was received.
            if (heldImage_.size() >= kImageHeaderByteCount) {
                std::memcpy(reply.data() + burner::kConfigurationWordsOffset,
                            heldImage_.data() + header::kOptionBlock, 2 * burner::kConfigurationWordCount);
                std::memcpy(reply.data() + burner::kRomChecksumOffset,
                            heldImage_.data() + header::kRomChecksum, 2);
                std::memcpy(reply.data() + burner::kQvbChecksumOffset,
                            heldImage_.data() + header::kQvbChecksum, 2);
                // Inverting four bytes from offset 39 changes the ROM checksum and also the QVB
                // checksum that follows it.
                if (settings_.wrongChecksum) {
                    for (std::size_t i = 0; i < 4; ++i) reply[burner::kRomChecksumOffset + i] ^= 0xFF;
                }
            } else {
                std::memset(reply.data() + burner::kConfigurationWordsOffset, 0,
                            burner::kChipChecksumReplyLength - burner::kConfigurationWordsOffset);
            }
            break;
        default:
            break;
    }
    return reply;
}

void BurnerFirmware::EndSession() {
    // Without this, a download of a multiple of 2048 packets leaves the next
    // expected address at 0 again, and the next download's first packet
    // would be taken for a continuation of the last one's patterns.
    nextPacket_ = 0;
    receiving_.clear();
    receivingPatterns_ = false;
    // The refusal count starts over, so the next session's first packet is again refused the full
    // number of times.
    refusalsOfThisPacket_ = 0;
}

bool BurnerFirmware::TakePacket(const HidReport& request, std::size_t dataLength) {
    const uint8_t endMark = request[burner::kDataOffset + dataLength];
    if (endMark != 0 && endMark != burner::kLastImagePacketMark) return false;
    // Once its end mark is valid, each packet is refused refusalsPerPacket times before its
    // address is checked; the count resets when a packet is taken.
    if (refusalsOfThisPacket_ < settings_.refusalsPerPacket) {
        ++refusalsOfThisPacket_;
        return false;
    }
    const uint16_t address = text::ReadLe16(request, burner::kAddressOffset);
    // Example: after 2048 packets, the expected address is 2048 * 32 % 65536 = 0 again.
    const bool inSequence = address == (nextPacket_ * kTransferBlockBytes) % kPacketAddressSpace;
    if (!inSequence) {
        // Address 0 out of sequence starts a new download.
        if (address != 0) return false;
        nextPacket_ = 0;
        receiving_.clear();
        receivingPatterns_ = false;
    }
    const auto* data = request.data() + burner::kDataOffset;
    if (!receivingPatterns_) {
        receiving_.insert(receiving_.end(), data, data + dataLength);
        if (endMark == burner::kLastImagePacketMark) {
            // The previous image stays until this mark arrives, so an interrupted download leaves
            // the chip-checksum answer as it was.
            heldImage_.swap(receiving_);
            receiving_.clear();
            heldPatterns_.clear();
            receivingPatterns_ = true;
        }
    } else {
        // A second last-image mark during the patterns is refused; both patterns are appended to
        // the same buffer.
        if (endMark == burner::kLastImagePacketMark) return false;
        heldPatterns_.insert(heldPatterns_.end(), data, data + dataLength);
    }
    ++nextPacket_;
    refusalsOfThisPacket_ = 0;
    return true;
}

}  // namespace tovrin::burnersim
