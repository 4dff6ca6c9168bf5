// Checks of names typed into forms, and the way back to a form with a message.
#pragma once

#include <string>
#include <string_view>

#include "http/http.hpp"

namespace vyrn::handlers {

// Empty when valid: letters, digits, "_" and "-" only (ASCII); a space is reported first.
std::string validateNoSpaces(std::string_view value, std::string_view fieldName);

// Where a form with an error goes back to ("/" for an unknown page).
std::string validationErrorLocation(std::string_view errorMessage, std::string_view context, std::string_view pageName);

// The form a save with an error goes back to: the edit form of the name it was opened with
// ("edit&name=" + the name, encoded so a forged hidden field cannot add parameters or break the
// Location header), or the new form ("new").
std::string formContext(std::string_view oldName);

void handleValidationError(http::HttpResponse& response, const http::HttpRequest& request,
                           std::string_view errorMessage, std::string_view context, std::string_view pageName);

}  // namespace vyrn::handlers
