// Files of the service managers' tests: whole-file reads and writes in a temporary directory, what
// a directory holds, and a status as the text the tests compare.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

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

// Everything under dir, each as its path relative to dir with '/' between names, sorted; nothing
// when dir is not there.
inline std::vector<std::string> filesUnder(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator entry(dir, error), end; !error && entry != end;
         entry.increment(error)) {
        names.push_back(std::filesystem::relative(entry->path(), dir).generic_string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The failure's text, empty for a success.
inline std::string errorText(const platform::Status& status) { return status.ok() ? "" : status.error().text(); }

}  // namespace vyrn::service::testfiles
