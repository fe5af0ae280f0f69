// The C interface of libRyl and libMard: this file is built once per
// library, TOVRIN_OPTIONLIB_MARD choosing which.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "dialoglib/Application.h"
#include "optionlib/ConfigBitsDlg.h"
#include "platform/system/PathLimit.h"

#if TOVRIN_OPTIONLIB_MARD
#include "tovrin/mard.h"
#else
#include "tovrin/ryl.h"
#endif

// C linkage with default visibility keeps the names unmangled and exported even when the library
// is built with hidden symbols.
#define TOVRIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using tovrin::optionlib::CConfigBitsDlg;
using tovrin::optionlib::RylInput;
using tovrin::optionlib::Variant;

bool PathFits(const char* path) {
    // This rejects a null path and any path without a terminator within kPathBufferBytes, so at
    // most kPathBufferBytes - 1 characters fit.
    return path && ::strnlen(path, tovrin::kPathBufferBytes) < tovrin::kPathBufferBytes;
}

#if TOVRIN_OPTIONLIB_MARD
// Word 0's starting value, kept for as long as the library is loaded.
uint16_t firstWordStartingValue = 0;

int RunMard(const char* path, uint16_t* values) {
    if (!PathFits(path) || !values || !tovrin::dialoglib::EnsureApplication()) return 0;
    CConfigBitsDlg dialog(Variant::Mard, path, RylInput{}, firstWordStartingValue);
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    const auto& result = dialog.Values();
    // The values are copied whether or not the user confirmed, so the caller's array must hold
    // result.size() words even on cancel.
    std::memcpy(values, result.data(), result.size() * sizeof(uint16_t));
    return confirmed ? 1 : 0;
}
#endif

}  // namespace

#if TOVRIN_OPTIONLIB_MARD

TOVRIN_EXPORT int MardOptionDlg(const char* path, uint16_t* values) {
    // Exceptions must not cross the C boundary; any throw reads as 0. Word 0 starts from the value
    // the latest MardOptionDlgEx stored, or 0.
    try {
        return RunMard(path, values);
    } catch (...) {
        return 0;
    }
}

TOVRIN_EXPORT int MardOptionDlgEx(const char* path, uint16_t* values, int firstWord) {
    // The value is stored before the run and stays for later MardOptionDlg calls; it is truncated
    // to 16 bits, e.g. 0x12345 becomes 0x2345.
    firstWordStartingValue = static_cast<uint16_t>(firstWord);
    try {
        return RunMard(path, values);
    } catch (...) {
        return 0;
    }
}

#else

TOVRIN_EXPORT int RylOptionDlg(const char* path, uint16_t* buffer) {
    try {
        if (!PathFits(path) || !buffer || !tovrin::dialoglib::EnsureApplication()) return 0;
        std::uint8_t input[tovrin::optionlib::kRylInputBytes];
        // The buffer is both input and output: its first kRylInputBytes bytes are read here, and
        // it is overwritten only when the user confirms.
        std::memcpy(input, buffer, sizeof input);
        CConfigBitsDlg dialog(Variant::Ryl, path, tovrin::optionlib::ReadRylInput(input), 0);
        if (dialog.exec() != QDialog::Accepted) return 0;
        const auto words =
            tovrin::optionlib::RylResultWords(dialog.FileOptionWords(), dialog.Addresses(), dialog.Values());
        std::memcpy(buffer, words.data(), words.size() * sizeof(uint16_t));
        return 1;
    } catch (...) {
        return 0;
    }
}

#endif
