// Keeps synchronisations that run at the same time from creating the callback rule twice, without
// holding a lock while the VMS is asked. The automation keeps one for the program's life.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

namespace vyrn::automation {

class CallbackRuleCreations {
public:
    // Taken before the VMS's rule list is read.
    struct Ticket {
        std::uint64_t started = 0;  // creations started before the read
        bool busy = false;          // one was running when the read began
    };

    // Frees the creation's place when it goes out of scope, whatever the VMS answered.
    class Slot {
    public:
        explicit Slot(CallbackRuleCreations& owner) : owner_(&owner) {}
        Slot(Slot&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        Slot& operator=(Slot&&) = delete;
        ~Slot() {
            if (owner_) owner_->finish();
        }

    private:
        CallbackRuleCreations* owner_;
    };

    Ticket beforeRead();

    // A synchronisation whose read (begun at `ticket`) lacked the callback rule may create it only
    // when no creation ran while it read, or since: a list read while another one was made may
    // simply not show it yet. The slot is held until the create request has been answered.
    std::optional<Slot> tryStart(Ticket ticket);

private:
    void finish();

    std::mutex mutex_;
    std::uint64_t started_ = 0;
    bool busy_ = false;
};

}  // namespace vyrn::automation
