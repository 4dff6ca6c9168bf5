#include "platform/directories.hpp"

namespace vyrn::platform {

std::string_view directoryAclSddl(DirectoryAccess access) {
    // P: protected, nothing inherited from above. OICI: inherited by the files and folders made
    // inside. FA: full control; 0x1200a9: read and execute (FILE_GENERIC_READ |
    // FILE_GENERIC_EXECUTE). SY: LocalSystem, which runs the service; BA: the Administrators;
    // BU: the Users.
    return access == DirectoryAccess::Program ? "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"
                                              : "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
}

}  // namespace vyrn::platform
