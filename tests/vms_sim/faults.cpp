/*
 * Turns the fault switches into forced HTTP answers and converts them to and from JSON. A patch
 * uses the key names that faultsJson writes, so the two must change together.
 */
#include "vms_sim/faults.hpp"

#include "vms_sim/api_reply.hpp"

namespace vyrn::vms_sim {

std::optional<http::HttpResponse> forcedAnswer(const Faults& faults) {
    // The first match wins: with unauthorized and garbage both on, the answer is the 401.
    if (faults.unauthorized) return toHttpResponse(errorReply(ErrorId::unauthorized, "Unauthorized"));
    if (faults.status500) {
        return toHttpResponse(errorReply(ErrorId::internalServerError, "Simulated server failure"));
    }
    if (faults.garbage) {
        // Labelled as JSON, as a confused proxy or a half-written answer would be.
        http::HttpResponse out;
        out.setHeader("Content-Type", "application/json");
        out.body = "<html><body>garbage {\"not\": json</body></html>";
        return out;
    }
    // No value means that the caller goes on to its normal answer.
    return std::nullopt;
}

nlohmann::ordered_json faultsJson(const Faults& faults) {
    return {{"down", faults.down},       {"stall", faults.stall},         {"delayMs", faults.delay.count()},
            {"garbage", faults.garbage}, {"status500", faults.status500}, {"unauthorized", faults.unauthorized}};
}

// `faults` is a by-value working copy. With {"down":true,"delayMs":-1} the first key changes the
// copy, the second fails, and the caller's faults stay as they were. An empty object returns them
// unchanged.
platform::Result<Faults> patchedFaults(Faults faults, const nlohmann::ordered_json& patch) {
    if (!patch.is_object()) return platform::Error("faults must be a JSON object");
    for (const auto& [key, value] : patch.items()) {
        if (key == "delayMs") {
            // 250 passes; 250.5, "250" and true do not, as they are not JSON integers.
            if (!value.is_number_integer() || value.get<long long>() < 0) {
                return platform::Error("delayMs must be a whole number of milliseconds, 0 or more");
            }
            faults.delay = std::chrono::milliseconds(value.get<long long>());
            continue;
        }
        // Points into the working copy; null marks a key that is no fault.
        bool* flag = key == "down"           ? &faults.down
                     : key == "stall"        ? &faults.stall
                     : key == "garbage"      ? &faults.garbage
                     : key == "status500"    ? &faults.status500
                     : key == "unauthorized" ? &faults.unauthorized
                                             : nullptr;
        if (!flag) return platform::Error("unknown fault: " + key);
        if (!value.is_boolean()) return platform::Error(key + " must be true or false");
        *flag = value.get<bool>();
    }
    return faults;
}

}  // namespace vyrn::vms_sim
