// JSON text written the way Go's encoding/json writes it, so files and records match byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace vyrn::platform {

// A quoted JSON string: <, > and & as \u003c, \u003e, \u0026, U+2028/U+2029 escaped, invalid
// UTF-8 replaced by U+FFFD.
std::string jsonQuote(std::string_view text);

}  // namespace vyrn::platform
