#include "vms_sim/api_reply.hpp"

namespace vyrn::vms_sim {

namespace {

struct ErrorInfo {
    const char* name;
    int httpStatus;
};

ErrorInfo info(ErrorId id) {
    switch (id) {
        case ErrorId::ok: return {"ok", 200};
        case ErrorId::missingParameter: return {"missingParameter", 422};
        case ErrorId::invalidParameter: return {"invalidParameter", 422};
        case ErrorId::cantProcessRequest: return {"cantProcessRequest", 422};
        case ErrorId::forbidden: return {"forbidden", 403};
        case ErrorId::badRequest: return {"badRequest", 400};
        case ErrorId::internalServerError: return {"internalServerError", 500};
        case ErrorId::conflict: return {"conflict", 409};
        case ErrorId::notImplemented: return {"notImplemented", 501};
        case ErrorId::notFound: return {"notFound", 404};
        case ErrorId::unsupportedMediaType: return {"unsupportedMediaType", 415};
        case ErrorId::serviceUnavailable: return {"serviceUnavailable", 503};
        case ErrorId::unauthorized: return {"unauthorized", 401};
        case ErrorId::sessionExpired: return {"sessionExpired", 403};
        case ErrorId::notAllowed: return {"notAllowed", 405};
    }
    return {"internalServerError", 500};
}

}  // namespace

ApiReply jsonReply(Json body, int status) { return ApiReply{status, std::move(body), {}, {}, false}; }

ApiReply emptyReply(int status) { return ApiReply{status, std::nullopt, {}, {}, false}; }

ApiReply bytesReply(std::string body, std::string contentType, int status) {
    return ApiReply{status, std::nullopt, std::move(body), std::move(contentType), false};
}

Json errorBody(ErrorId id, std::string text) {
    return Json{
        {"error", std::to_string(static_cast<int>(id))}, {"errorId", info(id).name}, {"errorString", std::move(text)}};
}

ApiReply errorReply(ErrorId id, std::string text, int status) {
    return jsonReply(errorBody(id, std::move(text)), status != 0 ? status : info(id).httpStatus);
}

Json legacyOkBody() { return errorBody(ErrorId::ok, ""); }

http::HttpResponse toHttpResponse(const ApiReply& reply) {
    http::HttpResponse out;
    out.status = reply.status;
    if (reply.json) {
        out.setHeader("Content-Type", "application/json");
        out.body = reply.json->dump(reply.pretty ? 4 : -1, ' ', false, Json::error_handler_t::replace);
    } else {
        out.body = reply.text;
        if (!reply.contentType.empty()) {
            out.setHeader("Content-Type", reply.contentType);
        } else if (!out.body.empty()) {
            out.setHeader("Content-Type", "text/plain");
        }
    }
    return out;
}

}  // namespace vyrn::vms_sim
