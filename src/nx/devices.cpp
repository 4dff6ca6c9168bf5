#include "nx/devices.hpp"

#include <algorithm>
#include <tuple>

#include "platform/percent_encoding.hpp"
#include "platform/utf8.hpp"

namespace vyrn::nx {

namespace {

constexpr std::string_view kCameraQuery =
    "?_pretty=true&_with=name,mac,vendor,model,credentials.user,credentials.password,id,status"
    "&_orderBy=vendor&_orderBy=name";
constexpr std::string_view kImageQuery =
    "/image?ignoreExternalArchive=true&rotation=-1&roundMethod=after&aspectRatio=source&tolerant=true"
    "&streamSelectionMode=forcedSecondary&size=320x-1";
constexpr std::string_view kServerQuery =
    "?_format=JSON&_with=name,id,endpoints,osInfo,status&_orderBy=osInfo.variantVersion";
constexpr std::string_view kServerQueryV4 =
    "?_format=JSON&_with=name,id,network,osInfo,status&_orderBy=osInfo.variantVersion";

bool isV4Path(std::string_view endpoint) { return endpoint.starts_with("rest/v4/"); }

// Sorts stably by two keys compared in lower case; the keys are lowered once per entry.
template <class T, class Keys>
void sortByLowerKeys(std::vector<T>& entries, Keys keys) {
    struct Keyed {
        std::string first;
        std::string second;
        T* entry;
    };
    // Sorting these small records leaves the entries in place, so the pointers stay valid until
    // the moves below.
    std::vector<Keyed> keyed;
    keyed.reserve(entries.size());
    for (auto& entry : entries) {
        auto [first, second] = keys(entry);
        keyed.push_back({platform::toLowerUnicode(first), platform::toLowerUnicode(second), &entry});
    }
    // Vendor or variant decides first and the second key breaks ties; stability keeps entries with
    // two equal keys in their incoming order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return std::tie(a.first, a.second) < std::tie(b.first, b.second);
    });
    std::vector<T> sorted;
    sorted.reserve(entries.size());
    // Each entry is pointed to once, so none is moved from twice.
    for (auto& k : keyed) sorted.push_back(std::move(*k.entry));
    entries = std::move(sorted);
}

bool isHexRun(std::string_view text, std::size_t from, std::size_t count) {
    // Guards the iterator arithmetic below, which must not pass the end of the text.
    if (from + count > text.size()) return false;
    return std::all_of(
        text.begin() + static_cast<std::ptrdiff_t>(from), text.begin() + static_cast<std::ptrdiff_t>(from + count),
        [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); });
}

}  // namespace

void sortCameras(std::vector<camerasJson>& cameras) {
    sortByLowerKeys(
        cameras, [](const camerasJson& c) { return std::pair<std::string_view, std::string_view>(c.Vendor, c.Name); });
}

void sortServers(std::vector<ServersJson>& servers) {
    sortByLowerKeys(servers, [](const ServersJson& s) {
        return std::pair<std::string_view, std::string_view>(s.OsInfo.Variant, s.OsInfo.VariantVersion);
    });
}

std::vector<camerasJson> getCameraPasswordsJson(VmsClient& vms) {
    auto body = vms.getNxAPI(vms.getDevicesApiEndpoint() + std::string(kCameraQuery));
    if (!body) return {};
    auto cameras = decodeJsonListText<camerasJson>(*body);
    if (!cameras) return {};
    sortCameras(*cameras);
    return std::move(*cameras);
}

bool isCameraId(std::string_view id) {
    // 38 characters are the 36 of a plain UUID plus two braces; a single brace fails the size test
    // that follows.
    if (id.size() == 38 && id.front() == '{' && id.back() == '}') id = id.substr(1, 36);
    if (id.size() != 36) return false;
    std::size_t at = 0;
    // The groups end at 8, 13, 18, 23 and 36. A hyphen is required after each of the first four;
    // after the last, the position equals the size and none is expected.
    for (std::size_t run : {8, 4, 4, 4, 12}) {
        if (!isHexRun(id, at, run)) return false;
        at += run;
        if (at < id.size()) {
            if (id[at] != '-') return false;
            ++at;
        }
    }
    return at == id.size();
}

std::optional<std::string> getThumnail(VmsClient& vms, std::string_view id) {
    if (!isCameraId(id)) return std::nullopt;
    const std::string endpoint = vms.getDeviceImageEndpoint();
    if (isV4Path(endpoint) && id.front() == '{') id = id.substr(1, id.size() - 2);
    // A camera may have no picture (offline, never recorded): that answer says nothing of the VMS.
    auto body =
        vms.getNxAPI(endpoint + "/" + platform::percentEncode(id) + std::string(kImageQuery), NxStatusScope::Resource);
    if (!body || body->empty()) return std::nullopt;
    return body;
}

std::vector<ServersJson> refreshServers(VmsClient& vms) {
    const std::string endpoint = vms.getServersApiEndpoint();
    const bool v4 = isV4Path(endpoint);
    auto body = vms.getNxAPI(endpoint + std::string(v4 ? kServerQueryV4 : kServerQuery));
    if (!body) return {};
    auto servers = decodeJsonListText<ServersJson>(*body);
    if (!servers) return {};
    if (v4) {
        auto networks = decodeJsonListText<ServerNetworkOf>(*body);
        if (!networks) return {};
        for (std::size_t i = 0; i < servers->size(); ++i) (*servers)[i].Endpoints = (*networks)[i].Network.Endpoints;
    }
    sortServers(*servers);
    return std::move(*servers);
}

}  // namespace vyrn::nx
