#include "tests/lineview/LineFill.h"

#include <ctime>

namespace tovrin::testing {

namespace store = production::store;

std::string UtcSecondsAgo(int64_t secondsAgo) {
    const std::time_t at = std::time(nullptr) - static_cast<std::time_t>(secondsAgo);
    std::tm utc{};
    gmtime_r(&at, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

Status RecordGang(store::ProductionStore& productionStore, const GangRecord& gang) {
    store::DrawRequest draw;
    draw.series = gang.series;
    draw.initial = 0x1000;
    draw.count = gang.codesPerBlock;
    draw.station = gang.station;
    for (std::size_t i = 0; i < gang.okay.size(); ++i)
        draw.burners.push_back(
            {gang.burnerPrefix + std::to_string(i), 0xB0000000u + static_cast<uint32_t>(i)});
    auto blocks = productionStore.DrawBlocks(draw);
    if (!blocks) return blocks.error();
    for (std::size_t i = 0; i < gang.okay.size(); ++i) {
        const production::SerialBlock& block = (*blocks)[i];
        production::OperationRecord record;
        record.station = gang.station;
        record.blockId = block.id;
        record.time = gang.time;
        record.host = gang.station;
        record.user = "line";
        record.version = "test";
        record.operation = "download";
        record.chip = gang.chip;
        record.source = "/srv/images/demo.hex";
        record.sourceSha256 = std::string(64, 'a');
        record.imageBytes = 4096;
        record.qvbChecksum = 0x1234;
        record.romChecksum = 0xBEEF;
        record.rollingCode = production::RollingCodeRecord{block.start, block.step, {0x0010, 0x0011}};
        record.burner = block.burner;
        record.burnerId = block.burnerId;
        record.firmware = "sim 1.0";
        record.ok = gang.okay[i];
        record.message = gang.okay[i] ? "download complete" : "burner did not acknowledge packet 12";
        record.packets = 64;
        record.ms = 800;
        record.serialBlock = block;
        if (Status recorded = productionStore.RecordOutcomes(std::span(&record, 1)); !recorded)
            return recorded;
    }
    return Status::Ok();
}

}  // namespace tovrin::testing
