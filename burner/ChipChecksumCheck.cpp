/*
 * Compares the checksums and configuration words a burner reports for a chip with the
 * little-endian values in an image's header, then turns each mismatch into text;
 * DescribeDifferences reads the list CompareChipChecksum builds.
 */
#include "burner/ChipChecksumCheck.h"

#include <cstdio>

#include "catalogue/ImageLayout.h"
#include "platform/text/LittleEndian.h"

namespace tovrin::burner {
namespace {

std::string Hex4(uint16_t value) {
    char text[8];
    // "%04X" pads to four uppercase digits, so 0xBEEF prints BEEF and 0x12 prints 0012.
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
    return text;
}

}  // namespace

std::vector<ChecksumDifference> CompareChipChecksum(const ChipChecksumReply& reply,
                                                    std::span<const uint8_t> imageHeader) {
    std::vector<ChecksumDifference> differences;
    // A header too short to read gives one marker entry named "image header" with zeros, which
    // DescribeDifferences recognises by that name instead of printing values.
    if (imageHeader.size() < catalogue::kImageHeaderByteCount) {
        differences.push_back({"image header", 0, 0});
        return differences;
    }
    auto compare = [&differences](std::string field, uint16_t burner, uint16_t image) {
        if (burner != image) differences.push_back({std::move(field), burner, image});
    };
    compare("QVB checksum", reply.qvbChecksum, text::ReadLe16(imageHeader, catalogue::header::kQvbChecksum));
    compare("ROM checksum", reply.romChecksum, text::ReadLe16(imageHeader, catalogue::header::kRomChecksum));
    // Configuration word k is read two bytes per word from the option block, so word 2 sits at
    // kOptionBlock + 4.
    for (std::size_t k = 0; k < kConfigurationWordCount; ++k)
        compare("configuration word " + std::to_string(k), reply.configurationWords[k],
                text::ReadLe16(imageHeader, catalogue::header::kOptionBlock + 2 * k));
    return differences;
}

std::string DescribeDifferences(const std::vector<ChecksumDifference>& differences) {
    std::string text;
    for (const ChecksumDifference& d : differences) {
        if (!text.empty()) text += "; ";
        if (d.field == "image header") {
            text += "the image has no whole header to compare with";
            continue;
        }
        text += d.field + ": burner " + Hex4(d.burner) + ", image " + Hex4(d.image);
    }
    return text;
}

}  // namespace tovrin::burner
