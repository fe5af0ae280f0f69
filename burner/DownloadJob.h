#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tovrin::burner {

// Bytes that several threads may read and none may change.
using SharedBytes = std::shared_ptr<const std::vector<uint8_t>>;

// One copy of the bytes, shared from then on.
SharedBytes ShareBytes(std::span<const uint8_t> bytes);

// What one download sends: the image, then both test patterns. The job is
// taken by value when the exchange starts, so nothing the user does while
// packets go out can reach what they carry, and a large image is not copied
// again for each burner that gets the same one.
struct DownloadJob {
    SharedBytes image;
    SharedBytes testPattern;
    SharedBytes testPattern2;

    // The image in 32-byte packets rounded up; each pattern in whole packets.
    std::size_t ImagePackets() const;
    std::size_t PatternPackets() const;
    std::size_t Pattern2Packets() const;
    std::size_t TotalPackets() const { return ImagePackets() + PatternPackets() + Pattern2Packets(); }

    std::span<const uint8_t> Image() const;
    std::span<const uint8_t> TestPattern() const;
    std::span<const uint8_t> TestPattern2() const;
};

// A job of copies of the three byte ranges.
DownloadJob MakeDownloadJob(std::span<const uint8_t> image, std::span<const uint8_t> testPattern,
                            std::span<const uint8_t> testPattern2);

}  // namespace tovrin::burner
