#include "nx/json_codec.hpp"

#include <charconv>
#include <cmath>
#include <concepts>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>

#include "nx/callback_body.hpp"
#include "nx/devices.hpp"
#include "nx/generic_events.hpp"
#include "nx/local_server.hpp"
#include "nx/rule_formats.hpp"
#include "nx/session.hpp"
#include "platform/json_text.hpp"
#include "platform/text.hpp"
#include "platform/utf8.hpp"

namespace vyrn::nx {

using platform::Error;
using platform::Result;
using platform::Status;

namespace {

// ---- Writing ---------------------------------------------------------------------------------

// A float64 the way Go's encoder writes it: shortest form, exponent notation below 1e-6 and from
// 1e21 on, with a one-digit negative exponent written as e-7 rather than e-07.
std::string goFloat(double f) {
    const double magnitude = std::fabs(f);
    const bool exponent = magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21);
    char buffer[64];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, f,
                             exponent ? std::chars_format::scientific : std::chars_format::fixed)
                   .ptr;
    std::string out(buffer, end);
    const auto n = out.size();
    if (exponent && n >= 4 && out[n - 4] == 'e' && out[n - 3] == '-' && out[n - 2] == '0') out.erase(n - 2, 1);
    return out;
}

// An arbitrary JSON value as Go writes a decoded interface value: numbers are float64, object
// keys sorted (the map below is already in byte order).
void appendAnyValue(std::string& out, const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
        case nlohmann::json::value_t::number_integer:
            out += goFloat(static_cast<double>(value.get<std::int64_t>()));
            break;
        case nlohmann::json::value_t::number_unsigned:
            out += goFloat(static_cast<double>(value.get<std::uint64_t>()));
            break;
        case nlohmann::json::value_t::number_float: out += goFloat(value.get<double>()); break;
        case nlohmann::json::value_t::string: out += platform::jsonQuote(value.get_ref<const std::string&>()); break;
        case nlohmann::json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& item : value) {
                if (!first) out += ',';
                first = false;
                appendAnyValue(out, item);
            }
            out += ']';
            break;
        }
        case nlohmann::json::value_t::object: {
            out += '{';
            bool first = true;
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (!first) out += ',';
                first = false;
                out += platform::jsonQuote(it.key());
                out += ':';
                appendAnyValue(out, it.value());
            }
            out += '}';
            break;
        }
        default: out += "null";
    }
}

class ObjectWriter {
public:
    void field(std::string_view key, const std::string& value, Omit omit) {
        if (omit == Omit::WhenEmpty && value.empty()) return;
        member(key) += platform::jsonQuote(value);
    }
    void field(std::string_view key, bool value, Omit omit) {
        if (omit == Omit::WhenEmpty && !value) return;
        member(key) += value ? "true" : "false";
    }
    void field(std::string_view key, std::int64_t value, Omit omit) {
        if (omit == Omit::WhenEmpty && value == 0) return;
        member(key) += std::to_string(value);
    }
    void field(std::string_view key, const std::vector<std::string>& values, Omit omit) {
        if (omit == Omit::WhenEmpty && values.empty()) return;
        // Go writes a nil list as null; only an empty list that is always written can reach here.
        std::string& out = member(key);
        out += '[';
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) out += ',';
            out += platform::jsonQuote(values[i]);
        }
        out += ']';
    }
    void field(std::string_view key, const std::vector<nlohmann::json>& values, Omit omit) {
        if (omit == Omit::WhenEmpty && values.empty()) return;
        std::string& out = member(key);
        out += '[';
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) out += ',';
            appendAnyValue(out, values[i]);
        }
        out += ']';
    }
    template <JsonRecord T>
    void field(std::string_view key, const T& record, Omit) {
        member(key) += encodeJson(record);
    }
    // An optional value is left out only when absent; when present it is written as it is.
    template <class T>
    void field(std::string_view key, const std::optional<T>& value, Omit omit) {
        if (!value) {
            if (omit == Omit::Never) member(key) += "null";
            return;
        }
        field(key, *value, Omit::Never);
    }

    std::string finish() {
        if (out_.empty()) return "{}";
        out_ += '}';
        return std::move(out_);
    }

private:
    std::string& member(std::string_view key) {
        out_ += out_.empty() ? '{' : ',';
        out_ += '"';
        out_ += key;
        out_ += "\":";
        return out_;
    }

    std::string out_;
};

template <class T>
concept WritesSomeFields = requires(const T& record, std::string_view key) {
    { T::writesField(record, key) } -> std::same_as<bool>;
};

// Hands on to the writer only the fields the record says it writes.
template <WritesSomeFields T>
class FieldFilter {
public:
    FieldFilter(ObjectWriter& writer, const T& record) : writer_(writer), record_(record) {}

    template <class F>
    void field(std::string_view key, const F& value, Omit omit) {
        if (T::writesField(record_, key)) writer_.field(key, value, omit);
    }

private:
    ObjectWriter& writer_;
    const T& record_;
};

template <JsonRecord T>
std::string encodeRecord(const T& record) {
    ObjectWriter writer;
    if constexpr (WritesSomeFields<T>) {
        FieldFilter<T> filter(writer, record);
        T::jsonFields(filter, record);
    } else {
        T::jsonFields(writer, record);
    }
    return writer.finish();
}

// ---- Reading ---------------------------------------------------------------------------------

// How a JSON value is named in a type error, after Go: "string", "number 3.7", "object"...
template <class J>
std::string describeValue(const J& value) {
    switch (value.type()) {
        case J::value_t::null: return "null";
        case J::value_t::boolean: return "bool";
        case J::value_t::number_integer:
        case J::value_t::number_unsigned:
        case J::value_t::number_float: return "number " + value.dump();
        case J::value_t::string: return "string";
        case J::value_t::array: return "array";
        case J::value_t::object: return "object";
        default: return "value";
    }
}

// Where a value sits, as "Record.field.field": a chain on the stack, spelled out only for an
// error, so decoding a long list builds no path texts.
struct FieldPath {
    const FieldPath* parent = nullptr;
    std::string_view name;

    std::string text() const { return parent ? parent->text() + "." + std::string(name) : std::string(name); }
};

template <class J>
Error typeError(const J& value, const FieldPath& path, std::string_view type) {
    return Error("cannot unmarshal " + describeValue(value) + " into field " + path.text() + " of type " +
                 std::string(type));
}

template <class J, JsonRecord T>
Status decodeRecord(const J& value, T& out, const FieldPath& path);

template <class J>
Status decodeValue(const J& value, std::string& out, const FieldPath& path) {
    if (value.is_null()) return {};
    if (!value.is_string()) return typeError(value, path, "string");
    out = value.template get<std::string>();
    return {};
}

template <class J>
Status decodeValue(const J& value, bool& out, const FieldPath& path) {
    if (value.is_null()) return {};
    if (!value.is_boolean()) return typeError(value, path, "bool");
    out = value.template get<bool>();
    return {};
}

template <class J>
Status decodeValue(const J& value, std::int64_t& out, const FieldPath& path) {
    if (value.is_null()) return {};
    if (value.is_number_unsigned()) {
        auto n = value.template get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return typeError(value, path, "integer");
        }
        out = static_cast<std::int64_t>(n);
        return {};
    }
    if (!value.is_number_integer()) return typeError(value, path, "integer");
    out = value.template get<std::int64_t>();
    return {};
}

template <class J>
Status decodeValue(const J& value, std::vector<std::string>& out, const FieldPath& path) {
    if (value.is_null()) {
        out.clear();
        return {};
    }
    if (!value.is_array()) return typeError(value, path, "list of strings");
    std::vector<std::string> items;
    items.reserve(value.size());
    for (const auto& item : value) {
        std::string text;
        if (auto err = decodeValue(item, text, path); !err.ok()) return err;
        items.push_back(std::move(text));
    }
    out = std::move(items);
    return {};
}

template <class J>
Status decodeValue(const J& value, std::vector<nlohmann::json>& out, const FieldPath& path) {
    if (value.is_null()) {
        out.clear();
        return {};
    }
    if (!value.is_array()) return typeError(value, path, "list");
    std::vector<nlohmann::json> items;
    items.reserve(value.size());
    for (const auto& item : value) items.emplace_back(item);
    out = std::move(items);
    return {};
}

template <class J, JsonRecord T>
Status decodeValue(const J& value, T& out, const FieldPath& path) {
    return decodeRecord(value, out, path);
}

// null makes an optional absent; any other value is decoded into it.
template <class J, class T>
Status decodeValue(const J& value, std::optional<T>& out, const FieldPath& path) {
    if (value.is_null()) {
        out.reset();
        return {};
    }
    if (!out) out.emplace();
    return decodeValue(value, *out, path);
}

// Collects the fields of one record as named slots that decode a JSON value into the field.
template <class J>
class SlotCollector {
public:
    struct Slot {
        std::string_view name;
        void* target;
        Status (*decode)(const J& value, void* target, const FieldPath& path);
    };

    explicit SlotCollector(const FieldPath& path) : path_(path) {}

    template <class F>
    void field(std::string_view name, F& target, Omit) {
        slots_.push_back({name, &target, [](const J& value, void* field, const FieldPath& path) {
                              return decodeValue(value, *static_cast<F*>(field), path);
                          }});
    }

    // Go prefers the field whose name matches exactly and otherwise takes one that matches
    // without regard to letter case.
    const Slot* find(const std::string& key) const {
        for (const auto& slot : slots_) {
            if (slot.name == key) return &slot;
        }
        for (const auto& slot : slots_) {
            if (platform::equalsIgnoreCase(slot.name, key)) return &slot;
        }
        return nullptr;
    }

    Status decode(const Slot& slot, const J& value) const {
        return slot.decode(value, slot.target, FieldPath{&path_, slot.name});
    }

private:
    const FieldPath& path_;
    std::vector<Slot> slots_;
};

// Decodes an object into an existing record, member by member in the order of the text, so a
// later member wins over an earlier one for the same field.
template <class J, JsonRecord T>
Status decodeRecord(const J& value, T& out, const FieldPath& path) {
    if (value.is_null()) return {};
    if (!value.is_object()) return typeError(value, path, T::kJsonName);
    SlotCollector<J> slots(path);
    T::jsonFields(slots, out);
    for (auto it = value.begin(); it != value.end(); ++it) {
        const auto* slot = slots.find(it.key());
        if (slot == nullptr) continue;
        if (auto err = slots.decode(*slot, it.value()); !err.ok()) return err;
    }
    return {};
}

template <JsonRecord T, class J>
Result<T> decodeOne(const J& value) {
    T record;
    if (value.is_null()) return record;
    if (!value.is_object()) {
        return Error("cannot unmarshal " + describeValue(value) + " into value of type " + std::string(T::kJsonName));
    }
    if (auto err = decodeRecord(value, record, FieldPath{nullptr, T::kJsonName}); !err.ok()) return err.error();
    return record;
}

template <JsonRecord T, class J>
Result<std::vector<T>> decodeList(const J& value) {
    std::vector<T> records;
    if (value.is_null()) return records;
    if (!value.is_array()) {
        return Error("cannot unmarshal " + describeValue(value) + " into value of type list of " +
                     std::string(T::kJsonName));
    }
    records.reserve(value.size());
    for (const auto& item : value) {
        auto record = decodeOne<T>(item);
        if (!record) return record.error();
        records.push_back(std::move(*record));
    }
    return records;
}

// Go refuses text whose arrays and objects nest deeper than this. Copying and writing arbitrary
// values recurses once per level, so deeper text (a few tens of kilobytes of "[") would also
// exhaust a thread's stack.
constexpr std::size_t kMaxNestingDepth = 10000;

// The bracket that opens one level too many, or 0; brackets inside strings do not count.
char bracketTooDeep(std::string_view text) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNestingDepth) return c;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return 0;
}

// The text parsed with its members kept in their written order. Besides syntax errors the parser
// throws out_of_range for a number beyond a double's range (1e400): an error value like the rest.
Result<nlohmann::ordered_json> parseText(std::string_view text) {
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return Error("unexpected end of JSON input");
    if (char bracket = bracketTooDeep(text)) {
        return Error(std::string("invalid character '") + bracket + "' exceeded max depth");
    }
    try {
        return nlohmann::ordered_json::parse(platform::replaceInvalidUtf8(text));
    } catch (const nlohmann::json::exception& ex) {
        std::string what = ex.what();
        auto close = what.find("] ");
        return Error(close == std::string::npos ? what : what.substr(close + 2));
    }
}

}  // namespace

template <JsonRecord T>
std::string encodeJson(const T& record) {
    return encodeRecord(record);
}

template <JsonRecord T>
Result<T> decodeJson(const nlohmann::json& value) {
    return decodeOne<T>(value);
}

template <JsonRecord T>
Result<T> decodeJsonText(std::string_view text) {
    auto parsed = parseText(text);
    if (!parsed) return parsed.error();
    return decodeOne<T>(*parsed);
}

template <JsonRecord T>
Result<std::vector<T>> decodeJsonList(const nlohmann::json& value) {
    return decodeList<T>(value);
}

template <JsonRecord T>
Result<std::vector<T>> decodeJsonListText(std::string_view text) {
    auto parsed = parseText(text);
    if (!parsed) return parsed.error();
    return decodeList<T>(*parsed);
}

// Every record the program writes or reads as JSON.
#define VYRN_NX_JSON_RECORD(T)                                                \
    template std::string encodeJson<T>(const T&);                             \
    template Result<T> decodeJson<T>(const nlohmann::json&);                  \
    template Result<T> decodeJsonText<T>(std::string_view);                   \
    template Result<std::vector<T>> decodeJsonList<T>(const nlohmann::json&); \
    template Result<std::vector<T>> decodeJsonListText<T>(std::string_view);

VYRN_NX_JSON_RECORD(EventRulesJson)
VYRN_NX_JSON_RECORD(ActionParamsJson)
VYRN_NX_JSON_RECORD(EventConditionMetadata)
VYRN_NX_JSON_RECORD(EventConditionJson)
VYRN_NX_JSON_RECORD(EventRulesSimpleJson)
VYRN_NX_JSON_RECORD(ModernTextCheck)
VYRN_NX_JSON_RECORD(ModernDevices)
VYRN_NX_JSON_RECORD(ModernUsers)
VYRN_NX_JSON_RECORD(ModernAuth)
VYRN_NX_JSON_RECORD(ModernEventData)
VYRN_NX_JSON_RECORD(ModernActionData)
VYRN_NX_JSON_RECORD(ModernEventRule)
VYRN_NX_JSON_RECORD(ModernEventRuleSimpleJson)
VYRN_NX_JSON_RECORD(Session)
VYRN_NX_JSON_RECORD(UserRole)
VYRN_NX_JSON_RECORD(LoginAnswer)
VYRN_NX_JSON_RECORD(local)
VYRN_NX_JSON_RECORD(nxGenericEventMetadata)
VYRN_NX_JSON_RECORD(callbackJson)
VYRN_NX_JSON_RECORD(CameraCredentials)
VYRN_NX_JSON_RECORD(camerasJson)
VYRN_NX_JSON_RECORD(ServerOsInfo)
VYRN_NX_JSON_RECORD(ServersJson)
VYRN_NX_JSON_RECORD(ServerNetwork)
VYRN_NX_JSON_RECORD(ServerNetworkOf)

#undef VYRN_NX_JSON_RECORD

}  // namespace vyrn::nx
