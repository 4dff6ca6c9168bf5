// JSON of the generic event record (declared in generic_events.hpp), written and read the way
// Go's encoding/json does for it.
#include <array>
#include <nlohmann/json.hpp>

#include "nx/generic_events.hpp"
#include "platform/http.hpp"
#include "platform/json_text.hpp"
#include "platform/utf8.hpp"

namespace vyrn::nx {

namespace {

// Ties a JSON name to the member that holds its value, so that writing and reading work from one
// table and cannot disagree on a name.
struct Field {
    std::string_view name;
    std::string nxGenericEventMetadata::*member;
};

// The order here is the order of the members in the written JSON.
// nxGenericEventMetadata::jsonFields lists the same names in the same order, so a change to one
// belongs in the other too.
constexpr std::array<Field, 3> kFields = {{
    {"caption", &nxGenericEventMetadata::Caption},
    {"description", &nxGenericEventMetadata::Description},
    {"source", &nxGenericEventMetadata::Source},
}};

// Go takes the field whose name matches exactly, else one that matches without regard to case.
const Field* findField(const std::string& key) {
    for (const auto& field : kFields) {
        if (field.name == key) return &field;
    }
    for (const auto& field : kFields) {
        if (platform::equalsIgnoreCase(field.name, key)) return &field;
    }
    return nullptr;
}

// Names a value for an error text; numbers carry their digits, as in "number 3.7". Null would come
// out as "value", but the decoder deals with null before it asks.
std::string describeValue(const nlohmann::ordered_json& value) {
    switch (value.type()) {
        case nlohmann::ordered_json::value_t::boolean: return "bool";
        case nlohmann::ordered_json::value_t::number_integer:
        case nlohmann::ordered_json::value_t::number_unsigned:
        case nlohmann::ordered_json::value_t::number_float: return "number " + value.dump();
        case nlohmann::ordered_json::value_t::string: return "string";
        case nlohmann::ordered_json::value_t::array: return "array";
        case nlohmann::ordered_json::value_t::object: return "object";
        default: return "value";
    }
}


}  // namespace

std::string encodeJson(const nxGenericEventMetadata& event) {
    std::string out;
    for (const auto& field : kFields) {
        const std::string& value = event.*field.member;
        if (value.empty()) continue;
        // The still empty output marks the first member written, whichever field that is: with
        // only Description "d" and Source "s" set, the result is {"description":"d","source":"s"}.
        out += out.empty() ? '{' : ',';
        out += '"';
        out += field.name;
        out += "\":";
        out += platform::jsonQuote(value);
    }
    return out.empty() ? "{}" : out + '}';
}

platform::Result<nxGenericEventMetadata> decodeGenericEventMetadata(std::string_view text) {
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        return platform::Error("unexpected end of JSON input");
    }
    nlohmann::ordered_json value;
    try {
        // The parser throws on invalid UTF-8, hence the replacement first. The ordered type
        // matters for {"caption":"a","Caption":"b"}: in written order "b" wins, while sorted keys
        // would put "Caption" first and let "a" win.
        value = nlohmann::ordered_json::parse(platform::replaceInvalidUtf8(text));
    } catch (const nlohmann::json::parse_error& ex) {
        std::string what = ex.what();
        // The library's messages start with a tag such as "[json.exception.parse_error.101] ";
        // only the text after it is kept.
        auto close = what.find("] ");
        return platform::Error(close == std::string::npos ? what : what.substr(close + 2));
    }
    nxGenericEventMetadata event;
    if (value.is_null()) return event;
    if (!value.is_object()) {
        return platform::Error("cannot unmarshal " + describeValue(value) + " into value of type nxGenericEventMetadata");
    }
    // Members in the order written, so a later one wins over an earlier one for the same field.
    for (auto it = value.begin(); it != value.end(); ++it) {
        const Field* field = findField(it.key());
        // Unknown names are ignored, and null leaves the field as it stands, even if an earlier
        // member has already filled it.
        if (field == nullptr || it.value().is_null()) continue;
        // One wrong type fails the whole decode: {"source":5} gives "cannot unmarshal number 5
        // into field nxGenericEventMetadata.source of type string".
        if (!it.value().is_string()) {
            return platform::Error("cannot unmarshal " + describeValue(it.value()) +
                                   " into field nxGenericEventMetadata." + std::string(field->name) +
                                   " of type string");
        }
        event.*field->member = it.value().get<std::string>();
    }
    return event;
}

}  // namespace vyrn::nx
