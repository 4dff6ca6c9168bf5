// Whether the service's account can reach the install directory: it needs leave to search every
// directory on the way, which the kernel grants by the owner's, the group's or the others' bits
// of each (only the first class the account belongs to counts). Pure: the Linux installer reads
// the modes and the account from the system (install_files_posix.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vyrn::service {

struct DirectoryMode {
    std::filesystem::path path;
    std::uint32_t mode = 0;  // permission bits
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
};

struct ServiceAccount {
    std::string name;
    // Not there yet: the installer makes it, in a group of its own, owning nothing.
    std::optional<std::uint32_t> uid;
    std::vector<std::uint32_t> groups;  // its primary group among them
};

// Why the account cannot reach the end of `way` (the directories from "/" down), naming the
// first it may not enter, or nothing when it can.
std::optional<std::string> reasonAccountCannotReach(const std::vector<DirectoryMode>& way,
                                                    const ServiceAccount& account);

}  // namespace vyrn::service
