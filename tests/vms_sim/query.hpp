// Request-target and query handling shared by the VMS paths: splitting, decoding, and the
// list parameters `_with` (keep only these fields) and `field=value` (keep matching objects).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vyrn::vms_sim {

using Json = nlohmann::ordered_json;

// Percent-decoding; with plusIsSpace (query components) '+' becomes a space. Malformed escapes
// are kept as they are, the way lenient servers treat them.
std::string percentDecode(std::string_view text, bool plusIsSpace);

struct SplitTarget {
    std::string path;      // percent-decoded, leading '/' removed
    std::string rawQuery;  // after the first '?', as sent
};

// Braces and other characters a strict URI parser refuses are accepted: clients put server
// IDs in braces into paths without escaping them.
SplitTarget splitTarget(std::string_view target);

// The decoded key=value pairs of a query, in order; a key without '=' has an empty value.
using QueryParams = std::vector<std::pair<std::string, std::string>>;
QueryParams parseQuery(std::string_view rawQuery);

// The first value of a key, or empty text.
std::string queryValue(const QueryParams& query, std::string_view key);

// Applies filters, `_orderBy` and `_with` to an answer, in that order: on an array, objects
// that fail a `field=value` filter (keys not starting with '_') are dropped; then they are
// sorted by the `_orderBy` fields (the key may repeat, or list fields with commas; the first
// field sorts first), a stable sort comparing the values' text byte by byte, an object without
// the field before those with it; then every object keeps only the `_with` fields and objects
// with none of them are dropped, so an answer can be ordered by a field it does not show. Dot
// paths reach into nested objects. On a single object only `_with` applies. A value matches a
// filter when its text equals the filter value or, for '|'-joined flag strings, when one of
// the flags does. Other keys starting with '_' (`_format`, `_pretty`, ...) change nothing here.
Json shapeByQuery(const Json& answer, const QueryParams& query);

// `_pretty` given as "true", "1" or without a value: the JSON answer is written indented.
bool prettyRequested(const QueryParams& query);

}  // namespace vyrn::vms_sim
