#include "tls_client.hpp"

#include "http/https_client.hpp"

namespace vyrn::vms_sim::selftest {

// The program's own HTTPS client does the exchange; this names its failures as the tests read them.
TlsReply httpsRequest(std::uint16_t port, std::string_view method, std::string_view target, std::string_view body,
                      const std::vector<std::pair<std::string, std::string>>& headers,
                      std::chrono::milliseconds timeout) {
    http::HttpsRequest request;
    request.method = std::string(method);
    request.host = "127.0.0.1";
    request.port = port;
    request.target = std::string(target);
    for (const auto& [name, value] : headers) request.headers.push_back({name, value});
    // POST, PATCH and PUT declare JSON even with an empty body, while a GET without a body sends
    // neither header nor body. The method is compared exactly, so it must be in capitals.
    if (!body.empty() || method == "POST" || method == "PATCH" || method == "PUT") {
        request.headers.push_back({"Content-Type", "application/json"});
        request.body = std::string(body);
    }
    TlsReply out;
    auto reply = http::httpsExchange(request, {timeout, timeout});
    if (!reply) {
        const std::string& text = reply.error().text();
        // The kind of failure is recognised by words in the client's message. If that wording
        // changes, the full text comes through instead of the short name that tests compare with.
        if (text.find("Connection refused") != std::string::npos)
            out.error = "connection refused";
        else if (text.find("i/o timeout") != std::string::npos)
            out.error = "timeout";
        else
            out.error = text;
        return out;
    }
    // The server answered but its body did not arrive whole. The status is left at 0 so that a
    // partial answer cannot pass as a good one.
    if (!reply->bodyError.ok()) {
        out.error = reply->bodyError.error().text().find("i/o timeout") != std::string::npos
                        ? "timeout"
                        : reply->bodyError.error().text();
        return out;
    }
    out.status = reply->status;
    out.contentType = reply->header("Content-Type");
    out.body = std::move(reply->body);
    return out;
}

}  // namespace vyrn::vms_sim::selftest
