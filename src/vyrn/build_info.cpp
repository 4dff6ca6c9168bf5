/*
 * Turns the build's version and date macros into string views.
 */
#include "vyrn/build_info.hpp"

namespace vyrn {

const std::string_view vyrnVersion = VYRN_VERSION;
const std::string_view buildDate = VYRN_BUILD_DATE;

}  // namespace vyrn
