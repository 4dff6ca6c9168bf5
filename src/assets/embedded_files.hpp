// The web assets built into the program: page templates, style sheets, scripts, fonts, images.
// Nothing is read from disk at run time; the bytes live in the executable's read-only data.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace vyrn::assets {

// The bytes of an embedded file, by its path relative to the source tree, for example
// "templates/css/vyrn.css" (a request target prefixed with "templates"). The view stays valid for
// the life of the process and is followed by a NUL byte that it does not count. Paths are compared
// exactly: no leading "/", no "./", no query string. nullopt when there is no such file.
std::optional<std::string_view> embeddedFile(std::string_view path);

// Every embedded path, sorted.
std::vector<std::string_view> embeddedPaths();

}  // namespace vyrn::assets
