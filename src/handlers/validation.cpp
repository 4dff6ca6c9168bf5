/*
 * Tests names typed into forms and builds the redirect that carries a refusal back to its form. A
 * handler passes the text from formContext as the context of handleValidationError, which turns it
 * into a query string.
 */
#include "handlers/validation.hpp"

#include "handlers/form.hpp"
#include "handlers/login.hpp"
#include "platform/percent_encoding.hpp"

namespace vyrn::handlers {

std::string validateNoSpaces(std::string_view value, std::string_view fieldName) {
    // Tested ahead of the character loop, so "my timer!" is reported for its space, not for the
    // "!". An empty value passes both tests.
    if (value.find(' ') != std::string_view::npos) return std::string(fieldName) + " cannot contain spaces";
    for (char c : value) {
        bool allowed =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!allowed) return std::string(fieldName) + " can only contain letters, numbers, underscores, and hyphens";
    }
    return {};
}

std::string validationErrorLocation(std::string_view errorMessage, std::string_view context,
                                    std::string_view pageName) {
    if (pageName != "schedule" && pageName != "timers" && pageName != "profiles") return "/";
    // The context goes in as it is, so it must already be query text: "new" for "timers" gives
    // "/timers.html?new&error=" and the encoded message.
    return "/" + std::string(pageName) + ".html?" + std::string(context) +
           "&error=" + platform::percentEncode(errorMessage);
}

void handleValidationError(http::HttpResponse& response, const http::HttpRequest&, std::string_view errorMessage,
                           std::string_view context, std::string_view pageName) {
    redirect(response, validationErrorLocation(errorMessage, context, pageName));
}

std::string formContext(std::string_view oldName) {
    if (oldName.empty()) return "new";
    return "edit&name=" + platform::percentEncode(oldName);
}

}  // namespace vyrn::handlers
