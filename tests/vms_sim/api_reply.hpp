// What a VMS request handler answers, and the server's error bodies
// {"error":"<n>","errorId":"<name>","errorString":"<text>"}.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "http/http.hpp"

namespace vyrn::vms_sim {

using Json = nlohmann::ordered_json;

// The server's error identifiers with their numbers (the "error" field).
enum class ErrorId {
    ok = 0,
    missingParameter = 1,
    invalidParameter = 2,
    cantProcessRequest = 3,
    forbidden = 4,
    badRequest = 5,
    internalServerError = 6,
    conflict = 7,
    notImplemented = 8,
    notFound = 9,
    unsupportedMediaType = 10,
    serviceUnavailable = 11,
    unauthorized = 12,
    sessionExpired = 13,
    notAllowed = 17,
};

struct ApiReply {
    int status = 200;
    std::optional<Json> json;   // written as the body when present
    std::string text;           // the body otherwise (may be empty, may be binary), sent unchanged
    std::string contentType{};  // of `text`; empty = "text/plain" when there is text
    bool pretty = false;        // `json` written indented (`_pretty=true`)
};

ApiReply jsonReply(Json body, int status = 200);
ApiReply emptyReply(int status);
// A non-JSON body of the given type, such as a camera's JPEG picture.
ApiReply bytesReply(std::string body, std::string contentType, int status = 200);
// The error body with the HTTP status the server maps the error to (422 for parameter errors,
// 401, 403, 404 ...), unless `status` overrides it.
ApiReply errorReply(ErrorId id, std::string text, int status = 0);
Json errorBody(ErrorId id, std::string text);
// The legacy API's success wrapper without data: {"error":"0","errorId":"ok","errorString":""}.
Json legacyOkBody();

http::HttpResponse toHttpResponse(const ApiReply& reply);

}  // namespace vyrn::vms_sim
