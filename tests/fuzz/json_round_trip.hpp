// The codec's own round trip for the fuzz targets: records decoded from any text, written again,
// decode to records that are written the same way (the VMS compares rules by their exact texts).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fuzz_checks.hpp"
#include "nx/json_codec.hpp"

namespace vyrn::fuzz {

template <class T>
std::string encodeList(const std::vector<T>& records) {
    std::string out = "[";
    for (const auto& record : records) {
        if (out.size() > 1) out += ',';
        out += nx::encodeJson(record);
    }
    return out + "]";
}

// The list the text holds, if it decodes; checks that it writes and reads back stably.
template <class T>
std::optional<std::vector<T>> decodeListAndRoundTrip(std::string_view text) {
    auto records = nx::decodeJsonListText<T>(text);
    if (!records) return std::nullopt;
    const std::string written = encodeList(*records);
    auto again = nx::decodeJsonListText<T>(written);
    check(again.ok(), "a written list decodes", written);
    check(again->size() == records->size(), "a written list keeps its length", written);
    check(encodeList(*again) == written, "a written list is written again the same", written);
    return std::move(*records);
}

// The one record the text holds, if it decodes; checks as above.
template <class T>
std::optional<T> decodeAndRoundTrip(std::string_view text) {
    auto record = nx::decodeJsonText<T>(text);
    if (!record) return std::nullopt;
    const std::string written = nx::encodeJson(*record);
    auto again = nx::decodeJsonText<T>(written);
    check(again.ok(), "a written record decodes", written);
    check(nx::encodeJson(*again) == written, "a written record is written again the same", written);
    return std::move(*record);
}

}  // namespace vyrn::fuzz
