/*
 * Finds and changes headers in a plain list that keeps their order and may hold a name more than
 * once, comparing names without regard to ASCII case.
 */
#include "platform/http.hpp"

#include <algorithm>

namespace vyrn::platform {

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // The size check must come first, since std::equal reads as many characters of `b` as `a` has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

namespace {
std::string findHeader(const std::vector<HttpHeader>& headers, std::string_view name) {
    for (const auto& h : headers) {
        if (equalsIgnoreCase(h.name, name)) return h.value;
    }
    // A missing header and one with an empty value look the same to the caller.
    return {};
}
}  // namespace

std::string HttpRequest::header(std::string_view name) const { return findHeader(headers, name); }

std::string HttpResponse::header(std::string_view name) const { return findHeader(headers, name); }

void HttpResponse::setHeader(std::string_view name, std::string value) {
    // Drops every header of that name, not just the first.
    std::erase_if(headers, [&](const HttpHeader& h) { return equalsIgnoreCase(h.name, name); });
    headers.push_back({std::string(name), std::move(value)});
}

void HttpResponse::addHeader(std::string_view name, std::string value) {
    headers.push_back({std::string(name), std::move(value)});
}

}  // namespace vyrn::platform
