/*
 * Keeps a download's image and two test patterns in shared, read-only vectors and derives from
 * their sizes how many 32-byte packets each takes. The image's count rounds up, while each
 * pattern's count drops any partial block.
 */
#include "burner/DownloadJob.h"

#include "burner/Protocol.h"

namespace tovrin::burner {

namespace {

// A null pointer gives an empty span, so a default-built job reads as zero bytes and zero packets.
std::span<const uint8_t> View(const SharedBytes& bytes) {
    return bytes ? std::span<const uint8_t>(*bytes) : std::span<const uint8_t>();
}

}  // namespace

SharedBytes ShareBytes(std::span<const uint8_t> bytes) {
    return std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
}

std::span<const uint8_t> DownloadJob::Image() const {
    return View(image);
}

std::span<const uint8_t> DownloadJob::TestPattern() const {
    return View(testPattern);
}

std::span<const uint8_t> DownloadJob::TestPattern2() const {
    return View(testPattern2);
}

std::size_t DownloadJob::ImagePackets() const {
    // Example: a 100-byte image gives (100 + 31) / 32 = 4 packets, the last one carrying 4 bytes.
    return (Image().size() + kTransferBlockBytes - 1) / kTransferBlockBytes;
}

std::size_t DownloadJob::PatternPackets() const {
    // A 100-byte pattern gives 3 packets here, and its last 4 bytes are not counted.
    return TestPattern().size() / kTransferBlockBytes;
}

std::size_t DownloadJob::Pattern2Packets() const {
    return TestPattern2().size() / kTransferBlockBytes;
}

DownloadJob MakeDownloadJob(std::span<const uint8_t> image, std::span<const uint8_t> testPattern,
                            std::span<const uint8_t> testPattern2) {
    return {ShareBytes(image), ShareBytes(testPattern), ShareBytes(testPattern2)};
}

}  // namespace tovrin::burner
