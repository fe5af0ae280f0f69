/*
 * Tests StoreHexRecords, which parses HEX-record text into an image whose first 80 bytes are a
 * header it never writes; record addresses are offsets into the code area after it. Parse fills
 * the image with kUntouched first, so every byte the parser left alone is visible, and Code(n)
 * returns the first n code bytes. The tests cover how records are stored, the summary counts that
 * show a file may be incomplete, the warning texts, addresses beyond the image, and bytes that
 * came from address records.
 */
#include "image/HexRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrin::image {
namespace {

// A fill byte that marks where the parser wrote nothing.
constexpr uint8_t kUntouched = 0xEE;

struct Parsed {
    std::vector<uint8_t> image;
    HexParseSummary summary;

    // Returns count bytes from offset 80, past the header; count must fit within the image.
    std::vector<uint8_t> Code(std::size_t count) const {
        return {image.begin() + 80, image.begin() + 80 + static_cast<std::ptrdiff_t>(count)};
    }
};

// The default of 96 bytes is the 80-byte header plus 16 bytes of code.
Parsed Parse(std::string_view text, std::size_t imageBytes = 96) {
    Parsed p{std::vector<uint8_t>(imageBytes, kUntouched), {}};
    p.summary = StoreHexRecords(text, p.image);
    return p;
}

using Bytes = std::vector<uint8_t>;
// A short name that keeps the expected byte lists compact.
constexpr uint8_t E = kUntouched;
using namespace std::string_literals;

TEST(HexRecords, StoresRecordsAsTheLoaderReadsThem) {
    struct Case {
        const char* what;
        std::string text;
        Bytes firstCodeBytes;
        std::size_t dataRecords;
        std::size_t badChecksums;
    };
    // For ":0400000001020304F2", the count is 04, the address 0000 and the type 00, the data is 01
    // 02 03 04, and the checksum is 0x100 − (04+01+02+03+04 = 0x0E) = 0xF2. A wrong checksum or a
    // non-hex digit still stores the record and is counted as bad.
    const Case cases[] = {
        {"data record", ":0400000001020304F2\r\n:00000001FF\r\n", {1, 2, 3, 4, E}, 1, 0},
        {"end of file only", ":00000001FF\r\n", {E, E}, 0, 0},
        {"lower-case digits", ":04000000deadbeefc4\n", {0xDE, 0xAD, 0xBE, 0xEF}, 1, 0},
        {"no colon", "0400000001020304F2\n", {1, 2, 3, 4}, 1, 0},
        {"no line ends", ":020000001122CB:02000200334485", {0x11, 0x22, 0x33, 0x44}, 2, 0},
        {"type 04 counts as data", ":020000040000FA\n", {0x00, 0x00, E}, 1, 0},
        {"later record overwrites", ":020000040000FA\n:02000000ABCD86\n", {0xAB, 0xCD}, 2, 0},
        {"address offset", ":02000200AABB97\n", {E, E, 0xAA, 0xBB, E}, 1, 0},
        {"wrong checksum still stores", ":0400000001020304F3\n", {1, 2, 3, 4}, 1, 1},
        {"non-hex character inside a record", ":02000000G1229B\n", {0x01, 0x22}, 1, 1},
        {"stops at the end-of-file record", ":00000001FF\n:010000007788\n", {E}, 0, 0},
        {"stops at the first zero byte", ":01000000AA55\n\0:01000100BB43\n"s, {0xAA, E}, 1, 0},
        {"truncated last record ends quietly", ":01000000AA55\n:04000100112233", {0xAA, E, E}, 1, 0},
        {"record cut inside its prefix", ":01000000AA55\n:0400", {0xAA, E}, 1, 0},
        {"checksum cut off", ":020000001122", {E, E}, 0, 0},
        {"trailing text without digits", ":01000000AA55\n\r\n;;;;;;;;;;;;\r\n", {0xAA, E}, 1, 0},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.text);
        EXPECT_EQ(p.Code(c.firstCodeBytes.size()), c.firstCodeBytes) << c.what;
        EXPECT_EQ(p.summary.dataRecords, c.dataRecords) << c.what;
        EXPECT_EQ(p.summary.badChecksumRecords, c.badChecksums) << c.what;
    }
}

// Each sign that a file is not whole is counted while the image is loaded
// exactly as before.
TEST(HexRecords, SignsOfAFileThatIsNotWholeAreCounted) {
    // The same kind of table, checked against the counts that tell whether a file is whole.
    struct Case {
        const char* what;
        std::string text;
        Bytes firstCodeBytes;
        std::size_t cutShort;
        std::size_t nonRecordLines;
        bool endOfFileMissing;
        bool noData;
    };
    const Case cases[] = {
        {"whole file", ":0400000001020304F2\r\n:00000001FF\r\n", {1, 2, 3, 4}, 0, 0, false, false},
        {"no colon and blanks are fine",
         "  0400000001020304F2 \n\t:00000001FF\n",
         {1, 2},
         0,
         0,
         false,
         false},
        {"end of file only", ":00000001FF\n", {E}, 0, 0, false, true},
        {"empty text", "", {E}, 0, 0, true, true},
        {"no end-of-file record", ":0400000001020304F2\n", {1, 2, 3, 4}, 0, 0, true, false},
        {"cut inside the data", ":01000000AA55\n:04000100112233", {0xAA, E, E}, 1, 0, true, false},
        {"cut inside the prefix", ":01000000AA55\n:0400", {0xAA, E}, 1, 0, true, false},
        {"cut after two digits", ":01000000AA55\n:04", {0xAA}, 1, 0, true, false},
        {"checksum cut off", ":020000001122", {E, E}, 1, 0, true, true},
        // It takes the next record's text as its own; what is left is too short.
        {"record running over a line end", ":0400000001\n:00000001FF\n", {0x01}, 2, 0, true, false},
        {"junk lines", ":zzzz\njunk\n", {E}, 0, 2, true, true},
        {"junk between records", ":01000000AA55\n; junk\n:00000001FF\n", {0xAA}, 0, 1, false, false},
        {"no line end after the last record", ":01000000AA55\n:00000001FF", {0xAA}, 0, 0, false, false},
        {"junk after the last record", ":01000000AA55\nzz\n", {0xAA}, 0, 1, true, false},
        // Its "a" starts a record whose count runs past the text: the rest is lost.
        {"junk whose letters start a record",
         ":01000000AA55\ngarbage\n:01000100BB43\n:00000001FF\n",
         {0xAA, E},
         1,
         1,
         true,
         false},
        {"two junk spans on one line count once", "zz 0 zz\n", {E}, 1, 1, true, true},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.text);
        EXPECT_EQ(p.Code(c.firstCodeBytes.size()), c.firstCodeBytes) << c.what;
        EXPECT_EQ(p.summary.cutShortRecords, c.cutShort) << c.what;
        EXPECT_EQ(p.summary.nonRecordLines, c.nonRecordLines) << c.what;
        EXPECT_EQ(p.summary.endOfFileMissing, c.endOfFileMissing) << c.what;
        EXPECT_EQ(p.summary.noDataRecords, c.noData) << c.what;
        // One warning per kind of sign, whatever the counts; "checksum cut off" gives 1 + 0 + 1 +
        // 1 = 3 warnings.
        EXPECT_EQ(
            IncompleteFileWarnings(p.summary).size(),
            std::size_t{c.cutShort > 0} + std::size_t{c.nonRecordLines > 0} + c.endOfFileMissing + c.noData)
            << c.what;
    }
}

// An empty summary gives no warnings; otherwise there is one text per sign, in a fixed order, and
// the first two include their counts, 1 and 3.
TEST(HexRecords, IncompleteFileWarningsNameTheirCounts) {
    HexParseSummary summary;
    EXPECT_TRUE(IncompleteFileWarnings(summary).empty());
    summary.cutShortRecords = 1;
    summary.nonRecordLines = 3;
    summary.endOfFileMissing = true;
    summary.noDataRecords = true;
    EXPECT_EQ(
        IncompleteFileWarnings(summary),
        (std::vector<std::string>{"警告: 有 1 条记录不完整(被截断)!", "警告: 有 3 行不是HEX记录，已跳过!",
                                  "警告: 没有文件结束记录(类型01)，文件可能不完整!",
                                  "警告: 没有数据记录，代码区未写入任何数据!"}));
}

TEST(HexRecords, BytesPastTheImageAreDropped) {
    // Code area of 4 bytes; the record writes 6 from address 1.
    const Parsed p = Parse(":06000100010203040506E4\n", 84);
    EXPECT_EQ(p.Code(4), (Bytes{E, 1, 2, 3}));
    EXPECT_EQ(p.image.size(), 84u);
}

TEST(HexRecords, AddressBeyondTheImageWritesNothing) {
    // An offset of 0xFFFE lies far past the 16 code bytes, so nothing is written and the parse
    // does not fail.
    const Parsed p = Parse(":02FFFE00AABB9C\n", 96);
    EXPECT_EQ(p.image, std::vector<uint8_t>(96, kUntouched));
}

TEST(HexRecords, NegativeAddressStops) {
    // A character below '0' in the address field makes it negative.
    const Parsed p = Parse(":01!00000AA55\n:01000000BB44\n");
    // The bad address ends the parse, so the valid record after it is never stored either.
    EXPECT_EQ(p.Code(1), Bytes{E});
    EXPECT_EQ(p.summary.dataRecords, 0u);
}

TEST(HexRecords, HeaderBytesAreNeverWritten) {
    // An image of exactly 80 bytes has no code area, so a record at offset 0 writes nothing.
    const Parsed p = Parse(":10000000000102030405060708090A0B0C0D0E0F78\n", 80);
    EXPECT_EQ(p.image, std::vector<uint8_t>(80, kUntouched));
}

}  // namespace
}  // namespace tovrin::image

namespace tovrin::image {
namespace {

// Files as toolchains write them: the counts that a load warns about.
TEST(HexRecords, CountsWhatTheLoadWouldOtherwiseHideSilently) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t imageBytes;
        std::size_t beyond;
        std::size_t fromAddressRecords;
        std::size_t extended;
    };
    // addressRecordBytes counts bytes from type 03 and 05 records still left in the image: 4 in
    // the entry-point case, 0 when data overwrites all of them, and 2 when it overwrites half.
    // extendedAddressBytes counts data stored under a non-zero upper address: 2 after 0030 and 4
    // after segment 1000.
    const Case cases[] = {
        {"plain data", ":0400000001020304F2\n:00000001FF\n", 96, 0, 0, 0},
        {"INHX32 with a zero upper address stays silent",
         ":020000040000FA\n:0400000001020304F2\n:00000001FF\n", 96, 0, 0, 0},
        {"data past the code area", ":06000100010203040506E4\n", 84, 3, 0, 0},
        // objcopy --set-start 0x1234: a start segment record after the data.
        {"entry point left in the code", ":0400000001020304F2\n:0400000300001234B3\n:00000001FF\n", 96, 0, 4,
         0},
        {"start record later overwritten", ":0400000505060708D8\n:0400000001020304F2\n:00000001FF\n", 96, 0,
         0, 0},
        // Configuration words at 0x300000 land on the first code words.
        {"INHX32 configuration above 64 KiB",
         ":020000040000FA\n:0400000001020304F2\n:020000040030CA\n:02000000AABB99\n:00000001FF\n", 96, 0, 0,
         2},
        {"extended segment address", ":020000021000EC\n:0400000001020304F2\n:00000001FF\n", 96, 0, 0, 4},
        {"address record partly overwritten", ":0400000300001234B3\n:020000001122CB\n", 96, 0, 2, 0},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.text, c.imageBytes);
        EXPECT_EQ(p.summary.bytesBeyondImage, c.beyond) << c.what;
        EXPECT_EQ(p.summary.addressRecordBytes, c.fromAddressRecords) << c.what;
        EXPECT_EQ(p.summary.extendedAddressBytes, c.extended) << c.what;
    }
}

}  // namespace
}  // namespace tovrin::image
