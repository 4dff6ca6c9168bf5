#include "service/service_process_check.hpp"

#include <string_view>

#include "platform/text.hpp"

namespace vyrn::service {

namespace {

const ProcessRecord* findProcess(const std::vector<ProcessRecord>& processes, std::uint64_t id) {
    for (const auto& process : processes) {
        if (process.id == id) return &process;
    }
    return nullptr;
}

}  // namespace

bool startedByServiceManager(const std::vector<ProcessRecord>& processes, std::uint64_t selfId, bool underWine) {
    const ProcessRecord* self = findProcess(processes, selfId);
    if (self == nullptr || self->parentId == 0) return false;
    const ProcessRecord* parent = findProcess(processes, self->parentId);
    if (parent == nullptr || parent->createdAt > self->createdAt) return false;
    if (!platform::equalsIgnoreCase(parent->image, "services.exe")) return false;
    return parent->sessionId == 0 || underWine;
}

}  // namespace vyrn::service
