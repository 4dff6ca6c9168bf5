// The VMS's cameras with their stored credentials, one camera's thumbnail, and the VMS's servers:
// read afresh on every call, nothing kept.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nx/json_codec.hpp"
#include "nx/vms_client.hpp"

namespace vyrn::nx {

// The user name and password the VMS stores for a camera.
struct CameraCredentials {
    std::string Password;
    std::string User;

    static constexpr std::string_view kJsonName = "CameraCredentials";
    template <class V, class Self>
    static void jsonFields(V& v, Self& r) {
        v.field("password", r.Password, Omit::Never);
        v.field("user", r.User, Omit::Never);
    }
};

// One camera as the camera passwords page shows it.
struct camerasJson {
    CameraCredentials Credentials;
    std::string Mac;
    std::string Model;
    std::string Name;
    std::string Vendor;
    std::string Id;
    std::string Status;  // for example "Online", "Unauthorized", "Offline"

    static constexpr std::string_view kJsonName = "camerasJson";
    template <class V, class Self>
    static void jsonFields(V& v, Self& r) {
        v.field("credentials", r.Credentials, Omit::Never);
        v.field("mac", r.Mac, Omit::Never);
        v.field("model", r.Model, Omit::Never);
        v.field("name", r.Name, Omit::Never);
        v.field("vendor", r.Vendor, Omit::WhenEmpty);
        v.field("id", r.Id, Omit::Never);
        v.field("status", r.Status, Omit::Never);
    }
};

// A server's operating system.
struct ServerOsInfo {
    std::string Platform;
    std::string Variant;
    std::string VariantVersion;

    static constexpr std::string_view kJsonName = "ServerOsInfo";
    template <class V, class Self>
    static void jsonFields(V& v, Self& r) {
        v.field("platform", r.Platform, Omit::Never);
        v.field("variant", r.Variant, Omit::Never);
        v.field("variantVersion", r.VariantVersion, Omit::Never);
    }
};

// One server of the VMS system. Its endpoints are at the top of a v2 item; a v4 item keeps them
// under "network" (ServerNetworkOf), from where refreshServers moves them here.
struct ServersJson {
    std::vector<std::string> Endpoints;
    std::string Name;
    ServerOsInfo OsInfo;
    std::string Status;  // for example "Online", "Offline"
    std::string Id;      // braces as the VMS writes them

    static constexpr std::string_view kJsonName = "ServersJson";
    template <class V, class Self>
    static void jsonFields(V& v, Self& r) {
        v.field("endpoints", r.Endpoints, Omit::Never);
        v.field("name", r.Name, Omit::Never);
        v.field("osInfo", r.OsInfo, Omit::Never);
        v.field("status", r.Status, Omit::WhenEmpty);
        v.field("id", r.Id, Omit::Never);
    }
};

// The "network" of a v4 server item, as far as the program reads it.
struct ServerNetwork {
    std::vector<std::string> Endpoints;

    static constexpr std::string_view kJsonName = "ServerNetwork";
    template <class V, class Self>
    static void jsonFields(V& v, Self& r) {
        v.field("endpoints", r.Endpoints, Omit::Never);
    }
};

// A v4 server item read for its endpoints alone.
struct ServerNetworkOf {
    ServerNetwork Network;

    static constexpr std::string_view kJsonName = "ServerNetworkOf";
    template <class V, class Self>
    static void jsonFields(V& v, Self& r) {
        v.field("network", r.Network, Omit::Never);
    }
};

// Stable sorts: cameras by vendor, then name; servers by OS variant, then variant version; each
// key compared in lower case. Equal entries keep the VMS's order.
void sortCameras(std::vector<camerasJson>& cameras);
void sortServers(std::vector<ServersJson>& servers);

// Every camera with its credentials, sorted; empty when the VMS does not answer or answers
// something that is not a camera list.
std::vector<camerasJson> getCameraPasswordsJson(VmsClient& vms);

// A camera ID the VMS can be asked about: a UUID (8-4-4-4-12 hex digits), with or without one
// pair of braces around it.
bool isCameraId(std::string_view id);

// The camera's current picture, 320 pixels wide, as the VMS sends it (JPEG). None when the ID is
// not a camera ID (then the VMS is not asked) or the VMS gives no image. The v4 path takes the
// plain UUID, so braces are taken off there; v2 gets the ID as given.
std::optional<std::string> getThumnail(VmsClient& vms, std::string_view id);

// Every server of the VMS system with its endpoints (v2: "endpoints", v4: "network.endpoints"),
// sorted; empty on any failure.
std::vector<ServersJson> refreshServers(VmsClient& vms);

}  // namespace vyrn::nx
