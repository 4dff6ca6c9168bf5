/*
 * Gathers a body piece by piece against one fixed deadline, so each wait shrinks by the time
 * already spent. Pieces received before a failure stay in the result beside its error.
 */
#include "http/body_reader.hpp"

namespace vyrn::http {

BodyRead readBodyUntil(const platform::Clock& clock, platform::Clock::SteadyTime deadline, std::size_t maxBytes,
                       const ReadPiece& read) {
    BodyRead result;
    for (;;) {
        const auto left = deadline - clock.steadyNow();
        if (left <= platform::Clock::SteadyTime::duration::zero()) {
            result.error = platform::Error("read body: i/o timeout");
            return result;
        }
        // Rounded up, so 0.4 ms left waits 1 ms and not zero.
        auto piece = read(std::chrono::ceil<std::chrono::milliseconds>(left));
        if (!piece) {
            result.error = platform::Error("read body: " + piece.error().text());
            return result;
        }
        if (piece->empty()) return result;
        // Tested before appending, so the body never exceeds maxBytes; exactly maxBytes passes.
        if (result.body.size() + piece->size() > maxBytes) {
            result.error = platform::Error("read body: http: response body too large");
            return result;
        }
        result.body += *piece;
    }
}

}  // namespace vyrn::http
