#include "service/service_process_check.hpp"

#include <string_view>

namespace vyrn::service {

namespace {

const ProcessRecord* findProcess(const std::vector<ProcessRecord>& processes, std::uint64_t id) {
    for (const auto& process : processes) {
        if (process.id == id) return &process;
    }
    return nullptr;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

bool startedByServiceManager(const std::vector<ProcessRecord>& processes, std::uint64_t selfId, bool underWine) {
    const ProcessRecord* self = findProcess(processes, selfId);
    if (self == nullptr || self->parentId == 0) return false;
    const ProcessRecord* parent = findProcess(processes, self->parentId);
    if (parent == nullptr || parent->createdAt > self->createdAt) return false;
    if (!equalsIgnoringAsciiCase(parent->image, "services.exe")) return false;
    return parent->sessionId == 0 || underWine;
}

}  // namespace vyrn::service
