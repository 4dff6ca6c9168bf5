#include "handlers/memory_stats_page.hpp"

#include <charconv>

namespace vyrn::handlers {

using platform::MemoryStats;

namespace {

void appendArray(std::string& out, const std::array<std::uint64_t, 256>& values) {
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ',';
        out += std::to_string(values[i]);
    }
    out += ']';
}

// std::to_chars writes the shortest text that reads back as the same double and ignores the
// locale, so the decimal separator stays a point as JSON requires. std::to_string would keep six
// decimals and turn 0.00000012 into 0.000000.
std::string formatDouble(double value) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : "0";
}

}  // namespace

std::string memoryStatsJson(const MemoryStats& s) {
    std::string out;
    out.reserve(6000);
    // The comma goes before a member, so only the very first call passes first = true. Members
    // appended without this helper must bring their own leading comma. Names are written unescaped
    // and have to be plain literals.
    auto number = [&](std::string_view name, auto value, bool first = false) {
        if (!first) out += ',';
        out += '"';
        out += name;
        out += "\":";
        out += std::to_string(value);
    };
    out += '{';
    number("alloc", s.Alloc, true);
    number("totalAlloc", s.TotalAlloc);
    number("sys", s.Sys);
    number("lookups", s.Lookups);
    number("mallocs", s.Mallocs);
    number("frees", s.Frees);
    number("heapAlloc", s.HeapAlloc);
    number("heapSys", s.HeapSys);
    number("heapIdle", s.HeapIdle);
    number("heapInuse", s.HeapInuse);
    number("heapReleased", s.HeapReleased);
    number("heapObjects", s.HeapObjects);
    number("stackInuse", s.StackInuse);
    number("stackSys", s.StackSys);
    number("mSpanInuse", s.MSpanInuse);
    number("mSpanSys", s.MSpanSys);
    number("mCacheInuse", s.MCacheInuse);
    number("mCacheSys", s.MCacheSys);
    number("buckHashSys", s.BuckHashSys);
    number("gcSys", s.GCSys);
    number("otherSys", s.OtherSys);
    number("nextGC", s.NextGC);
    number("lastGC", s.LastGC);
    number("numGC", s.NumGC);
    number("numForcedGC", s.NumForcedGC);
    out += ",\"gcCPUFraction\":" + formatDouble(s.GCCPUFraction);
    // Booleans bypass number(), because std::to_string would print them as 1 or 0 instead of the
    // JSON words.
    out += std::string(",\"enableGC\":") + (s.EnableGC ? "true" : "false");
    out += std::string(",\"debugGC\":") + (s.DebugGC ? "true" : "false");
    number("pauseTotalNs", s.PauseTotalNs);
    out += ",\"pauseNs\":";
    appendArray(out, s.PauseNs);
    out += ",\"pauseEnd\":";
    appendArray(out, s.PauseEnd);
    number("numCPU", s.NumCPU);
    number("numGoroutine", s.NumGoroutine);
    number("memoryLimit", s.MemoryLimit);
    number("gcPercent", s.GCPercent);
    out += "}\n";
    return out;
}

bool isMemoryStatsRequest(const http::HttpRequest& request) { return request.path == "/memory-stats"; }

void memoryStatsHandler(http::HttpResponse& response, const http::HttpRequest& request) {
    // Any method but GET ends here, HEAD included, before a snapshot is taken.
    if (request.method != "GET") {
        response.status = 405;
        response.setHeader("Content-Type", "text/plain; charset=utf-8");
        response.setHeader("X-Content-Type-Options", "nosniff");
        response.body = "Method not allowed\n";
        return;
    }
    response.setHeader("Content-Type", "application/json");
    response.body = memoryStatsJson(platform::getMemoryStats());
}

}  // namespace vyrn::handlers
