/*
 * Tests CompareChipChecksum, which compares a burner's checksum reply with the fields in an
 * image's 80-byte header, and DescribeDifferences, which names each field that disagrees along
 * with both values in hex. In the header as set up here, the ROM checksum is at bytes 28 and 29,
 * the QVB checksum at 30 and 31, and configuration word n at 48 + 2n, each with its low byte
 * first.
 */
#include "image/ChipChecksumCheck.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

namespace tovrin::image {
namespace {

TEST(ChipChecksumCheck, NamesEachFieldThatDisagreesWithBothValues) {
    std::vector<uint8_t> header(80, 0);
    header[28] = 0x34;  // ROM 1234
    header[29] = 0x12;
    header[30] = 0xCD;  // QVB ABCD
    header[31] = 0xAB;
    // Word 15 takes bytes 78 and 79, the last two of the header.
    header[48 + 2 * 15] = 0xFF;  // word 15 = 3FFF
    header[49 + 2 * 15] = 0x3F;
    burner::ChipChecksumReply same;
    same.romChecksum = 0x1234;
    same.qvbChecksum = 0xABCD;
    same.configurationWords[15] = 0x3FFF;
    EXPECT_TRUE(CompareChipChecksum(same, header).empty());

    burner::ChipChecksumReply other = same;
    other.qvbChecksum = 0xABCE;
    other.configurationWords[15] = 0x3FFE;
    // Only the two changed fields are reported, in the order QVB then configuration word.
    const auto differences = CompareChipChecksum(other, header);
    EXPECT_EQ(DescribeDifferences(differences),
              "QVB checksum: burner ABCE, image ABCD; configuration word 15: burner 3FFE, image 3FFF");

    // A 79-byte image has no whole header, and the text says so instead of listing fields.
    EXPECT_EQ(DescribeDifferences(CompareChipChecksum(same, std::span(header).first(79))),
              "the image has no whole header to compare with");
}

}  // namespace
}  // namespace tovrin::image
