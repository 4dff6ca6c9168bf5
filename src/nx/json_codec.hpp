// Records as JSON, written and read byte for byte the way Go's encoding/json does for them (the
// VMS and the program's earlier releases speak that dialect).
//
// A record lists its fields once (records/json_fields.hpp); the writer and the reader both walk
// that listing, so names, order and omission rules live in one place.
//
// Field types: std::string, bool, std::int64_t, std::vector<std::string>, std::vector<nlohmann::json>
// (arbitrary values), another record, and std::optional of any of them. Every record type is
// listed once in json_codec.cpp, where the codec is compiled for it.
//
// Writing: compact, keys in field order; a field marked WhenEmpty is left out when it holds empty
// text, false, 0, an empty list or an absent optional; a present optional is written even when
// false or 0; a nested record is always written ({} when all its fields are left out); strings
// escaped with <, > and & as \u003c, \u003e, \u0026. A record with `writesField` (the modern
// rule's event and action) writes only the fields it names for its contents, in listing order.
//
// Reading follows Go's json.Unmarshal: unknown keys are ignored, missing keys leave a field empty,
// keys match field names exactly or else without regard to letter case, a later member wins over
// an earlier one, null leaves a field as it is (it empties a list and makes an optional absent),
// and a value of the wrong type (a string where a boolean belongs, 3.7 where an integer belongs)
// fails the whole decoding. Invalid UTF-8 in the text reads as U+FFFD.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"
#include "records/json_fields.hpp"

namespace vyrn::nx {

using records::JsonRecord;
using records::Omit;

template <JsonRecord T>
std::string encodeJson(const T& record);

// One record from a parsed JSON value (null gives an empty record).
template <JsonRecord T>
platform::Result<T> decodeJson(const nlohmann::json& value);

// One record from JSON text; a syntax error, empty text or a wrongly typed value is an error.
template <JsonRecord T>
platform::Result<T> decodeJsonText(std::string_view text);

// A JSON array of records (null gives an empty list); any bad element fails the whole list.
template <JsonRecord T>
platform::Result<std::vector<T>> decodeJsonList(const nlohmann::json& value);
template <JsonRecord T>
platform::Result<std::vector<T>> decodeJsonListText(std::string_view text);

}  // namespace vyrn::nx
