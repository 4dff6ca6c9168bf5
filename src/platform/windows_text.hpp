// Texts at the Windows API's edge: UTF-8 to and from the wide strings of the W functions, and
// the system's message for an error code. Declared everywhere, defined only in the Windows build.
#pragma once

#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace vyrn::platform {

// Invalid UTF-8 becomes U+FFFD; an empty text stays empty.
std::wstring widen(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view wide);

// The system's message for a GetLastError() code ("Access is denied."), without its line break, or
// "error <code>" when the system has none.
std::string windowsErrorText(unsigned long code);

// The text of GetLastError(), read at once: call it right after the failed call.
Error lastWindowsError();

}  // namespace vyrn::platform
