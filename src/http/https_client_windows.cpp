// The HTTPS exchange on Windows: WinHTTP, synchronous, one session and connection per exchange.
// The VMS presents its own certificate, so the certificate checks are off as on POSIX systems.
#include <windows.h>
// windows.h first: winhttp.h needs its types.
#include <winhttp.h>

#include <algorithm>
#include <string>

#include "http/body_reader.hpp"
#include "http/https_client.hpp"
#include "http/tls_versions.hpp"
#include "platform/clock.hpp"
#include "platform/windows_text.hpp"

namespace vyrn::http {

namespace {

// Runs one HTTP exchange over TLS in blocking calls, with a single deadline fixed at the start
// from which the later timeouts are worked out. httpsExchange opens a session, a connection and a
// request handle in turn, each depending on the one before, and sets options before the request is
// sent. Failures are turned into text from the thread's last error code. Until the status code is
// known a failure returns an Error; after that, trouble with the body travels inside the reply,
// beside its status and headers.
constexpr std::size_t kMaxBodyBytes = 64 * 1024 * 1024;

#ifndef WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3
// Fallback for SDK headers that lack this name; whether the running system accepts the bit shows
// when the option is set.
#define WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3 0x00002000
#endif

// Owns one WinHTTP handle and closes it on every way out of a function. Copying is deleted because
// two owners would close the same handle twice. Declared in opening order, the handles close in
// reverse: request, connection, session.
class InternetHandle {
public:
    explicit InternetHandle(HINTERNET handle = nullptr) : handle_(handle) {}
    ~InternetHandle() {
        if (handle_) ::WinHttpCloseHandle(handle_);
    }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    HINTERNET get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    HINTERNET handle_;
};

// Listed codes get fixed wording, "i/o timeout" being the same as in the POSIX client. Other codes
// in WinHTTP's own range keep their number, so 12100 gives "WinHTTP error 12100"; anything else is
// looked up as a Windows error.
std::string winHttpErrorText(DWORD code) {
    switch (code) {
        case ERROR_WINHTTP_TIMEOUT: return "i/o timeout";
        case ERROR_WINHTTP_CANNOT_CONNECT: return "connection refused";
        case ERROR_WINHTTP_CONNECTION_ERROR: return "connection reset";
        case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "no such host";
        case ERROR_WINHTTP_SECURE_FAILURE: return "secure channel failure";
        case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return "malformed HTTP response";
        case ERROR_WINHTTP_OPERATION_CANCELLED: return "operation cancelled";
        default: break;
    }
    if (code >= WINHTTP_ERROR_BASE && code <= WINHTTP_ERROR_LAST) return "WinHTTP error " + std::to_string(code);
    return platform::windowsErrorText(code);
}

// The step that failed, named as the POSIX client names it, so logs read alike on both.
Error describe(const HttpsRequest& request, DWORD code) {
    std::string text = winHttpErrorText(code);
    switch (code) {
        case ERROR_WINHTTP_CANNOT_CONNECT:
        case ERROR_WINHTTP_NAME_NOT_RESOLVED:
            return Error("dial tcp " + request.host + ":" + std::to_string(request.port) + ": " + text);
        case ERROR_WINHTTP_SECURE_FAILURE: return Error("tls handshake: " + text);
        default: return Error("read: " + text);
    }
}

// Rounds towards zero, then clamps to at least 1, because WinHttpSetTimeouts takes 0 as "wait for
// ever". A deadline passed 200 ms ago gives 1, and so does 0.4 ms left.
int milliseconds(std::chrono::steady_clock::duration d) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    return static_cast<int>(std::clamp<long long>(ms, 1, 0x7fffffff));
}

// Asks twice: the first call has no buffer and is meant to fail, reporting the size needed in
// bytes. A missing header or a failed query gives an empty string.
std::string queryText(HINTERNET request, DWORD info) {
    DWORD size = 0;
    ::WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                          WINHTTP_NO_HEADER_INDEX);
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
    std::wstring buffer(size / sizeof(wchar_t), L'\0');
    if (!::WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, buffer.data(), &size,
                               WINHTTP_NO_HEADER_INDEX)) {
        return {};
    }
    // On success the size comes back without the terminator. For "OK" the first call asks for 6
    // bytes, a buffer of 3 characters; the second reports 4, which leaves 2.
    buffer.resize(size / sizeof(wchar_t));
    return platform::narrow(buffer);
}

// The raw header block: the status line, then "Name: value" lines, each ended by CRLF.
std::vector<HttpHeader> parseHeaderLines(std::string_view raw) {
    std::vector<HttpHeader> headers;
    bool statusLine = true;
    while (!raw.empty()) {
        auto end = raw.find("\r\n");
        std::string_view line = raw.substr(0, end);
        // A last line without CRLF takes all that is left, so the loop ends.
        raw.remove_prefix(end == std::string_view::npos ? raw.size() : end + 2);
        if (statusLine) {
            statusLine = false;
            continue;
        }
        // Splits at the first colon, so "Host: a:80" gives "Host" and "a:80". The blank line that
        // ends the block is skipped, and repeated names stay as separate entries in their order.
        auto colon = line.find(':');
        if (line.empty() || colon == std::string_view::npos) continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        headers.push_back({std::string(line.substr(0, colon)), std::string(value)});
    }
    return headers;
}

// Every setting is checked: an exchange that goes ahead without one (the TLS versions, the
// certificate checks, redirects) would behave otherwise than asked without a word.
Status setOption(HINTERNET handle, DWORD option, DWORD value, const char* what) {
    if (::WinHttpSetOption(handle, option, &value, sizeof value)) return {};
    return Error(std::string("failed to set ") + what + ": " + winHttpErrorText(::GetLastError()));
}

// Resolving and connecting within the connect bound, sending and receiving within what is left
// of the whole exchange.
Status setTimeouts(HINTERNET handle, int connectMs, int remainingMs) {
    if (::WinHttpSetTimeouts(handle, connectMs, connectMs, remainingMs, remainingMs)) return {};
    return Error("failed to set timeouts: " + winHttpErrorText(::GetLastError()));
}

DWORD protocolFlags(TlsVersions versions) {
    switch (versions) {
        case TlsVersions::Tls12And13: return WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
        case TlsVersions::Tls12: return WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
    }
    return WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
}

// The next piece of the body, waiting at most `wait`; empty at the end.
Result<std::string> readPiece(HINTERNET exchange, int connectMs, std::chrono::milliseconds wait) {
    // Set again before each piece, since the time left shrinks as the body arrives.
    if (auto bounded = setTimeouts(exchange, connectMs, milliseconds(wait)); !bounded.ok()) return bounded.error();
    DWORD available = 0;
    // Blocks until data is there or the body has ended; success with 0 available is the end, and
    // leads to the empty piece.
    if (!::WinHttpQueryDataAvailable(exchange, &available)) return Error(winHttpErrorText(::GetLastError()));
    std::string piece(available, '\0');
    DWORD read = 0;
    if (available > 0 && !::WinHttpReadData(exchange, piece.data(), available, &read)) {
        return Error(winHttpErrorText(::GetLastError()));
    }
    // The read may deliver fewer bytes than were announced; without the cut the piece would end in
    // zero bytes.
    piece.resize(read);
    return piece;
}

}  // namespace

Result<HttpsReply> httpsExchange(const HttpsRequest& request, HttpsTimeouts timeouts) {
    const platform::Clock& clock = platform::systemClock();
    // Steady time, so a change of the system's clock does not move the deadline.
    auto deadline = clock.steadyNow() + timeouts.total;
    auto remaining = [&] { return milliseconds(deadline - clock.steadyNow()); };

    // Connects directly, whatever proxy is configured. The final 0 leaves out the asynchronous
    // flag, so the calls below block and need no callbacks.
    InternetHandle session(
        ::WinHttpOpen(L"", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return describe(request, ::GetLastError());
    // Set on the session before any request handle exists, because requests take their settings
    // from it.
    if (auto offered = offerTlsVersions([&](TlsVersions versions) {
            return setOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, protocolFlags(versions), "TLS versions");
        });
        !offered.ok()) {
        return offered.error();
    }
    // With the defaults this is 3000 ms; with a total of 1000 ms it is at most 1000.
    int connectMs = std::min(milliseconds(timeouts.connect), remaining());
    if (auto bounded = setTimeouts(session.get(), connectMs, remaining()); !bounded.ok()) return bounded.error();

    // Nothing goes over the network yet: resolving and connecting happen in WinHttpSendRequest, so
    // a refused connection shows up there.
    InternetHandle connection(::WinHttpConnect(session.get(), platform::widen(request.host).c_str(),
                                               static_cast<INTERNET_PORT>(request.port), 0));
    if (!connection) return describe(request, ::GetLastError());

    InternetHandle exchange(::WinHttpOpenRequest(connection.get(), platform::widen(request.method).c_str(),
                                                 platform::widen(request.target).c_str(), nullptr, WINHTTP_NO_REFERER,
                                                 WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
    if (!exchange) return describe(request, ::GetLastError());
    // Must come before the send, during which the TLS handshake takes place.
    if (auto set = setOption(exchange.get(), WINHTTP_OPTION_SECURITY_FLAGS,
                             SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID |
                                 SECURITY_FLAG_IGNORE_CERT_CN_INVALID | SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE,
                             "certificate checks");
        !set.ok()) {
        return set.error();
    }
    // As the POSIX client: no redirects followed, no cookies kept, no connection kept open.
    if (auto set = setOption(exchange.get(), WINHTTP_OPTION_DISABLE_FEATURE,
                             WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_KEEP_ALIVE,
                             "disabled features");
        !set.ok()) {
        return set.error();
    }

    std::wstring headerLines;
    for (const auto& h : request.headers) headerLines += platform::widen(h.name + ": " + h.value + "\r\n");
    const bool sendsBody = request.method != "GET";
    DWORD bodyLength = sendsBody ? static_cast<DWORD>(request.body.size()) : 0;
    // A header length of -1 lets WinHTTP measure the null-terminated text. The whole body goes
    // with this call, as both lengths are equal, so no separate write follows. The const_cast is
    // there because the parameter is not const.
    if (!::WinHttpSendRequest(exchange.get(), headerLines.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headerLines.c_str(),
                              headerLines.empty() ? 0 : static_cast<DWORD>(-1L),
                              bodyLength ? const_cast<char*>(request.body.data()) : WINHTTP_NO_REQUEST_DATA, bodyLength,
                              bodyLength, 0)) {
        return describe(request, ::GetLastError());
    }
    // Connecting and sending have used up time: after 4 s of a 10 s total, the wait for the
    // headers is bounded by about 6000 ms.
    if (auto bounded = setTimeouts(exchange.get(), connectMs, remaining()); !bounded.ok()) return bounded.error();
    if (!::WinHttpReceiveResponse(exchange.get(), nullptr)) return describe(request, ::GetLastError());

    HttpsReply reply;
    DWORD status = 0;
    DWORD statusSize = sizeof status;
    // The number flag makes WinHTTP fill a DWORD instead of text. Without a status there is no
    // usable answer, so failure here is an Error, while a missing reason phrase below just stays
    // empty.
    if (!::WinHttpQueryHeaders(exchange.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX)) {
        return describe(request, ::GetLastError());
    }
    reply.status = static_cast<int>(status);
    reply.reason = queryText(exchange.get(), WINHTTP_QUERY_STATUS_TEXT);
    reply.headers = parseHeaderLines(queryText(exchange.get(), WINHTTP_QUERY_RAW_HEADERS_CRLF));

    // Each read waits only for what is left of the exchange's bound, and the bound ends the reading.
    BodyRead body = readBodyUntil(clock, deadline, kMaxBodyBytes, [&](std::chrono::milliseconds wait) {
        return readPiece(exchange.get(), connectMs, wait);
    });
    reply.body = std::move(body.body);
    // A body failure does not discard the reply: the caller still gets the status and headers and
    // must check this field before relying on the body.
    reply.bodyError = body.error;
    return reply;
}

}  // namespace vyrn::http
