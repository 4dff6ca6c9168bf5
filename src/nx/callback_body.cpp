/*
 * Decodes JSON text, replacing a failed decode with a default-constructed value.
 */
#include "nx/callback_body.hpp"

namespace vyrn::nx {

callbackJson decodeCallback(std::string_view body) {
    auto callback = decodeJsonText<callbackJson>(body);
    return callback ? std::move(*callback) : callbackJson{};
}

}  // namespace vyrn::nx
