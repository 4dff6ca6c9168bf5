// Files of the service managers' tests: whole-file reads and writes in a temporary directory, and
// a status as the text the tests compare.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace vyrn::service::testfiles {

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

inline void writeFile(const std::filesystem::path& path, std::string_view content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// The failure's text, empty for a success.
inline std::string errorText(const platform::Status& status) { return status.ok() ? "" : status.error().text(); }

}  // namespace vyrn::service::testfiles
