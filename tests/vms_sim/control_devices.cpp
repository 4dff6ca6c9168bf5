/*
 * Converts cameras and servers between their structs and JSON, using one table of text fields per
 * type that both directions share. Reading goes from listFromJson, which accepts one object or an
 * array, to fromJson, which looks each key up in the table and hands the rest to a callback. The
 * first error travels straight up as the result, so a caller gets either the whole list or one
 * message.
 */
#include "vms_sim/control_devices.hpp"

#include <string_view>

#include "vms_sim/ids.hpp"

namespace vyrn::vms_sim {

namespace {

using Json = nlohmann::ordered_json;

// A text field of the JSON and the member it is read into.
template <class Entry>
struct TextField {
    std::string_view name;
    std::string Entry::*member;
};

// The rows also set the order of the keys in the output, since ordered_json keeps insertion order.
const TextField<SimDevice> kDeviceFields[] = {
    {"id", &SimDevice::id},
    {"name", &SimDevice::name},
    {"vendor", &SimDevice::vendor},
    {"model", &SimDevice::model},
    {"mac", &SimDevice::mac},
    {"user", &SimDevice::user},
    {"password", &SimDevice::password},
    {"status", &SimDevice::status},
    {"serverId", &SimDevice::serverId},
};

// "endpoints" has no row because it is a list and TextField can only point at a std::string;
// serverControlJson and serverEndpoints handle it.
const TextField<SimServer> kServerFields[] = {
    {"id", &SimServer::id},           {"name", &SimServer::name},
    {"status", &SimServer::status},   {"platform", &SimServer::platform},
    {"variant", &SimServer::variant}, {"variantVersion", &SimServer::variantVersion},
};

template <class Entry, std::size_t N>
Json toJson(const Entry& entry, const TextField<Entry> (&fields)[N]) {
    Json out = Json::object();
    for (const auto& field : fields) out[std::string(field.name)] = entry.*(field.member);
    return out;
}

// Reads the text fields; `extra` takes the others and answers whether it knows the name. `what`
// names the object in errors.
template <class Entry, std::size_t N, class Extra>
platform::Result<Entry> fromJson(const Json& object, const TextField<Entry> (&fields)[N], std::string_view what,
                                 Extra extra) {
    // Has to come before the loop: items() on an array would present the indexes as field names.
    if (!object.is_object()) return platform::Error("each " + std::string(what) + " must be a JSON object");
    Entry entry{};
    for (const auto& [key, value] : object.items()) {
        const TextField<Entry>* field = nullptr;
        for (const auto& candidate : fields) {
            if (candidate.name == key) field = &candidate;
        }
        if (field) {
            if (!value.is_string()) return platform::Error(std::string(what) + " field \"" + key + "\" must be text");
            entry.*(field->member) = value.template get<std::string>();
            continue;
        }
        // An error means the name is known but its value is bad, false means nobody knows the
        // name, true means the value has been stored.
        auto known = extra(entry, key, value);
        if (!known) return known.error();
        if (!*known) return platform::Error("unknown " + std::string(what) + " field \"" + key + "\"");
    }
    // Tested after the loop because "id" may stand anywhere in the object. Only the test uses the
    // canonical form; entry.id keeps the spelling it came with.
    if (!isUuid(canonicalId(entry.id))) {
        return platform::Error(std::string(what) + " \"id\" must be a UUID, with or without braces: \"" + entry.id +
                               "\"");
    }
    return entry;
}

// Entry appears only in the return type, so callers must name it. An empty array gives an empty
// list, not an error.
template <class Entry, class Read>
platform::Result<std::vector<Entry>> listFromJson(const Json& body, Read read) {
    std::vector<Entry> out;
    if (!body.is_array()) {
        auto one = read(body);
        if (!one) return one.error();
        out.push_back(std::move(*one));
        return out;
    }
    for (const auto& item : body) {
        auto one = read(item);
        if (!one) return one.error();
        out.push_back(std::move(*one));
    }
    return out;
}

platform::Result<bool> noOtherFields(SimDevice&, const std::string&, const Json&) { return false; }

platform::Result<bool> serverEndpoints(SimServer& server, const std::string& key, const Json& value) {
    if (key != "endpoints") return false;
    // Starting from is_array() refuses an object whose values are all text, while an empty array
    // passes. The check precedes get(), which throws on a wrong type.
    bool allText = value.is_array();
    for (const auto& item : value) allText = allText && item.is_string();
    if (!allText) return platform::Error("server field \"endpoints\" must be a list of text");
    server.endpoints = value.get<std::vector<std::string>>();
    return true;
}

}  // namespace

Json deviceControlJson(const SimDevice& device) { return toJson(device, kDeviceFields); }

Json serverControlJson(const SimServer& server) {
    Json out = toJson(server, kServerFields);
    out["endpoints"] = server.endpoints;
    return out;
}

platform::Result<std::vector<SimDevice>> devicesFromControlJson(const Json& body) {
    return listFromJson<SimDevice>(body,
                                   [](const Json& j) { return fromJson(j, kDeviceFields, "camera", noOtherFields); });
}

platform::Result<std::vector<SimServer>> serversFromControlJson(const Json& body) {
    return listFromJson<SimServer>(body,
                                   [](const Json& j) { return fromJson(j, kServerFields, "server", serverEndpoints); });
}

}  // namespace vyrn::vms_sim
