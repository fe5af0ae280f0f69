/*
 * Serves the page's fixed texts by name, in Chinese or English. Each text's Chinese is both what
 * Chinese readers see and the key handed to the english function. An empty English answer, or no
 * english function at all, falls back to the Chinese. The language comes from the language
 * parameter when it is given, and otherwise from the first entry of Accept-Language.
 */
#include "production/lineview/PageTexts.h"

#include <nlohmann/json.hpp>

#include "platform/text/AsciiCase.h"
#include "platform/text/UserText.h"
#include "production/lineview/JsonAnswer.h"
#include "production/lineview/Parameters.h"

namespace tovrin::production::lineview {
namespace {

// name is the key the page looks a text up by; chinese is both the shown source text and the
// lookup key for english.
struct PageText {
    const char* name;
    const char* chinese;
};

// {n}, {t} and the like are filled in by the page.
constexpr PageText kPageTexts[] = {
    {"title", TOVRIN_TEXT("Tovrin", "产线一览")},
    {"connecting", TOVRIN_TEXT("Tovrin", "连接中")},
    {"live", TOVRIN_TEXT("Tovrin", "实时")},
    {"reconnecting", TOVRIN_TEXT("Tovrin", "重新连接中")},
    {"storeUnavailable", TOVRIN_TEXT("Tovrin", "数据库不可用")},
    {"alarms", TOVRIN_TEXT("Tovrin", "报警")},
    {"stationsToday", TOVRIN_TEXT("Tovrin", "今日各工位")},
    {"jobs", TOVRIN_TEXT("Tovrin", "工单")},
    {"chart", TOVRIN_TEXT("Tovrin", "每小时良率,最近 24 小时")},
    {"series", TOVRIN_TEXT("Tovrin", "序列号系列")},
    {"trace", TOVRIN_TEXT("Tovrin", "追溯滚动码")},
    {"traceButton", TOVRIN_TEXT("Tovrin", "追溯")},
    {"operations", TOVRIN_TEXT("Tovrin", "最近的操作")},
    {"station", TOVRIN_TEXT("Tovrin", "工位")},
    {"chip", TOVRIN_TEXT("Tovrin", "芯片")},
    {"outcome", TOVRIN_TEXT("Tovrin", "结果")},
    {"seriesFilter", TOVRIN_TEXT("Tovrin", "系列")},
    {"since", TOVRIN_TEXT("Tovrin", "起始")},
    {"until", TOVRIN_TEXT("Tovrin", "截止")},
    {"any", TOVRIN_TEXT("Tovrin", "全部")},
    {"filter", TOVRIN_TEXT("Tovrin", "筛选")},
    {"clear", TOVRIN_TEXT("Tovrin", "清除")},
    {"time", TOVRIN_TEXT("Tovrin", "时间")},
    {"operation", TOVRIN_TEXT("Tovrin", "操作")},
    {"burner", TOVRIN_TEXT("Tovrin", "烧录器")},
    {"message", TOVRIN_TEXT("Tovrin", "信息")},
    {"lineToday", TOVRIN_TEXT("Tovrin", "今日全线")},
    {"chips", TOVRIN_TEXT("Tovrin", "{n} 颗")},
    {"perHour", TOVRIN_TEXT("Tovrin", "{n} 颗/小时")},
    {"sinceTime", TOVRIN_TEXT("Tovrin", "自 {t} 起")},
    {"countsToday", TOVRIN_TEXT("Tovrin", "今日成功 {ok},失败 {failed}")},
    {"last", TOVRIN_TEXT("Tovrin", "最近:")},
    {"quietFor", TOVRIN_TEXT("Tovrin", "已静止 {n} 分钟")},
    {"acknowledge", TOVRIN_TEXT("Tovrin", "确认")},
    {"alarmYield", TOVRIN_TEXT("Tovrin", "{station}:最近 {n} 次操作的良率为 {y} %(低于 {limit} % 即报警)")},
    {"alarmQuiet", TOVRIN_TEXT("Tovrin", "{station}:已静止 {n} 分钟,最近一次操作在 {t}")},
    {"noStations", TOVRIN_TEXT("Tovrin", "还没有工位记录过操作。")},
    {"seriesHold", TOVRIN_TEXT("Tovrin", "{n} 个系列包含此码")},
    {"jobFilter", TOVRIN_TEXT("Tovrin", "工单名")},
    {"stationJob", TOVRIN_TEXT("Tovrin", "工单:{job}")},
    {"offlineSince", TOVRIN_TEXT("Tovrin", "自 {t} 起离线")},
    {"offlineWaiting", TOVRIN_TEXT("Tovrin", "自 {t} 起离线,{n} 条记录待送达")},
    {"recordsWaiting", TOVRIN_TEXT("Tovrin", "{n} 条记录待送达")},
    {"reserve", TOVRIN_TEXT("Tovrin", "储备 {series}:{blocks} 块,剩 {codes} 个码")},
    {"quota", TOVRIN_TEXT("Tovrin", "已接受 {accepted} / {quantity} 颗")},
    {"lot", TOVRIN_TEXT("Tovrin", "批次 {lot}")},
    {"retired", TOVRIN_TEXT("Tovrin", "已停用")},
    {"firstStations", TOVRIN_TEXT("Tovrin", "只显示按名称排在前面的 {n} 个工位。")},
    {"noBlocks", TOVRIN_TEXT("Tovrin", "还没有分配过序列号块。")},
    {"seriesCodes", TOVRIN_TEXT("Tovrin", "{blocks} 块,已取 {drawn} 个码,距 32 位上限还剩 {left}")},
    {"stateCodes", TOVRIN_TEXT("Tovrin", "{state}:{n} 个码")},
    {"stateUsed", TOVRIN_TEXT("Tovrin", "已用")},
    {"stateIssued", TOVRIN_TEXT("Tovrin", "已发放")},
    {"stateVoid", TOVRIN_TEXT("Tovrin", "作废")},
    {"stateGap", TOVRIN_TEXT("Tovrin", "空缺")},
    {"stateReserved", TOVRIN_TEXT("Tovrin", "预留")},
    {"stateClosed", TOVRIN_TEXT("Tovrin", "已关闭")},
    {"stateHeld", TOVRIN_TEXT("Tovrin", "储备")},
    {"outcomeOk", TOVRIN_TEXT("Tovrin", "成功")},
    {"outcomeFailed", TOVRIN_TEXT("Tovrin", "失败")},
    {"outcomeUnknown", TOVRIN_TEXT("Tovrin", "未知")},
    {"operationDownload", TOVRIN_TEXT("Tovrin", "程序下载")},
    {"operationChecksum", TOVRIN_TEXT("Tovrin", "读校验和")},
    {"filtersRefused", TOVRIN_TEXT("Tovrin", "筛选条件无法使用:{error}")},
    {"traceExample", TOVRIN_TEXT("Tovrin", "例如 00001A2B")},
    {"tracing", TOVRIN_TEXT("Tovrin", "正在追溯 {code} …")},
    {"noBlockHolds", TOVRIN_TEXT("Tovrin", "没有序列号块包含码 {code}")},
    {"traceCode", TOVRIN_TEXT("Tovrin", "滚动码")},
    {"traceBlock", TOVRIN_TEXT("Tovrin", "序列号块")},
    {"traceBlockRange", TOVRIN_TEXT("Tovrin", "编号 {id},{start} 至 {last},{state}")},
    {"traceIdentity", TOVRIN_TEXT("Tovrin", "{burner}(标识 {id})")},
    {"traceSource", TOVRIN_TEXT("Tovrin", "源文件")},
    {"traceChecksums", TOVRIN_TEXT("Tovrin", "校验和")},
    {"traceDrawnBy", TOVRIN_TEXT("Tovrin", "分配者")},
    {"traceDrawn", TOVRIN_TEXT("Tovrin", "{station} 为 {burner} 分配,{t}")},
    {"chartMissing", TOVRIN_TEXT("Tovrin", "图表库没有加载")},
    {"chartNotBuilt", TOVRIN_TEXT("Tovrin", "图表库没有编入程序:运行 scripts/setup,再重新构建")},
};

// Only the first listed language counts, and weights are ignored. "zh-CN,en;q=0.9" gives true,
// "en-US,zh;q=0.9" gives false, and a missing header gives an empty string, so English.
bool PrefersChinese(const std::string& acceptLanguage) {
    // The first listed language is the browser's first choice.
    const std::string first = acceptLanguage.substr(0, acceptLanguage.find_first_of(",;"));
    // Lowercased first, so any zh tag matches in any case: zh-TW, zh-Hans, ZH.
    return text::AsciiLowerCopy(first).starts_with("zh");
}

void AnswerTexts(const EnglishOf& english, const httplib::Request& request, httplib::Response& response) {
    // language is the only accepted parameter; any other is a 400.
    Parameters parameters(request, {"language"});
    const auto asked = parameters.Text("language");
    if (asked && *asked != "zh" && *asked != "en") throw BadRequest{"language: zh or en"};
    // An explicit language overrides the header.
    const bool chinese = asked ? *asked == "zh" : PrefersChinese(request.get_header_value("Accept-Language"));
    // ordered_json keeps the table's order in the answer.
    nlohmann::ordered_json texts = nlohmann::ordered_json::object();
    for (const PageText& t : kPageTexts) {
        // english is not asked when Chinese was chosen or when it is unset. Its empty result falls
        // back to Chinese, so a partial catalogue shows mixed languages rather than blanks.
        std::string shown = chinese || !english ? std::string() : english(t.chinese);
        texts[t.name] = shown.empty() ? std::string(t.chinese) : shown;
    }
    // Caches must key on Accept-Language, since it decides the answer whenever language is absent.
    response.set_header("Vary", "Accept-Language");
    // language reports the one chosen, en even where some texts fell back to Chinese.
    SendJson(response, {{"language", chinese ? "zh" : "en"}, {"texts", texts}});
}

}  // namespace

// english is moved into the handler, which keeps it as long as the route exists.
httplib::Server::Handler TextsEndpoint(EnglishOf english) {
    return [english = std::move(english)](const httplib::Request& request, httplib::Response& response) {
        AnswerTexts(english, request, response);
    };
}

}  // namespace tovrin::production::lineview
