/*
 * Builds requests and download packets in one 64-byte buffer and reads fields back out of replies,
 * then turns decoded replies into report text. Both builders write from the address field on and
 * leave bytes 0..2 to the caller. Each ends with StoreCheckValue, so the Crc16 covers the request
 * as it was finally laid out.
 */
#include "burner/Protocol.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/crc/Crc16.h"
#include "platform/text/HexText.h"
#include "platform/text/LittleEndian.h"
#include "platform/text/UserText.h"

namespace tovrin::burner {

namespace {

template <class... Args>
std::string Format(const char* format, Args... args) {
    // Sized by a first pass: a translated format may be longer than its source.
    const int length = std::snprintf(nullptr, 0, format, args...);
    // A failed or empty format gives an empty string instead of a buffer of negative or zero size.
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    // The size passed is one more than the text, so snprintf writes its terminator into the
    // string's own terminator slot.
    std::snprintf(text.data(), text.size() + 1, format, args...);
    return text;
}

}  // namespace

std::optional<FixedRequest> FixedRequestFor(uint8_t code) {
    switch (code) {
        case CMD_FIRMWARE_VERSION:
            return FixedRequest{0x0030, 0x0020, kFirmwareVersionReplyLength};
        case CMD_CHIP_CHECKSUM:
            return FixedRequest{0x0030, 0x0020, kChipChecksumReplyLength};
        case CMD_BURNER_ID:
            return FixedRequest{0x0000, 0x0000, kBurnerIdReplyLength};
        default:
            return std::nullopt;
    }
}

std::size_t BuildFixedRequest(BurnerPacket& packet, uint8_t code) {
    const auto request = FixedRequestFor(code);
    if (!request) return 0;
    text::WriteLe16(packet, kAddressOffset, request->address);
    text::WriteLe16(packet, kLengthOffset, request->length);
    // Byte 7 is a zero data byte, and the check value fills bytes 8 and 9, which makes the 10-byte
    // request.
    packet[kDataOffset] = 0;
    StoreCheckValue(packet, kFixedRequestLength);
    return kFixedRequestLength;
}

std::size_t BuildDownloadPacket(BurnerPacket& packet, uint16_t address, std::span<const uint8_t> data,
                                bool lastImagePacket) {
    // Example: 32 data bytes fill bytes 7..38, the end mark goes in byte 39, the check value in
    // 40..41, and 42 is returned. Empty data puts the mark at byte 7 and returns 10.
    const std::size_t length = std::min(data.size(), kTransferBlockBytes);
    text::WriteLe16(packet, kAddressOffset, address);
    text::WriteLe16(packet, kLengthOffset, static_cast<uint16_t>(length));
    if (length > 0) std::memcpy(packet.data() + kDataOffset, data.data(), length);
    packet[kDataOffset + length] = lastImagePacket ? kLastImagePacketMark : 0;
    const std::size_t requestLength = length + kPacketOverhead;
    StoreCheckValue(packet, requestLength);
    return requestLength;
}

void StoreCheckValue(BurnerPacket& packet, std::size_t requestLength) {
    // A length below 2 or past the packet leaves the packet unchanged, so the write below stays
    // inside the array.
    if (requestLength < 2 || requestLength > packet.size()) return;
    const uint16_t check = crc::Crc16(std::span<const uint8_t>(packet.data(), requestLength - 2));
    text::WriteLe16(packet, requestLength - 2, check);
}

bool HasValidCheckValue(std::span<const uint8_t> block) {
    if (block.size() < 2) return false;
    const std::size_t body = block.size() - 2;
    const uint16_t stored = text::ReadLe16(block, body);
    return crc::Crc16(block.first(body)) == stored;
}

std::string DecodeFirmwareVersion(const BurnerPacket& packet) {
    const auto* begin = packet.data() + kFirmwareTextOffset;
    const auto* end = packet.data() + packet.size();
    // The text runs from byte 7 up to the first zero byte, or to the packet's end when there is no
    // zero.
    return std::string(begin, std::find(begin, end, uint8_t{0}));
}

uint32_t DecodeBurnerId(const BurnerPacket& packet) {
    return text::ReadLe32(packet, kBurnerIdOffset);
}

bool IsPacketAccepted(const BurnerPacket& packet) {
    return packet[kAcknowledgementOffset] == kPacketAccepted;
}

ChipChecksumReply DecodeChipChecksum(const BurnerPacket& packet) {
    ChipChecksumReply reply;
    for (std::size_t k = 0; k < kConfigurationWordCount; ++k)
        reply.configurationWords[k] = text::ReadLe16(packet, kConfigurationWordsOffset + 2 * k);
    reply.romChecksum = text::ReadLe16(packet, kRomChecksumOffset);
    reply.qvbChecksum = text::ReadLe16(packet, kQvbChecksumOffset);
    return reply;
}

std::string FormatBurnerIdReport(uint32_t burnerId) {
    constexpr uint32_t kLow24Bits = 0xFFFFFF;
    return "\r\n  The Connected Burner ID :" + text::HexDigitsOf(burnerId, 8) +
           Format("(%06d)", static_cast<int>(burnerId & kLow24Bits));
}

std::string FormatConnectedWithId(uint32_t burnerId) {
    return Format(text::UserFormat(TOVRIN_TEXT("Tovrin", "已连接(%08X)")).c_str(),
                  static_cast<unsigned>(burnerId));
}

std::string FormatChipChecksumReport(const ChipChecksumReply& reply) {
    std::string text = "\r\nChip Configration Area:\r\n";
    for (std::size_t k = 0; k < kConfigurationWordCount; ++k) {
        // A line break before word 8 makes two rows of eight; each word prints its high byte
        // first, so 0x1234 shows as "1234 ".
        if (k == kConfigurationWordCount / 2) text += "\r\n";
        text += Format("%02X%02X ", reply.configurationWords[k] >> 8, reply.configurationWords[k] & 0xFF);
    }
    // QVB prints first, then ROM, which is the reverse of their order in the reply.
    text += Format(
        text::UserFormat(TOVRIN_TEXT("Tovrin", "\r\n\r\n校验和(QVB): %02X%02X  校验和(ROM): %02X%02X"))
            .c_str(),
        reply.qvbChecksum >> 8, reply.qvbChecksum & 0xFF, reply.romChecksum >> 8, reply.romChecksum & 0xFF);
    return text;
}

}  // namespace tovrin::burner
