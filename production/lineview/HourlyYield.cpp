#include "production/lineview/HourlyYield.h"

#include <algorithm>
#include <string>
#include <vector>

#include "production/lineview/LocalTime.h"
#include "production/store/QueryTime.h"
#include "production/store/StoreJson.h"

namespace tovrin::production::lineview {

Result<nlohmann::ordered_json> HourlyYield(store::ProductionStore& store, const zone::TimeZone& zone,
                                           int hours, int64_t now) {
    const std::vector<int64_t> starts = LastLocalHours(zone, hours, now);
    std::vector<std::string> names;
    // The store counts per piece of a UTC hour, cut where a local hour
    // begins; each piece then falls within one local hour.
    std::vector<int> cuts;
    for (int64_t start : starts) {
        names.push_back(ZonedText(zone, start));
        cuts.push_back(static_cast<int>((start % 3600 + 3600) % 3600 / 60));
    }
    const std::string since = store::StoreTimeText(starts.front());
    auto pieces = store.YieldByHour(since, cuts);
    if (!pieces) return pieces.error();
    std::vector<store::StationYield> yields;
    // The store's rows come by piece: each piece's start is read once.
    std::string read;
    Result<int64_t> start = Error{"no piece yet"};
    for (store::StationYield& piece : *pieces) {
        if (piece.hour != read) read = piece.hour, start = store::ParseQueryMoment(read + ":00Z", {});
        // A record from beyond this hour (a station's clock ahead) is no
        // hour's; one the store writes oddly is no hour's either.
        if (!start || *start >= starts.back() + 3600) continue;
        const auto after = std::upper_bound(starts.begin(), starts.end(), *start);
        piece.hour =
            names[after == starts.begin() ? 0 : static_cast<std::size_t>(after - starts.begin() - 1)];
        yields.push_back(std::move(piece));
    }
    auto answer = store::YieldJson(since, names, yields);
    answer["since"] = ZonedText(zone, starts.front());
    return answer;
}

}  // namespace tovrin::production::lineview
