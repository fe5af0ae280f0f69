/*
 * Turns a raw image header into named fields for display. DecodeHeader reads each field at its
 * offset in the catalogue layout, multi-byte values little-endian, splits the flags byte into one
 * bool per bit, and maps the address-count byte to a radio index through
 * AddressCountIndexFromByte.
 */
#include "image/ImageHeader.h"

namespace tovrin::image {

int AddressCountIndexFromByte(uint8_t value) {
    // Example: 7 gives 7 mod 5 = 2 and index 1 (two addresses); 5 and 0 give index 0; the result
    // is always 0 to 3.
    const int wrapped = value % 5;
    return wrapped > 0 ? wrapped - 1 : 0;
}

std::string HeaderChipName(std::span<const uint8_t> bytes) {
    std::string name;
    // The loop also stops at the span's end, so a shorter span gives a shorter name and an empty
    // one an empty name.
    for (std::size_t i = header::kChipName; i < header::kChipNameLength && i < bytes.size(); ++i) {
        if (bytes[i] == ' ' || bytes[i] == 0) break;
        name.push_back(static_cast<char>(bytes[i]));
    }
    return name;
}

DecodedHeader DecodeHeader(const ImageHeader& bytes) {
    DecodedHeader decoded;
    decoded.chipName = HeaderChipName(bytes);
    decoded.flags = bytes[header::kFlags];
    decoded.verify = decoded.flags & flag::kVerify;
    decoded.program = decoded.flags & flag::kProgram;
    decoded.blankCheck = decoded.flags & flag::kBlankCheck;
    decoded.rollingCode = decoded.flags & flag::kRollingCode;
    decoded.carried = decoded.flags & flag::kCarried;
    decoded.test = decoded.flags & flag::kTest;
    decoded.bit6 = decoded.flags & flag::kKeptBit6;
    decoded.chipId = ReadLe16(bytes, header::kChipId);
    decoded.memIdLow = bytes[header::kMemIdLow];
    decoded.addressCountByte = bytes[header::kAddressCount];
    decoded.addressCountIndex = AddressCountIndexFromByte(decoded.addressCountByte);
    // All four addresses are read whatever the count index says; the index only tells how many are
    // in use.
    for (std::size_t i = 0; i < decoded.addresses.size(); ++i) {
        decoded.addresses[i] = ReadLe16(bytes, header::kAddresses[i]);
    }
    decoded.initialValue = ReadLe32(bytes, header::kInitialValue);
    decoded.step = ReadLe32(bytes, header::kStep);
    decoded.romChecksum = ReadLe16(bytes, header::kRomChecksum);
    decoded.qvbChecksum = ReadLe16(bytes, header::kQvbChecksum);
    for (std::size_t i = 0; i < decoded.optionBlock.size(); ++i) {
        decoded.optionBlock[i] = bytes[header::kOptionBlock + i];
    }
    return decoded;
}

}  // namespace tovrin::image
