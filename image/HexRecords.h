#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::image {

struct HexParseSummary {
    std::size_t dataRecords = 0;         // records whose bytes were stored
    std::size_t badChecksumRecords = 0;  // of those, records whose checksum is wrong
    // Bytes of records that fell beyond the image and were dropped: the
    // file was usually built for a chip with more code.
    std::size_t bytesBeyondImage = 0;
    // Image bytes that, at the end, still hold what an address record (type
    // 02, 03, 04 or 05) wrote there: an entry point or an extended address
    // taken for code.
    std::size_t addressRecordBytes = 0;
    // Bytes of data records that follow a non-zero extended address (type 02
    // or 04): meant for an address above 64 KiB, stored at the record's
    // 16-bit address all the same.
    std::size_t extendedAddressBytes = 0;
    // Signs of a file that is not whole; the parse goes on as before.
    // A record that ends before its data and checksum, or runs over a line end.
    std::size_t cutShortRecords = 0;
    // Lines holding text the parser skipped: anything but blanks, line ends
    // and the ':' start code.
    std::size_t nonRecordLines = 0;
    bool endOfFileMissing = false;  // the parse ran out of text before a type 01 record
    bool noDataRecords = false;     // no record was stored at all
};

// Stores the data of Intel HEX records into the code area of image: the byte
// at record address A goes to image byte 80 + A, bytes beyond the image are
// dropped. The text ends at its first zero byte. Anything before a record's
// first hexadecimal digit is skipped, every record type but 01 (end of file)
// counts as data, and a record whose checksum is wrong is still stored (old
// files may rely on it) but counted. Dropped bytes and the bytes of address
// records and extended addresses are counted too, so that a caller can warn.
// The parse ends at an end-of-file record, a negative address or count, a
// record cut short, or trailing text with no hexadecimal digit; all but the
// first are counted as signs of a file that is not whole.
HexParseSummary StoreHexRecords(std::string_view text, std::span<uint8_t> image);

// One warning per sign of a file that is not whole (cut short, not records,
// no end-of-file record, no data), in the words of the select-file report.
std::vector<std::string> IncompleteFileWarnings(const HexParseSummary& summary);

}  // namespace tovrin::image
