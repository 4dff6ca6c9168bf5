// Permissions of files and folders on Windows, where there are no mode bits: a protected ACL
// (nothing inherited from the folder above) written in the security descriptor language (SDDL).
// Declared everywhere, defined only in the Windows build.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/error.hpp"

namespace vyrn::platform {

// Replaces the DACL of `path` by the one of `sddl` ("D:P(A;;FA;;;SY)..."), protected from
// inheritance; "protect PATH: reason" on failure.
Status protectWithAcl(const std::filesystem::path& path, std::wstring_view sddl);

}  // namespace vyrn::platform
