/*
 * Checks the burner packet helpers byte for byte: the three fixed requests and their reply
 * lengths, the download packet layout and its CRC-16 check value, and the decoders and texts for
 * firmware version, burner ID, chip checksum and acknowledgement. The last test walks each listed
 * ExchangeOutcome through its name, message, notice and Explained texts. Each test builds its own
 * zeroed packet, so none depends on another.
 */
#include "burner/Protocol.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "burner/LinkResults.h"
#include "platform/crc/Crc16.h"

namespace tovrin::burner {
namespace {

// A zeroed packet with the start byte and command code already in bytes 0 and 2, as the builders
// find it.
BurnerPacket FreshPacket(uint8_t code) {
    BurnerPacket packet{};
    packet[0] = kRequestStartByte;
    packet[2] = code;
    return packet;
}

TEST(ProtocolTest, FixedRequestsAreTheProtocolsBytes) {
    const struct {
        uint8_t code;
        std::vector<uint8_t> bytes;
        std::size_t replyLength;
    } cases[] = {
        {CMD_FIRMWARE_VERSION, {0x01, 0x00, 0x00, 0x30, 0x00, 0x20, 0x00, 0x00, 0xC5, 0xFC}, 42},
        {CMD_CHIP_CHECKSUM, {0x01, 0x00, 0x02, 0x30, 0x00, 0x20, 0x00, 0x00, 0x85, 0x77}, 46},
        {CMD_BURNER_ID, {0x01, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x35}, 10},
    };
    // Each fixed request is ten bytes, its last two a check value, and bytes 10 onwards are left
    // as they were, zero here.
    for (const auto& c : cases) {
        BurnerPacket packet = FreshPacket(c.code);
        ASSERT_EQ(BuildFixedRequest(packet, c.code), 10u);
        EXPECT_EQ(std::vector<uint8_t>(packet.begin(), packet.begin() + 10), c.bytes) << int(c.code);
        EXPECT_TRUE(std::all_of(packet.begin() + 10, packet.end(), [](uint8_t b) { return b == 0; }));
        EXPECT_EQ(FixedRequestFor(c.code)->replyLength, c.replyLength);
    }
    BurnerPacket packet = FreshPacket(CMD_DOWNLOAD);
    // A code without a fixed request builds nothing and returns 0, so a caller can tell it apart
    // from a ten-byte request.
    EXPECT_EQ(BuildFixedRequest(packet, CMD_DOWNLOAD), 0u);
}

TEST(ProtocolTest, DownloadPacketLayout) {
    const struct {
        std::size_t dataLength;
        bool last;
    } cases[] = {{32, false}, {32, true}, {16, true}, {1, false}};
    // Packet length is 7 header bytes, the data, one last-packet flag and 2 check bytes: 32 data
    // bytes give 42, one byte gives 11.
    for (const auto& c : cases) {
        BurnerPacket packet = FreshPacket(CMD_DOWNLOAD);
        packet[0] = 0x77;  // bytes 0..2 are the previous reply's and stay
        packet[1] = 0x66;
        std::vector<uint8_t> data(c.dataLength);
        std::iota(data.begin(), data.end(), uint8_t{0x40});
        // The address 0x1234 is stored low byte first, in bytes 3 and 4, with the data length in
        // byte 5 and a zero in byte 6.
        const std::size_t n = BuildDownloadPacket(packet, 0x1234, data, c.last);
        ASSERT_EQ(n, c.dataLength + 10);
        EXPECT_EQ(packet[0], 0x77);
        EXPECT_EQ(packet[1], 0x66);
        EXPECT_EQ(packet[2], CMD_DOWNLOAD);
        EXPECT_EQ(packet[3], 0x34);
        EXPECT_EQ(packet[4], 0x12);
        EXPECT_EQ(packet[5], c.dataLength);
        EXPECT_EQ(packet[6], 0);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), packet.begin() + 7));
        EXPECT_EQ(packet[7 + c.dataLength], c.last ? 1 : 0);
        // The check value is CRC-16 over everything before it, stored low byte first in the last
        // two bytes.
        const uint16_t check = crc::Crc16(std::span<const uint8_t>(packet.data(), n - 2));
        EXPECT_EQ(packet[n - 2], check & 0xFF);
        EXPECT_EQ(packet[n - 1], check >> 8);
        EXPECT_TRUE(HasValidCheckValue(std::span<const uint8_t>(packet.data(), n)));
    }
}

TEST(ProtocolTest, CheckValueCatchesAnyChangedByte) {
    BurnerPacket packet = FreshPacket(CMD_BURNER_ID);
    BuildFixedRequest(packet, CMD_BURNER_ID);
    // Flipping the lowest bit of any one of the ten bytes, check value included, must fail the
    // check.
    for (std::size_t i = 0; i < 10; ++i) {
        BurnerPacket changed = packet;
        changed[i] ^= 0x01;
        EXPECT_FALSE(HasValidCheckValue(std::span<const uint8_t>(changed.data(), 10))) << i;
    }
    // A single byte is too short to hold a check value and is rejected.
    EXPECT_FALSE(HasValidCheckValue(std::span<const uint8_t>(packet.data(), 1)));
}

TEST(ProtocolTest, FirmwareTextEndsAtFirstZeroOrAtTheBuffersEnd) {
    BurnerPacket packet{};
    // Text starts at byte 7; with 'A' up to byte 41 and a zero at 42, 35 characters are returned.
    std::fill(packet.begin() + 7, packet.begin() + 42, 'A');  // 35 characters
    EXPECT_EQ(DecodeFirmwareVersion(packet), std::string(35, 'A'));
    packet.fill('B');  // a reply without any zero byte
    // With no zero byte the text runs to the packet's end: 57 characters from byte 7 on.
    EXPECT_EQ(DecodeFirmwareVersion(packet), std::string(57, 'B'));
}

TEST(ProtocolTest, BurnerIdAndItsTexts) {
    BurnerPacket packet{};
    packet[3] = 0x78;
    packet[4] = 0x56;
    packet[5] = 0x34;
    packet[6] = 0x12;
    // The ID is bytes 3 to 6, low byte first.
    const uint32_t id = DecodeBurnerId(packet);
    EXPECT_EQ(id, 0x12345678u);
    // The bracket holds the low three bytes in decimal: 0x345678 is 3430008, and 0x000005 shows as
    // 000005.
    EXPECT_EQ(FormatBurnerIdReport(id), "\r\n  The Connected Burner ID :12345678(3430008)");
    EXPECT_EQ(FormatBurnerIdReport(0x01000005), "\r\n  The Connected Burner ID :01000005(000005)");
    // The connected text gives all eight hex digits, in upper case with leading zeros.
    EXPECT_EQ(FormatConnectedWithId(0xAB), "已连接(000000AB)");
}

TEST(ProtocolTest, ChipChecksumReport) {
    BurnerPacket packet{};
    for (std::size_t k = 0; k < 16; ++k) {
        // Configuration word k is low byte 7+2k and high byte 8+2k, so word 1 is 0x31 << 8 | 0x01
        // = 0x3101.
        packet[7 + 2 * k] = static_cast<uint8_t>(k);         // low
        packet[8 + 2 * k] = static_cast<uint8_t>(0x30 + k);  // high
    }
    packet[39] = 0xCD;  // ROM, low first
    packet[40] = 0xAB;
    packet[41] = 0x34;  // QVB
    packet[42] = 0x12;
    // ROM checksum comes before QVB in the packet, but the report prints QVB first; the words are
    // printed eight to a line.
    const ChipChecksumReply reply = DecodeChipChecksum(packet);
    EXPECT_EQ(reply.configurationWords[1], 0x3101);
    EXPECT_EQ(reply.romChecksum, 0xABCD);
    EXPECT_EQ(reply.qvbChecksum, 0x1234);
    EXPECT_EQ(FormatChipChecksumReport(reply),
              "\r\nChip Configration Area:\r\n"
              "3000 3101 3202 3303 3404 3505 3606 3707 \r\n"
              "3808 3909 3A0A 3B0B 3C0C 3D0D 3E0E 3F0F "
              "\r\n\r\n校验和(QVB): 1234  校验和(ROM): ABCD");
}

TEST(ProtocolTest, Acknowledgement) {
    BurnerPacket packet{};
    // Only byte 7 decides acceptance: 0xE0 is accepted, 0xE1 is not.
    packet[7] = 0xE0;
    EXPECT_TRUE(IsPacketAccepted(packet));
    packet[7] = 0xE1;
    EXPECT_FALSE(IsPacketAccepted(packet));
}

// Every outcome has its row in the one table: a name, words for a person,
// and a notice exactly where a download failed on the way.
TEST(ProtocolTest, EveryOutcomeHasItsWords) {
    const struct {
        ExchangeOutcome outcome;
        std::string_view notice;
    } cases[] = {
        {ExchangeOutcome::Completed, {}},
        {ExchangeOutcome::NotConnected, {}},
        {ExchangeOutcome::NoReply, kBurnerDidNotAnswer},
        {ExchangeOutcome::Lost, kUsbLostDuringDownload},
        {ExchangeOutcome::WriteFailed, kUsbLostDuringDownload},
        {ExchangeOutcome::Refused, kBurnerKeptRefusing},
        {ExchangeOutcome::NothingSent, {}},
        {ExchangeOutcome::OutOfStep, kBurnerOutOfStep},
        {ExchangeOutcome::ExtraReply, kBurnerOutOfStep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        // No outcome may come out as the texts "?" or "failed"; an empty expected notice means the
        // outcome gives no notice.
        EXPECT_NE(OutcomeName(c.outcome), "?");
        EXPECT_NE(OutcomeMessage(c.outcome), "failed");
        EXPECT_EQ(OutcomeNotice(c.outcome), c.notice);
    }
    // For NoReply the detail is appended in brackets; for Refused the detail is dropped.
    EXPECT_EQ(Explained(ExchangeOutcome::NoReply, "no reply within 5000 ms"),
              "the burner did not answer in time (no reply within 5000 ms)");
    EXPECT_EQ(Explained(ExchangeOutcome::Refused, "ignored"), "the burner kept refusing a packet");
}

}  // namespace
}  // namespace tovrin::burner
