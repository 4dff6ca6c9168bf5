// application/x-www-form-urlencoded bodies and query strings.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.hpp"

namespace vyrn::handlers {

// Every name-value pair in the order sent; a name may come several times.
using FormPairs = std::vector<std::pair<std::string, std::string>>;

// '+' is a space; a bad percent escape makes the whole form unreadable. A pair without "=" has
// an empty value.
platform::Result<FormPairs> parseFormPairs(std::string_view body);

// Name to first value, decoded as parseFormPairs decodes.
platform::Result<std::map<std::string, std::string>> parseForm(std::string_view body);

// The query of a raw request target (the text after the first "?", up to a "#"), name to first
// value; a key without a value maps to "". A target without a query gives an empty map.
platform::Result<std::map<std::string, std::string>> parseQuery(std::string_view target);

// The value of a key of a decoded query or form; empty when absent.
std::string firstValue(const std::map<std::string, std::string>& fields, const std::string& key);

}  // namespace vyrn::handlers
