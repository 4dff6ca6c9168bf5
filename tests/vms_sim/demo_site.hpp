// The rules of the demo site (`--seed demo`), a logistics yard with a gate, loading docks, a
// perimeter fence and an I/O module, described apart from either rule API's shape.
#pragma once

#include <string>
#include <vector>

namespace vyrn::vms_sim {

enum class DemoEventKind {
    Motion,
    Input,
    Disconnect,
    StorageIssue,
    NetworkIssue,
    IpConflict,
    ServerFailure,
    ServerConflict,
    ServerStarted,
    LicenseIssue,
    Generic,
    SoftTrigger,
};

enum class DemoActionKind {
    Bookmark,
    Record,
    Notify,
    Mail,
    Output,
    Panic,
    Push,
    Sound,
    Overlay,
    Log,
    Ptz,
    AlarmLayout,
    Http,
};

struct DemoEvent {
    DemoEventKind kind = DemoEventKind::Motion;
    std::vector<std::string> cameras{};  // bare IDs; none = any camera
    std::string port{};                  // Input: the input port; empty = any
    std::string caption{};               // Generic: the filters; SoftTrigger: the button's name
    std::string description{};
    std::string source{};
    std::string icon{};       // SoftTrigger
    std::string triggerId{};  // SoftTrigger
};

struct DemoAction {
    DemoActionKind kind = DemoActionKind::Log;
    std::vector<std::string> cameras{};  // bare IDs; none = the event's own camera
    // Mail: the addresses; Output: the port; Sound: the file; Overlay: the text; Ptz: the
    // preset; Http: the URL; Push: the caption.
    std::string text{};
    int seconds = 0;  // duration where the action has one
};

struct DemoRule {
    std::string id;  // as the VMS lists it: some in braces, some in capitals
    std::string comment;
    bool enabled = true;
    DemoEvent event;
    DemoAction action;
};

// The site's devices, as the rules name them; fixed IDs so the demo looks the same on every
// start. demo_devices.cpp lists them among the site's cameras.
namespace demo_device {
inline constexpr const char* kGate = "3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a01";
inline constexpr const char* kDock1 = "3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a02";
inline constexpr const char* kDock2 = "3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a03";
inline constexpr const char* kDock3 = "3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a04";
inline constexpr const char* kLobby = "3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a05";
inline constexpr const char* kServerRoom = "3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a06";
inline constexpr const char* kFenceNorth = "3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a07";
inline constexpr const char* kFenceSouth = "3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a08";
inline constexpr const char* kWarehouse = "3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a09";
inline constexpr const char* kIoModule = "3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a0a";
}  // namespace demo_device

// The 6.x user groups the demo rules notify or let press their buttons.
inline constexpr const char* kDemoAdministrators = "00000000-0000-0000-0000-100000000000";
inline constexpr const char* kDemoPowerUsers = "00000000-0000-0000-0000-100000000001";

const std::vector<DemoRule>& demoSiteRules();

}  // namespace vyrn::vms_sim
