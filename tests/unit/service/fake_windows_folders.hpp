// WindowsFolders for tests: the system's folders as a test names them, and every ACL the
// installer asks for recorded instead of set.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "service/windows_folders.hpp"

namespace vyrn::service {

struct FakeFolders {
    struct Restriction {
        std::filesystem::path dir;
        platform::DirectoryAccess access;
        bool wasEmpty;  // nothing had been put in it yet, so all it holds inherits the ACL

        bool operator==(const Restriction&) const = default;
        friend std::ostream& operator<<(std::ostream& out, const Restriction& r) {
            return out << r.dir.string() << (r.access == platform::DirectoryAccess::Program ? " program" : " private")
                       << (r.wasEmpty ? " empty" : " holding something");
        }
    };

    std::vector<SystemFolder> systemFolders;
    std::optional<platform::Error> restrictError;
    std::vector<Restriction> restrictions;
};

class FakeWindowsFolders final : public WindowsFolders {
public:
    explicit FakeWindowsFolders(FakeFolders& folders) : folders_(folders) {}

    std::vector<SystemFolder> systemFolders() override { return folders_.systemFolders; }

    platform::Status restrictAccess(const std::filesystem::path& dir, platform::DirectoryAccess access) override {
        if (folders_.restrictError) return *folders_.restrictError;
        std::error_code error;
        folders_.restrictions.push_back({dir, access, std::filesystem::is_empty(dir, error)});
        return {};
    }

private:
    FakeFolders& folders_;
};

}  // namespace vyrn::service
