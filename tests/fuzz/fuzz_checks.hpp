// What the fuzz targets share: checks that end the run with a message (libFuzzer then keeps the
// input as a crash), the input as text, and a log that formats every record and checks it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/log.hpp"

namespace vyrn::fuzz {

[[noreturn]] inline void fail(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "fuzz check failed: %s\n  detail: %.*s\n", what, static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

inline void check(bool holds, const char* what, std::string_view detail = {}) {
    if (!holds) fail(what, detail);
}

inline std::string_view inputText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Records at every level are formatted as the program formats them (the fuzzed texts reach the
// log as attributes), checked to be one line each, and dropped.
inline void logEveryRecordAsOneLine() {
    platform::setLogSink([](std::string_view line) {
        check(!line.empty() && line.find('\n') == line.size() - 1, "a log record is exactly one line", line);
    });
    platform::setLoggerLevel(platform::LogLevel::Debug);
}

}  // namespace vyrn::fuzz
