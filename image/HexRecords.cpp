#include "image/HexRecords.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "catalogue/ChipDefinition.h"
#include "platform/text/HexDigits.h"
#include "platform/text/UserText.h"

namespace tovrin::image {
namespace {

// Fewer characters than this cannot start another record.
constexpr std::size_t kMinRecordRemainder = 6;
constexpr std::size_t kRecordPrefixChars = 8;  // count, address, type
constexpr int kEndOfFileType = 1;
// Extended segment / start segment / extended linear / start linear address.
constexpr int kExtendedSegmentType = 2;
constexpr int kExtendedLinearType = 4;
constexpr int kFirstAddressType = 2;
constexpr int kLastAddressType = 5;

// Digits are read leniently, so stored files that relied on it keep loading
// the same; the checksum test flags records holding anything but digits.
int FieldValue(std::string_view digits) {
    int value = 0;
    for (char c : digits) value = value * 16 + text::LenientHexDigit(c);
    return value;
}

int PairValue(const char* pair) {
    return text::LenientHexDigit(pair[0]) * 16 + text::LenientHexDigit(pair[1]);
}

std::size_t FindHexDigit(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text::IsHexDigit(text[i])) return i;
    }
    return std::string_view::npos;
}

// Text between records that the parser skips without harm.
bool IsSeparator(char c) {
    return c == ':' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Counts the lines on which skipped text held more than separators, each once.
class NonRecordLines {
public:
    explicit NonRecordLines(std::string_view text) : text_(text) {}

    void Skipped(std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (!IsSeparator(text_[i])) At(i);
        }
    }
    void At(std::size_t i) {
        if (i < countedUntil_) return;
        ++count_;
        countedUntil_ = std::min(text_.find('\n', i), text_.size());
    }
    std::size_t Count() const { return count_; }

private:
    std::string_view text_;
    std::size_t count_ = 0;
    std::size_t countedUntil_ = 0;  // end of the line counted last
};

constexpr const char* kCutShortWarning = TOVRIN_TEXT("Tovrin", "警告: 有 %zu 条记录不完整(被截断)!");
constexpr const char* kNonRecordWarning = TOVRIN_TEXT("Tovrin", "警告: 有 %zu 行不是HEX记录，已跳过!");
constexpr const char* kNoEndOfFileWarning =
    TOVRIN_TEXT("Tovrin", "警告: 没有文件结束记录(类型01)，文件可能不完整!");
constexpr const char* kNoDataWarning = TOVRIN_TEXT("Tovrin", "警告: 没有数据记录，代码区未写入任何数据!");

// The bytes of a well-formed record, its checksum included, sum to 0 mod 256.
bool ChecksumHolds(std::string_view record) {
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < record.size(); i += 2) {
        if (!text::IsHexDigit(record[i]) || !text::IsHexDigit(record[i + 1])) return false;
        sum += static_cast<unsigned>(PairValue(&record[i]));
    }
    return record.size() % 2 == 0 && (sum & 0xFF) == 0;
}

}  // namespace

HexParseSummary StoreHexRecords(std::string_view text, std::span<uint8_t> image) {
    text = text.substr(0, text.find('\0'));
    HexParseSummary summary;
    // Image bytes whose value an address record wrote; made on the first one.
    std::vector<bool> fromAddressRecord;
    bool extendedBase = false;  // the latest type 02 or 04 named a non-zero base
    NonRecordLines nonRecord(text);
    bool endOfFile = false;
    bool stopped = false;  // ended at a record the parse cannot go past
    std::size_t pos = 0;
    while (text.size() - pos >= kMinRecordRemainder) {
        const std::size_t start = FindHexDigit(text, pos);
        if (start == std::string_view::npos) break;
        nonRecord.Skipped(pos, start);
        if (text.size() - start < kRecordPrefixChars) {
            ++summary.cutShortRecords;
            stopped = true;
            break;
        }

        const int count = FieldValue(text.substr(start, 2));
        const int address = FieldValue(text.substr(start + 2, 4));
        const int type = FieldValue(text.substr(start + 6, 2));
        if (address >= 0 && type == kEndOfFileType) {
            endOfFile = true;
            break;
        }
        stopped = true;
        if (address < 0 || count < 0) {
            nonRecord.At(start);
            break;
        }
        pos = start + kRecordPrefixChars;
        const std::size_t dataChars = 2 * static_cast<std::size_t>(count);
        if (text.size() - pos < dataChars + 2) {
            ++summary.cutShortRecords;
            break;
        }
        stopped = false;
        const std::string_view record = text.substr(start, kRecordPrefixChars + dataChars + 2);
        const char* data = text.data() + pos;
        // A record whose checksum holds is all digits, so only a failed one
        // can have run into the next line.
        if (!ChecksumHolds(record)) {
            ++summary.badChecksumRecords;
            if (record.find_first_of("\r\n") != std::string_view::npos) ++summary.cutShortRecords;
        }
        pos += dataChars + 2;

        const bool addressRecord = type >= kFirstAddressType && type <= kLastAddressType;
        if (addressRecord && fromAddressRecord.empty()) fromAddressRecord.resize(image.size());
        const std::size_t first = catalogue::kImageHeaderByteCount + static_cast<std::size_t>(address);
        const std::size_t stored =
            first < image.size() ? std::min(image.size() - first, std::size_t(count)) : 0;
        for (std::size_t k = 0; k < stored; ++k) {
            image[first + k] = static_cast<uint8_t>(PairValue(data + 2 * k));
        }
        if (!fromAddressRecord.empty() && stored > 0)
            std::fill_n(fromAddressRecord.begin() + static_cast<std::ptrdiff_t>(first), stored,
                        addressRecord);
        summary.bytesBeyondImage += static_cast<std::size_t>(count) - stored;
        if (type == kExtendedSegmentType || type == kExtendedLinearType) {
            extendedBase = std::string_view(data, dataChars).find_first_not_of('0') != std::string_view::npos;
        } else if (!addressRecord && extendedBase) {
            summary.extendedAddressBytes += stored;
        }
        ++summary.dataRecords;
    }
    if (!endOfFile && !stopped) {
        // What is left is too short for a record: the start of one, or text.
        const std::size_t digit = FindHexDigit(text, pos);
        nonRecord.Skipped(pos, digit == std::string_view::npos ? text.size() : digit);
        if (digit != std::string_view::npos) ++summary.cutShortRecords;
    }
    summary.nonRecordLines = nonRecord.Count();
    summary.endOfFileMissing = !endOfFile;
    summary.noDataRecords = summary.dataRecords == 0;
    summary.addressRecordBytes =
        static_cast<std::size_t>(std::count(fromAddressRecord.begin(), fromAddressRecord.end(), true));
    return summary;
}

std::vector<std::string> IncompleteFileWarnings(const HexParseSummary& summary) {
    std::vector<std::string> warnings;
    auto add = [&warnings](const char* format, std::size_t count) {
        if (count == 0) return;
        // The catalogue's English may be longer than the Chinese.
        const std::string translated = text::UserFormat(format);
        std::string line(static_cast<std::size_t>(std::snprintf(nullptr, 0, translated.c_str(), count)),
                         '\0');
        std::snprintf(line.data(), line.size() + 1, translated.c_str(), count);
        warnings.push_back(std::move(line));
    };
    add(kCutShortWarning, summary.cutShortRecords);
    add(kNonRecordWarning, summary.nonRecordLines);
    if (summary.endOfFileMissing) warnings.push_back(text::UserText(kNoEndOfFileWarning));
    if (summary.noDataRecords) warnings.push_back(text::UserText(kNoDataWarning));
    return warnings;
}

}  // namespace tovrin::image
