/*
 * Answers the operations list as JSON one page at a time, and as a CSV download of every match.
 * Both read the same query parameters through FilterOf and ask the store through the pool. The
 * JSON answer hands back the id to pass as before for the next page. The CSV export keeps its
 * filter in shared state and lowers before after each page, until a short page ends the stream.
 */
#include <memory>

#include "platform/text/HexText.h"
#include "production/lineview/CsvText.h"
#include "production/lineview/Endpoints.h"
#include "production/lineview/JsonAnswer.h"
#include "production/lineview/LocalTime.h"
#include "production/lineview/Parameters.h"
#include "production/lineview/StorePool.h"
#include "production/store/QueryTime.h"
#include "production/store/StoreJson.h"

namespace tovrin::production::lineview {
namespace {

using store::kMaxPageRows;
using store::OperationFilter;
using store::ProductionStore;

// An unknown parameter, a bad outcome, a time the store cannot read or an out-of-range number
// throws BadRequest. An absent parameter leaves its field untouched, and limit defaults to 100.
OperationFilter FilterOf(const httplib::Request& request, const zone::TimeZone& zone) {
    Parameters parameters(
        request, {"station", "outcome", "chip", "series", "job", "since", "until", "before", "limit"});
    OperationFilter filter;
    filter.station = parameters.Text("station");
    if (auto outcome = parameters.Text("outcome")) {
        if (*outcome != "ok" && *outcome != "failed") throw BadRequest{"outcome: ok or failed"};
        filter.ok = *outcome == "ok";
    }
    filter.chip = parameters.Text("chip");
    filter.series = parameters.Text("series");
    filter.job = parameters.Text("job");
    filter.since = parameters.Since("since", zone);
    filter.until = parameters.Time("until", zone);
    // before is an id bound, so only rows below it come back; this is the same cursor the next
    // field returns.
    filter.before = parameters.Integer<int64_t>("before", 1, INT64_MAX);
    filter.limit = parameters.Integer<std::size_t>("limit", 1, kMaxPageRows).value_or(100);
    return filter;
}

void AnswerOperations(StorePool& pool, const zone::TimeZone& zone, const httplib::Request& request,
                      httplib::Response& response) {
    const OperationFilter filter = FilterOf(request, zone);
    auto operations = pool.Ask<std::vector<OperationRecord>>(
        [&](ProductionStore& store) { return store.Operations(filter); });
    // Any store failure becomes 503 carrying the store's message.
    if (!operations) return SendError(response, 503, operations.error().message);
    // Written straight from the records: a tree per row cost more than the query.
    std::string text;
    store::JsonWriter json(text);
    json.BeginObject();
    json.Key("operations");
    json.BeginArray();
    for (const auto& operation : *operations) store::WriteOperationJson(json, operation);
    json.EndArray();
    // A full page may have more behind it: the next one starts below its last id.
    json.Key("next");
    // A page exactly at the limit may have more behind it. With limit 100, 100 rows give next =
    // the last row's id and 40 rows give null, so a full final page costs one extra, empty
    // request.
    if (operations->size() == filter.limit)
        json.Integer(operations->back().id);
    else
        json.Null();
    json.EndObject();
    SendJsonText(response, std::move(text));
}

constexpr const char* kCsvHeader =
    "id,time,station,operation,outcome,burner,burnerId,chip,qvbChecksum,romChecksum,serialStart,serialCount,"
    "message\r\n";

std::vector<std::string> CsvCells(const OperationRecord& op, const zone::TimeZone& zone) {
    // A stored time that ParseQueryMoment can read is written in the zone with its offset; any
    // other stored time is copied as it is.
    const auto moment = store::ParseQueryMoment(op.time, {});
    // An absent optional value becomes an empty cell rather than zero.
    const auto hex = [](const auto& value, int digits) {
        return value ? text::HexDigitsOf(*value, digits) : std::string();
    };
    const auto& block = op.serialBlock;
    return {std::to_string(op.id),
            moment ? ZonedText(zone, *moment) : op.time,
            op.station,
            op.operation,
            op.ok ? "ok" : "failed",
            op.burner,
            hex(op.burnerId, 8),
            op.chip,
            hex(op.qvbChecksum, 4),
            hex(op.romChecksum, 4),
            block ? text::HexDigitsOf(block->start, 8) : std::string(),
            block ? std::to_string(block->count) : std::string(),
            op.message};
}

// The filtered operations, newest first, a page at a time: a million rows
// stream through in the memory of one page.
struct CsvExport {
    OperationFilter filter;
    bool headerSent = false;
};

bool SendCsvPage(StorePool& pool, const zone::TimeZone& zone, CsvExport& csv, httplib::DataSink& sink) {
    std::string text;
    // Only the first call adds the header; the provider is called again for each later page.
    if (!csv.headerSent) text = kCsvHeader, csv.headerSent = true;
    auto page = pool.Ask<std::vector<OperationRecord>>(
        [&](ProductionStore& store) { return store.Operations(csv.filter); });
    // Headers are gone: a failure can only cut the file short, so a reader
    // sees it is incomplete rather than trusting it.
    if (!page) return false;
    for (const OperationRecord& op : *page) text += CsvLine(CsvCells(op, zone));
    // A write the client refuses, such as after a hang-up, ends the stream. An empty page writes
    // nothing.
    if (!text.empty() && !sink.write(text.data(), text.size())) return false;
    // A short page is the last one. Exactly kMaxPageRows rows means the next call fetches an empty
    // page and then calls done.
    if (page->size() < csv.filter.limit) {
        sink.done();
        return true;
    }
    // The next call asks for ids below this page's last, just as the JSON next does.
    csv.filter.before = page->back().id;
    return true;
}

void AnswerCsv(StorePool& pool, const zone::TimeZone& zone, const httplib::Request& request,
               httplib::Response& response) {
    // Shared because the provider is copied and called after this function returns. pool and zone
    // are captured by reference, so they must outlive the stream.
    auto csv = std::make_shared<CsvExport>();
    csv->filter = FilterOf(request, zone);
    // Every CSV page is full size whatever limit was asked; the requested limit is only validated.
    csv->filter.limit = kMaxPageRows;
    // Headers must be set now, because they go out with the first chunk.
    response.set_header("Content-Disposition", "attachment; filename=\"operations.csv\"");
    response.set_chunked_content_provider("text/csv; charset=utf-8",
                                          [&pool, &zone, csv](std::size_t, httplib::DataSink& sink) {
                                              return SendCsvPage(pool, zone, *csv, sink);
                                          });
}

}  // namespace

httplib::Server::Handler OperationsCsvEndpoint(StorePool& pool, const zone::TimeZone& zone) {
    return [&pool, &zone](const httplib::Request& request, httplib::Response& response) {
        AnswerCsv(pool, zone, request, response);
    };
}

httplib::Server::Handler OperationsEndpoint(StorePool& pool, const zone::TimeZone& zone) {
    return [&pool, &zone](const httplib::Request& request, httplib::Response& response) {
        AnswerOperations(pool, zone, request, response);
    };
}

}  // namespace tovrin::production::lineview
