// Reading a reply's body in pieces within the deadline of the whole exchange: for a client whose
// reads are each bounded only by the wait they are given (WinHTTP), a body that keeps trickling in
// must not stretch the exchange past its bound. Pure apart from the clock it is handed.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "platform/clock.hpp"
#include "platform/error.hpp"

namespace vyrn::http {

struct BodyRead {
    std::string body;        // what came, whole only when `error` is success
    platform::Status error;  // "read body: ..." when the body could not be read whole in time
};

// The next piece of the body, waiting at most `wait` for it; an empty piece is the body's end. An
// error is the system's text ("i/o timeout", "connection reset").
using ReadPiece = std::function<platform::Result<std::string>(std::chrono::milliseconds wait)>;

// Reads pieces until the end, giving each read only the time left before `deadline`. The deadline
// reached before the end gives "read body: i/o timeout"; more than maxBytes gives "read body:
// http: response body too large"; a failed read gives "read body: " and its error.
BodyRead readBodyUntil(const platform::Clock& clock, platform::Clock::SteadyTime deadline, std::size_t maxBytes,
                       const ReadPiece& read);

}  // namespace vyrn::http
