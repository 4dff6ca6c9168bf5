// The service states, control codes and accepted-control flags of the Windows service manager,
// by their Windows numbers, for the code that speaks to it without including <windows.h>.
#pragma once

#include <cstdint>

namespace vyrn::service {

enum class ServiceState : std::uint32_t {
    Stopped = 1,
    StartPending = 2,
    StopPending = 3,
    Running = 4,
    ContinuePending = 5,
    PausePending = 6,
    Paused = 7,
};

// Control requests the service manager sends a running service.
inline constexpr std::uint32_t kControlStop = 1;
inline constexpr std::uint32_t kControlPause = 2;
inline constexpr std::uint32_t kControlContinue = 3;
inline constexpr std::uint32_t kControlInterrogate = 4;
inline constexpr std::uint32_t kControlShutdown = 5;  // the system is shutting down

// Flags of the controls a service accepts.
inline constexpr std::uint32_t kAcceptStop = 1;
inline constexpr std::uint32_t kAcceptShutdown = 4;

}  // namespace vyrn::service
