// The automation API under "/api/v1/": the pages' action links and the VMS's callbacks. The route
// table picks the operation by the first of the query keys "thumbnail", "eventrules", "callback",
// "timer", "timers", "schedule", "preview" that is present, and lets only a logged-in administrator reach the
// page-facing ones and only a peer on this machine the VMS-facing ones.
#pragma once

#include "handlers/request_context.hpp"
#include "http/http.hpp"

namespace vyrn::handlers {

// "thumbnail=<camera ID>": the camera's picture; a visitor gets refuseThumbnail.
void handleThumbnailGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
void refuseThumbnail(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
// "eventrules&create&id=G" makes G's soft trigger; otherwise "enable" anywhere in the target
// applies G. Back to the rule-group list either way.
void handleEventRulesGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
// "callback": the VMS calls back by POST only, so a GET does nothing.
void handleCallbackGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
// "timer&counter=N&ruleId=G[_stop]&retrigger=true": a raw timer-queue entry, no timer involved.
void handleTimerEntryGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
// "timers&create&id=T" makes T's soft trigger; "timers&enable&id=T" starts or retriggers T.
void handleTimersApiGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
// "schedule&enable&id=S" applies S's targets now (the "Apply Now" button).
void handleScheduleApiGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
// "preview&id=G": what applying G would change, as JSON, from the VMS's rules read afresh; nothing
// is written. 404 for an unknown group, 502 when the VMS's rules cannot be read, each with
// {"error"}; a visitor gets refuseRuleGroupPreview (401).
void handleRuleGroupPreviewGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
void refuseRuleGroupPreview(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
// None of the keys (or a query that cannot be decoded): nothing is done, 200.
void handleApiOtherGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

// "?callback" with the JSON body the VMS's callback rule posts: applies the rule group or triggers
// the timer it names.
void handleCallbackPost(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
// Any other POST under the API: logged, nothing is done, 200.
void handleApiOtherPost(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

}  // namespace vyrn::handlers
