// GET /memory-stats: the process's memory figures as one JSON object, without a login.
#pragma once

#include <string>

#include "http/http.hpp"
#include "platform/memory_stats.hpp"

namespace vyrn::handlers {

// One JSON object, members in declaration order, followed by a newline.
std::string memoryStatsJson(const platform::MemoryStats& stats);

// The route: the decoded path exactly, whatever the method. Its answer waits on nothing.
bool isMemoryStatsRequest(const http::HttpRequest& request);

void memoryStatsHandler(http::HttpResponse& response, const http::HttpRequest& request);

}  // namespace vyrn::handlers
