// The computer's names on Windows: its DNS host name, fully qualified DNS name and NetBIOS name.
#include <windows.h>

#include <algorithm>
#include <optional>

#include "platform/host_names.hpp"
#include "platform/windows_text.hpp"

namespace vyrn::platform {

namespace {

std::optional<std::string> computerName(COMPUTER_NAME_FORMAT format) {
    DWORD size = 0;
    // Asked without a buffer, the call fails and gives the length the name needs, terminator
    // included.
    (void)::GetComputerNameExW(format, nullptr, &size);
    if (size == 0) return std::nullopt;
    std::wstring name(size, L'\0');
    if (!::GetComputerNameExW(format, name.data(), &size) || size == 0) return std::nullopt;
    name.resize(size);
    return narrow(name);
}

}  // namespace

std::vector<std::string> machineHostNames() {
    std::vector<std::string> names;
    for (auto format : {ComputerNameDnsHostname, ComputerNameDnsFullyQualified, ComputerNameNetBIOS}) {
        auto name = computerName(format);
        if (name && std::find(names.begin(), names.end(), *name) == names.end()) names.push_back(std::move(*name));
    }
    return names;
}

}  // namespace vyrn::platform
