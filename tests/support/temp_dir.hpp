// A fresh directory under the system's temp directory, removed with everything in it.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/crypto.hpp"

namespace vyrn::testing {

class TempDir {
public:
    // A random name, created only when no such directory exists, so parallel tests never share.
    TempDir() {
        for (int attempt = 0; attempt < 16; ++attempt) {
            auto random = platform::randomBytes(6);
            if (!random) break;
            auto candidate = std::filesystem::temp_directory_path() / ("vyrn-test-" + platform::hexEncode(*random));
            std::error_code ec;
            if (std::filesystem::create_directory(candidate, ec) && !ec) {
                path_ = candidate;
                return;
            }
        }
        throw std::runtime_error("cannot create a temporary directory");
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace vyrn::testing
