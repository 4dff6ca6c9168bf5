// rest/v{2,4}/devices: the cameras, and each camera's thumbnail.
#include "vms_sim/ids.hpp"
#include "vms_sim/router.hpp"

namespace vyrn::vms_sim {

namespace {

template <bool v4>
ApiReply listDevices(RouteContext& ctx) {
    Json out = Json::array();
    for (const auto& device : ctx.state.devices) out.push_back(deviceJson(device, v4));
    return jsonReply(std::move(out));
}

// The latest picture at the asked size; parameters other than `size` (timestamp, rotation,
// stream, format, ...) do not change it. 204 without a body is the VMS's "no picture". v4 takes
// the ID as a plain UUID (any case, no braces) and refuses another form with 422; v2 takes any.
template <bool v4>
ApiReply deviceImage(RouteContext& ctx) {
    const std::string& id = ctx.params[0];
    if (v4 && !isUuid(id)) {
        return errorReply(ErrorId::invalidParameter, "Invalid parameter 'id': " + id + " (expected a UUID)");
    }
    const SimDevice* device = findDevice(ctx.state.devices, id);
    if (!device) return errorReply(ErrorId::notFound, "Device not found: " + id);
    auto size = requestedImageSize(queryValue(ctx.query, "size"));
    if (!size) return errorReply(ErrorId::invalidParameter, size.error().text());
    if (!hasPicture(*device)) return emptyReply(204);
    auto jpeg = ctx.state.images.jpeg(device->id, *size);
    if (!jpeg) return errorReply(ErrorId::internalServerError, jpeg.error().text());
    return bytesReply(std::move(*jpeg), "image/jpeg");
}

}  // namespace

std::vector<Route> deviceRoutes() {
    return {
        {"GET", "rest/v2/devices", ApiGate::Any, Access::Bearer, true, listDevices<false>},
        {"GET", "rest/v4/devices", ApiGate::ModernOnly, Access::Bearer, true, listDevices<true>},
        {"GET", "rest/v2/devices/{id}/image", ApiGate::Any, Access::Bearer, false, deviceImage<false>},
        {"GET", "rest/v4/devices/{id}/image", ApiGate::ModernOnly, Access::Bearer, false, deviceImage<true>},
    };
}

}  // namespace vyrn::vms_sim
