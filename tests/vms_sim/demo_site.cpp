/*
 * Holds the demo site's rules as one table, independent of any rule API's JSON. Each row pairs an
 * event with an action and adds an ID, a comment and an enabled flag; makeRules builds the table
 * from the camera IDs above it, and demoSiteRules builds it once and hands out the same list from
 * then on. A row names only the fields that matter to its kinds, and the code that turns rows into
 * JSON decides what a missing camera list or an unused field means.
 */
#include "vms_sim/demo_site.hpp"

namespace vyrn::vms_sim {

namespace {

using E = DemoEventKind;
using A = DemoActionKind;

// The site's devices; fixed IDs so the demo looks the same on every start.
const std::string kGate = "3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a01";
const std::string kDock1 = "3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a02";
const std::string kDock2 = "3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a03";
// The three docks appear together, in one rule that records for 15 seconds and one, switched off,
// that shows an overlay.
const std::string kDock3 = "3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a04";
// Serves as source and as target: its motion moves its own PTZ to the "entrance" preset, and a
// door forced open puts it on the alarm layout.
const std::string kLobby = "3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a05";
const std::string kServerRoom = "3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a06";
const std::string kFenceNorth = "3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a07";
const std::string kFenceSouth = "3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a08";
// Raises motion that calls the pager URL, and is the one camera carrying the "Closing" soft
// trigger.
const std::string kWarehouse = "3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a09";
// An event source through input ports "1", "2" and "3", and an action target through its output
// ports. Ports are text, so they are written in quotes.
const std::string kIoModule = "3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a0a";

std::vector<DemoRule> makeRules() {
    // The variety is deliberate test material in effect, and tidying it would lose cases: IDs come
    // bare, in braces and in capitals, four rules have an empty comment and five are switched off.
    // To read a row, take "Gate barrier input": input "1" of the I/O module is the event, and the
    // gate camera, not the module, records for 30 seconds. IDs must stay unique whatever their
    // spelling, since they are compared in canonical form elsewhere in the simulator's rule
    // building.
    return {
        {"6f1c2a8e-3b4d-4e5f-9a01-000000000001", "Bookmark motion on all cameras", true,
         {.kind = E::Motion}, {.kind = A::Bookmark, .seconds = 5}},
        {"6f1c2a8e-3b4d-4e5f-9a01-000000000002", "Mail the operators when a server fails", true,
         {.kind = E::ServerFailure}, {.kind = A::Mail, .text = "operators@example.com"}},
        {"6f1c2a8e-3b4d-4e5f-9a01-000000000003", "Door opened: notify the administrators", true,
         {.kind = E::Generic, .caption = "door", .source = "entrance"}, {.kind = A::Notify}},
        {"6f1c2a8e-3b4d-4e5f-9a01-000000000004", "Night: record on motion", false,
         {.kind = E::Motion}, {.kind = A::Record, .seconds = 30}},
        {"{6f1c2a8e-3b4d-4e5f-9a01-000000000005}", "Gate: record on motion", true,
         {.kind = E::Motion, .cameras = {kGate}}, {.kind = A::Record, .seconds = 20}},
        {"6F1C2A8E-3B4D-4E5F-9A01-000000000006", "Fence north: bookmark intrusions", true,
         {.kind = E::Motion, .cameras = {kFenceNorth}}, {.kind = A::Bookmark, .seconds = 10}},
        {"{6F1C2A8E-3B4D-4E5F-9A01-000000000007}", "Fence south: bookmark intrusions", true,
         {.kind = E::Motion, .cameras = {kFenceSouth}}, {.kind = A::Bookmark, .seconds = 10}},
        {"6f1c2a8e-3b4d-4e5f-9a01-000000000008", "", true,
         {.kind = E::Motion, .cameras = {kDock1, kDock2, kDock3}}, {.kind = A::Record, .seconds = 15}},
        {"6f1c2a8e-3b4d-4e5f-9a01-000000000009", "Loading docks: overlay on motion", false,
         {.kind = E::Motion, .cameras = {kDock1, kDock2, kDock3}}, {.kind = A::Overlay, .text = "Dock activity", .seconds = 10}},
        {"6f1c2a8e-3b4d-4e5f-9a01-00000000000a", "Server room: show on alarm layout", true,
         {.kind = E::Motion, .cameras = {kServerRoom}}, {.kind = A::AlarmLayout}},
        {"6f1c2a8e-3b4d-4e5f-9a01-00000000000B", "Lobby PTZ to the entrance preset", true,
         {.kind = E::Motion, .cameras = {kLobby}}, {.kind = A::Ptz, .cameras = {kLobby}, .text = "entrance"}},
        {"6f1c2a8e-3b4d-4e5f-9a01-00000000000c", "Gate barrier input: record the gate", true,
         {.kind = E::Input, .cameras = {kIoModule}, .port = "1"}, {.kind = A::Record, .cameras = {kGate}, .seconds = 30}},
        {"6f1c2a8e-3b4d-4e5f-9a01-00000000000d", "Fence alarm input: siren", true,
         {.kind = E::Input, .cameras = {kIoModule}, .port = "2"}, {.kind = A::Output, .cameras = {kIoModule}, .text = "1", .seconds = 10}},
        {"6f1c2a8e-3b4d-4e5f-9a01-00000000000e", "", true,
         {.kind = E::Input}, {.kind = A::Notify}},
        {"6f1c2a8e-3b4d-4e5f-9a01-00000000000f", "Panic button in reception", true,
         {.kind = E::Input, .cameras = {kIoModule}, .port = "3"}, {.kind = A::Panic, .seconds = 300}},
        {"6f1c2a8e-3b4d-4e5f-9a01-000000000010", "Camera offline: mail the integrator", true,
         {.kind = E::Disconnect}, {.kind = A::Mail, .text = "service@integrator.example.com"}},
        {"6f1c2a8e-3b4d-4e5f-9a01-000000000011", "Camera offline: notify the operators", true,
         {.kind = E::Disconnect}, {.kind = A::Notify}},
        {"6f1c2a8e-3b4d-4e5f-9a01-000000000012", "Storage failure: mail IT", true,
         {.kind = E::StorageIssue}, {.kind = A::Mail, .text = "it@example.com"}},
        {"{6f1c2a8e-3b4d-4e5f-9a01-000000000013}", "", true,
         {.kind = E::StorageIssue}, {.kind = A::Push, .text = "Storage failure"}},
        {"6f1c2a8e-3b4d-4e5f-9a01-000000000014", "Network issues go to the log", true,
         {.kind = E::NetworkIssue}, {.kind = A::Log}},
        {"6f1c2a8e-3b4d-4e5f-9a01-000000000015", "Camera IP conflict", true,
         {.kind = E::IpConflict}, {.kind = A::Notify}},
        {"6f1c2a8e-3b4d-4e5f-9a01-000000000016", "Server conflict: mail IT", false,
         {.kind = E::ServerConflict}, {.kind = A::Mail, .text = "it@example.com"}},
        {"6f1c2a8e-3b4d-4e5f-9a01-000000000017", "Server started", true,
         {.kind = E::ServerStarted}, {.kind = A::Log}},
        {"6f1c2a8e-3b4d-4e5f-9a01-000000000018", "License problem: mail the owner", true,
         {.kind = E::LicenseIssue}, {.kind = A::Mail, .text = "owner@example.com"}},
        {"6F1C2A8E-3B4D-4E5F-9A01-000000000019", "Access control: door forced open", true,
         {.kind = E::Generic, .caption = "forced", .source = "AccessControl"}, {.kind = A::AlarmLayout, .cameras = {kLobby}}},
        {"6f1c2a8e-3b4d-4e5f-9a01-00000000001a", "Access control: badge refused", true,
         {.kind = E::Generic, .caption = "refused", .source = "AccessControl"}, {.kind = A::Notify}},
        {"6f1c2a8e-3b4d-4e5f-9a01-00000000001b", "Blacklisted plate at the gate", true,
         {.kind = E::Generic, .caption = "blacklist", .source = "LPR-Gate"}, {.kind = A::Record, .cameras = {kGate}, .seconds = 60}},
        {"6f1c2a8e-3b4d-4e5f-9a01-00000000001c", "Fire panel alarm: panic recording", true,
         {.kind = E::Generic, .caption = "FIRE", .source = "FirePanel"}, {.kind = A::Panic, .seconds = 900}},
        {"6f1c2a8e-3b4d-4e5f-9a01-00000000001d", "", false,
         {.kind = E::Generic, .caption = "temperature", .description = "high", .source = "HVAC"},
         {.kind = A::Mail, .text = "facilities@example.com"}},
        {"6f1c2a8e-3b4d-4e5f-9a01-00000000001e", "Open the gate", true,
         {.kind = E::SoftTrigger, .cameras = {kGate}, .caption = "Open gate", .icon = "_door_opened",
          .triggerId = "a51e0c3b-2d4f-4a6b-9c8d-7e6f5a4b3c01"},
         {.kind = A::Output, .cameras = {kIoModule}, .text = "1", .seconds = 5}},
        {"6f1c2a8e-3b4d-4e5f-9a01-00000000001f", "Yard lights on for ten minutes", true,
         {.kind = E::SoftTrigger, .caption = "Yard lights", .icon = "_light_on",
          .triggerId = "a51e0c3b-2d4f-4a6b-9c8d-7e6f5a4b3c02"},
         {.kind = A::Output, .cameras = {kIoModule}, .text = "2", .seconds = 600}},
        {"{6F1C2A8E-3B4D-4E5F-9A01-000000000020}", "Lockdown", true,
         {.kind = E::SoftTrigger, .caption = "Lockdown", .icon = "_lock_locked",
          .triggerId = "a51e0c3b-2d4f-4a6b-9c8d-7e6f5a4b3c03"},
         {.kind = A::Panic, .seconds = 600}},
        {"6f1c2a8e-3b4d-4e5f-9a01-000000000021", "Mark an incident", true,
         {.kind = E::SoftTrigger, .caption = "Mark incident", .icon = "_bookmark",
          .triggerId = "a51e0c3b-2d4f-4a6b-9c8d-7e6f5a4b3c04"},
         {.kind = A::Bookmark, .seconds = 30}},
        {"6f1c2a8e-3b4d-4e5f-9a01-000000000022", "Announce closing time", false,
         {.kind = E::SoftTrigger, .cameras = {kWarehouse}, .caption = "Closing", .icon = "_speaker",
          .triggerId = "a51e0c3b-2d4f-4a6b-9c8d-7e6f5a4b3c05"},
         {.kind = A::Sound, .text = "closing_time.mp3"}},
        {"6f1c2a8e-3b4d-4e5f-9a01-000000000023", "Warehouse motion: page the guard", true,
         {.kind = E::Motion, .cameras = {kWarehouse}}, {.kind = A::Http, .text = "http://10.20.0.40/pager/api/alert"}},
        {"6f1c2a8e-3b4d-4e5f-9a01-000000000024", "Gate motion: push to the mobile app", true,
         {.kind = E::Motion, .cameras = {kGate}}, {.kind = A::Push, .text = "Motion at the gate"}},
    };
}

}  // namespace

// The reference stays valid until the program ends, and the list is const, so callers share one
// copy and have to copy a rule before changing it.
const std::vector<DemoRule>& demoSiteRules() {
    // Built on the first call, and the language guarantees that this happens once even when
    // threads call together. That call must come after the ID strings above are constructed, which
    // holds for calls made once main is running.
    static const std::vector<DemoRule> rules = makeRules();
    return rules;
}

}  // namespace vyrn::vms_sim
