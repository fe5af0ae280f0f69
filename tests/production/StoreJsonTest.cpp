// The JSON written straight from a record is byte for byte what the tree
// gave, for the texts that need escaping or replacing too.
#include "production/store/StoreJson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrin::production::store {
namespace {

OperationRecord Plain() {
    OperationRecord r;
    r.id = 42;
    r.station = "line-1";
    r.time = "2026-12-13T08:00:00Z";
    r.host = "host";
    r.user = "user";
    r.version = "1.2.0";
    r.operation = "download";
    r.chip = "Q3L88";
    r.burner = "sim:/tmp/a.sock";
    r.message = "downloaded";
    return r;
}

std::vector<OperationRecord> Records() {
    std::vector<OperationRecord> records{Plain()};
    OperationRecord full = Plain();
    full.blockId = 7;
    full.source = "C:\\\\demo \"x\".hex";
    full.sourceSha256 = std::string(64, 'a');
    full.imageBytes = 65536;
    full.qvbChecksum = 0xBFD9;
    full.romChecksum = 0x0012;
    full.flags = 0x2F;
    full.rollingCode = RollingCodeRecord{0x1000, 4, {0x0010, 0xFFFF}};
    full.burnerId = 0x20131002;
    full.firmware = "TOVRIN-SIM V1.00";
    full.ok = true;
    full.packets = 125;
    full.resends = 3;
    full.ms = -1;
    full.verified = false;
    full.serialBlock = SerialBlock{};
    full.serialBlock->start = 0xFFFFFFF0;
    full.serialBlock->count = 16;
    full.serialBlock->step = 1;
    records.push_back(full);
    OperationRecord run = full;  // a job's record, journaled under its own id
    run.job = JobReference{"remote-7", std::string(64, 'b'), "WO-\xE5\x8D\x95 \"7\""};
    run.recordId = "line-1/0123456789abcdef0123456789abcdef";
    records.push_back(run);
    OperationRecord unanswered = full;
    unanswered.ok = false;
    unanswered.outcomeUnknown = true;
    records.push_back(unanswered);
    OperationRecord odd = full;
    odd.chip = "Q3L88\xB0\xA1";                       // 8-bit text, not UTF-8
    odd.message = "line\nbreak\ttab\x01\x7F \\ end";  // controls and a backslash
    odd.firmware = "\xE4\xB8\xAD\xE6\x96\x87";        // UTF-8 kept as it is
    odd.host = "\xF0\x9F\x98";                        // cut short
    odd.rollingCode->addresses.clear();
    odd.verified = true;
    records.push_back(odd);
    // Near misses of UTF-8: overlong, a surrogate, past U+10FFFF, a lone
    // continuation byte, and the largest code points that are allowed.
    for (std::string text : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                             "a\x80"
                             "b",
                             "\xF5\x80\x80\x80", "\xED\x9F\xBF \xF4\x8F\xBF\xBF \xEF\xBF\xBD \"q\""}) {
        OperationRecord near = Plain();
        near.message = text;
        records.push_back(near);
    }
    return records;
}

TEST(StoreJsonTest, AnOperationWrittenStraightMatchesTheTreeByteForByte) {
    for (const OperationRecord& record : Records()) {
        std::string text;
        JsonWriter json(text);
        WriteOperationJson(json, record);
        EXPECT_EQ(text, JsonText(OperationJson(record)));
    }
}

TEST(StoreJsonTest, BlocksWrittenStraightMatchTheIndentedTree) {
    SerialBlock issued{};
    issued.id = 3;
    issued.series = "default";
    issued.start = 0x1000;
    issued.count = 100;
    issued.step = 2;
    issued.state = "issued";
    issued.station = "line-1";
    issued.burner = "sim:a";
    issued.time = "2026-12-13T08:00:00Z";
    SerialBlock closed = issued;
    closed.burnerId = 0xA;
    closed.used = 40;
    closed.reason = "lot \"ended\"\n";
    for (const std::vector<SerialBlock>& blocks :
         std::vector<std::vector<SerialBlock>>{{}, {issued, closed}}) {
        std::string text;
        JsonWriter json(text, 2);
        json.BeginArray();
        nlohmann::ordered_json tree = nlohmann::ordered_json::array();
        for (const SerialBlock& block : blocks) {
            WriteBlockJson(json, block);
            tree.push_back(BlockJson(block));
        }
        json.EndArray();
        EXPECT_EQ(text, tree.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
    }
}

}  // namespace
}  // namespace tovrin::production::store
