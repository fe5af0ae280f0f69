/*
 * Serves the page's view settings as JSON: the zone's name, or null when no zone is set, then the
 * yield thresholds, quiet minutes and alarm settings.
 */
#include "production/lineview/Endpoints.h"
#include "production/lineview/JsonAnswer.h"
#include "production/lineview/Parameters.h"

namespace tovrin::production::lineview {

httplib::Server::Handler ViewEndpoint(const ViewSettings& settings) {
    // The settings are captured by reference, so they must outlive the handler and every request
    // it serves.
    return [&settings](const httplib::Request& request, httplib::Response& response) {
        Parameters parameters(request, {});
        SendJson(response, {{"timeZone", settings.timeZone ? nlohmann::ordered_json(settings.timeZone->Name())
                                                           : nlohmann::ordered_json()},
                            {"greenYield", settings.greenYield},
                            {"amberYield", settings.amberYield},
                            {"quietMinutes", settings.quietMinutes},
                            {"alarmWindow", settings.alarmWindow},
                            {"alarmYield", settings.alarmYield}});
    };
}

}  // namespace tovrin::production::lineview
