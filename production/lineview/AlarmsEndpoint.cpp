/*
 * Two HTTP handlers over an AlarmWatch that must outlive them: one lists the shown alarms, the
 * other acknowledges one by id.
 */
#include "production/lineview/AlarmWatch.h"
#include "production/lineview/Endpoints.h"
#include "production/lineview/JsonAnswer.h"
#include "production/lineview/Parameters.h"

namespace tovrin::production::lineview {

httplib::Server::Handler AlarmsEndpoint(AlarmWatch& watch) {
    return [&watch](const httplib::Request& request, httplib::Response& response) {
        Parameters parameters(request, {});
        SendJson(response, watch.Json());
    };
}

httplib::Server::Handler AcknowledgeEndpoint(AlarmWatch& watch) {
    return [&watch](const httplib::Request& request, httplib::Response& response) {
        // matches[1] is the id the route's pattern captured; a non-number and an unknown or
        // already acknowledged id both get 404, echoed in printable form.
        const auto id = Number<int64_t>(request.matches[1].str());
        if (!id || !watch.Acknowledge(*id))
            return SendError(response, 404, "no such alarm is shown: " + Printable(request.matches[1].str()));
        SendJson(response, {{"acknowledged", *id}});
    };
}

}  // namespace tovrin::production::lineview
