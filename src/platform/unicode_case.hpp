// Unicode lower case of one character, from the platform's full case tables.
#pragma once

namespace vyrn::platform {

// The simple lower-case mapping; a character without one is returned as it is.
char32_t lowerCaseCodePoint(char32_t codePoint);

}  // namespace vyrn::platform
