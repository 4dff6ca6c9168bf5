/*
 * Header lookup and editing over a plain list that keeps insertion order and may hold a name more
 * than once.
 */
#include "http/http.hpp"

#include <algorithm>

#include "platform/text.hpp"

namespace vyrn::http {

using platform::equalsIgnoreCase;

std::string findHeader(const std::vector<HttpHeader>& headers, std::string_view name) {
    for (const auto& h : headers) {
        if (equalsIgnoreCase(h.name, name)) return h.value;
    }
    // A caller cannot tell an absent header from one with an empty value.
    return {};
}

std::string HttpRequest::header(std::string_view name) const { return findHeader(headers, name); }

std::string HttpResponse::header(std::string_view name) const { return findHeader(headers, name); }

void HttpResponse::setHeader(std::string_view name, std::string value) {
    // Erasing first leaves one entry of that name, now last in the list.
    std::erase_if(headers, [&](const HttpHeader& h) { return equalsIgnoreCase(h.name, name); });
    headers.push_back({std::string(name), std::move(value)});
}

void HttpResponse::addHeader(std::string_view name, std::string value) {
    headers.push_back({std::string(name), std::move(value)});
}

}  // namespace vyrn::http
