/*
 * Converts the VMS's rule records to JSON text and back. To write, encodeRecord sends an
 * ObjectWriter through the record's visitFields listing, and the writer appends each member to one
 * string. To read, parseText or the caller supplies a JSON value, decodeRecord sends a
 * SlotCollector through the same listing to learn which key belongs to which field, and then walks
 * the members of the value and decodes each into its slot. Nested records go back through the same
 * functions. Errors travel up as return values, the first one ending the whole decoding.
 */
#include "nx/rule_records.hpp"

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <type_traits>

#include "platform/http.hpp"
#include "platform/json_text.hpp"
#include "platform/utf8.hpp"

namespace vyrn::nx {

using platform::Error;
using platform::Result;
using platform::Status;

namespace {

// Never keeps the key even for an empty value; WhenEmpty drops it. The reader ignores the mark,
// since a missing key simply leaves its field alone.
enum class Omit { Never, WhenEmpty };

// ---- Field listings --------------------------------------------------------------------------
// Each record lists its fields once, in the order they are written; the writer and the reader
// both walk these listings, so names, order and omission rules live in one place.

template <class R, class Plain>
concept RecordRef = std::same_as<std::remove_const_t<R>, Plain>;

// R is const when a record is written and plain when it is read, so one listing serves
// ObjectWriter, which takes values, and SlotCollector, which keeps references to the fields it
// will fill. The order of the lines is the order of the keys in the output.
template <class V, RecordRef<EventRulesJson> R>
void visitFields(V& v, R& r) {
    // The text of this member is JSON itself and is escaped as a string: {"forced":true} goes out
    // as "{\"forced\":true}". The same holds for eventCondition.
    v.field("actionParams", r.ActionParams, Omit::WhenEmpty);
    v.field("actionType", r.ActionType, Omit::WhenEmpty);
    v.field("aggregationPeriod", r.AggregationPeriod, Omit::WhenEmpty);
    v.field("comment", r.Comment, Omit::WhenEmpty);
    v.field("disabled", r.Disabled, Omit::WhenEmpty);
    v.field("eventCondition", r.EventCondition, Omit::WhenEmpty);
    v.field("eventState", r.EventState, Omit::WhenEmpty);
    v.field("eventType", r.EventType, Omit::WhenEmpty);
    v.field("id", r.ID, Omit::Never);
    v.field("schedule", r.Schedule, Omit::WhenEmpty);
    v.field("system", r.System, Omit::WhenEmpty);
    v.field("eventResourceIds", r.EventResourceIds, Omit::WhenEmpty);
    v.field("vyrnEnabled", r.VyrnEnabled, Omit::WhenEmpty);
    // The key differs from the member's name. Key texts are the format the other side reads, so a
    // member may be renamed but its key may not.
    v.field("vyrnActive", r.VyrnActivated, Omit::WhenEmpty);
    v.field("actionResourceIds", r.ActionResourceIds, Omit::WhenEmpty);
}

template <class V, RecordRef<ActionParamsJson> R>
void visitFields(V& v, R& r) {
    v.field("additionalResources", r.AdditionalResources, Omit::WhenEmpty);
    // Lower-case in the output; on reading, allUsers is accepted too, through the second pass of
    // SlotCollector::find.
    v.field("allusers", r.AllUsers, Omit::WhenEmpty);
    v.field("authType", r.AuthType, Omit::WhenEmpty);
    v.field("contentType", r.ContentType, Omit::WhenEmpty);
    v.field("durationMs", r.DurationMs, Omit::WhenEmpty);
    v.field("forced", r.Forced, Omit::WhenEmpty);
    v.field("fps", r.Fps, Omit::WhenEmpty);
    v.field("needConfirmation", r.NeedConfirmation, Omit::WhenEmpty);
    v.field("playToClient", r.PlayToClient, Omit::WhenEmpty);
    v.field("recordAfter", r.RecordAfter, Omit::WhenEmpty);
    v.field("recordBeforeMs", r.RecordBeforeMs, Omit::WhenEmpty);
    v.field("streamQuality", r.StreamQuality, Omit::WhenEmpty);
    v.field("url", r.Url, Omit::WhenEmpty);
    v.field("useSource", r.UseSource, Omit::WhenEmpty);
    v.field("text", r.Text, Omit::WhenEmpty);
    v.field("httpMethod", r.HttpMethod, Omit::WhenEmpty);
}

template <class V, RecordRef<EventConditionMetadata> R>
void visitFields(V& v, R& r) {
    v.field("allusers", r.AllUsers, Omit::WhenEmpty);
    v.field("instigators", r.Instigators, Omit::WhenEmpty);
    v.field("level", r.Level, Omit::WhenEmpty);
}

template <class V, RecordRef<EventConditionJson> R>
void visitFields(V& v, R& r) {
    v.field("caption", r.Caption, Omit::WhenEmpty);
    v.field("description", r.Description, Omit::WhenEmpty);
    v.field("eventTimestampUsec", r.EventTimestampUsec, Omit::WhenEmpty);
    v.field("eventType", r.EventType, Omit::WhenEmpty);
    v.field("inputPortId", r.InputPortId, Omit::WhenEmpty);
    v.field("metadata", r.Metadata, Omit::Never);
    v.field("omitDbLogging", r.OmitDbLogging, Omit::WhenEmpty);
    v.field("progress", r.Progress, Omit::WhenEmpty);
    v.field("reasonCode", r.ReasonCode, Omit::WhenEmpty);
    v.field("resourceName", r.ResourceName, Omit::WhenEmpty);
}

// Carries just a rule's ID and its on/off flag. Disabled is marked Never because switching a rule
// on means sending false, which WhenEmpty would drop: {"disabled":false,"id":"a"}.
template <class V, RecordRef<EventRulesSimpleJson> R>
void visitFields(V& v, R& r) {
    v.field("disabled", r.Disabled, Omit::Never);
    v.field("id", r.ID, Omit::Never);
}

template <class V, RecordRef<ModernTextCheck> R>
void visitFields(V& v, R& r) {
    v.field("checkType", r.CheckType, Omit::WhenEmpty);
    v.field("value", r.Value, Omit::WhenEmpty);
}

template <class V, RecordRef<ModernDevices> R>
void visitFields(V& v, R& r) {
    v.field("acceptAll", r.AcceptAll, Omit::WhenEmpty);
    v.field("ids", r.IDs, Omit::WhenEmpty);
}

template <class V, RecordRef<ModernUsers> R>
void visitFields(V& v, R& r) {
    v.field("acceptAll", r.AcceptAll, Omit::WhenEmpty);
    v.field("ids", r.IDs, Omit::WhenEmpty);
}

template <class V, RecordRef<ModernAuth> R>
void visitFields(V& v, R& r) {
    v.field("authType", r.AuthType, Omit::WhenEmpty);
    v.field("login", r.Login, Omit::WhenEmpty);
    v.field("password", r.Password, Omit::WhenEmpty);
}

template <class V, RecordRef<ModernEventData> R>
void visitFields(V& v, R& r) {
    v.field("caption", r.Caption, Omit::Never);
    v.field("description", r.Description, Omit::Never);
    v.field("devices", r.Devices, Omit::Never);
    v.field("eventTypeId", r.EventTypeID, Omit::WhenEmpty);
    v.field("state", r.State, Omit::WhenEmpty);
    v.field("type", r.Type, Omit::WhenEmpty);
    v.field("omitLogging", r.OmitLogging, Omit::WhenEmpty);
    v.field("source", r.Source, Omit::Never);
    v.field("triggerIcon", r.TriggerIcon, Omit::WhenEmpty);
    v.field("triggerId", r.TriggerID, Omit::WhenEmpty);
    v.field("triggerName", r.TriggerName, Omit::WhenEmpty);
    v.field("users", r.Users, Omit::Never);
}

template <class V, RecordRef<ModernActionData> R>
void visitFields(V& v, R& r) {
    v.field("acknowledge", r.Acknowledge, Omit::WhenEmpty);
    v.field("intervalS", r.IntervalS, Omit::WhenEmpty);
    v.field("type", r.Type, Omit::WhenEmpty);
    v.field("users", r.Users, Omit::Never);
    // Absent leaves the key out; present with empty members gives "auth":{}, so the two stay
    // distinct when read back.
    v.field("auth", r.Auth, Omit::WhenEmpty);
    v.field("method", r.Method, Omit::WhenEmpty);
    v.field("url", r.URL, Omit::WhenEmpty);
    v.field("content", r.Content, Omit::WhenEmpty);
    v.field("endpoint", r.Endpoint, Omit::WhenEmpty);
}

template <class V, RecordRef<ModernEventRule> R>
void visitFields(V& v, R& r) {
    v.field("id", r.ID, Omit::WhenEmpty);
    v.field("event", r.Event, Omit::Never);
    v.field("action", r.Action, Omit::Never);
    v.field("enabled", r.Enabled, Omit::WhenEmpty);
    v.field("schedule", r.Schedule, Omit::WhenEmpty);
    v.field("comment", r.Comment, Omit::WhenEmpty);
}

// Enabled is marked Never for the same reason as Disabled in EventRulesSimpleJson: a false must
// reach the output.
template <class V, RecordRef<ModernEventRuleSimpleJson> R>
void visitFields(V& v, R& r) {
    v.field("enabled", r.Enabled, Omit::Never);
    v.field("id", r.ID, Omit::WhenEmpty);
}

// Record names for error messages.
template <RuleRecord T>
constexpr std::string_view recordName() {
    // Doubles as the first part of the field paths in errors. The last branch has no test, so a
    // new record type without its own branch would be reported as ModernEventRuleSimpleJson.
    if constexpr (std::same_as<T, EventRulesJson>) return "EventRulesJson";
    else if constexpr (std::same_as<T, ActionParamsJson>) return "ActionParamsJson";
    else if constexpr (std::same_as<T, EventConditionMetadata>) return "EventConditionMetadata";
    else if constexpr (std::same_as<T, EventConditionJson>) return "EventConditionJson";
    else if constexpr (std::same_as<T, EventRulesSimpleJson>) return "EventRulesSimpleJson";
    else if constexpr (std::same_as<T, ModernTextCheck>) return "ModernTextCheck";
    else if constexpr (std::same_as<T, ModernDevices>) return "ModernDevices";
    else if constexpr (std::same_as<T, ModernUsers>) return "ModernUsers";
    else if constexpr (std::same_as<T, ModernAuth>) return "ModernAuth";
    else if constexpr (std::same_as<T, ModernEventData>) return "ModernEventData";
    else if constexpr (std::same_as<T, ModernActionData>) return "ModernActionData";
    else if constexpr (std::same_as<T, ModernEventRule>) return "ModernEventRule";
    else return "ModernEventRuleSimpleJson";
}

// ---- Writing ---------------------------------------------------------------------------------

// A float64 the way Go's encoder writes it: shortest form, exponent notation below 1e-6 and from
// 1e21 on, with a one-digit negative exponent written as e-7 rather than e-07.
std::string goFloat(double f) {
    const double magnitude = std::fabs(f);
    // Zero is excluded because it is below 1e-6 and would otherwise come out as 0e+00 instead of
    // 0.
    const bool exponent = magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21);
    char buffer[64];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, f,
                             exponent ? std::chars_format::scientific : std::chars_format::fixed)
                   .ptr;
    std::string out(buffer, end);
    const auto n = out.size();
    // to_chars pads the exponent to two digits: 1e-07 has length 5 with 'e' at 1, '-' at 2 and '0'
    // at 3, and losing that '0' gives 1e-7. 1e-10 and 1e+21 fail the test and stay.
    if (exponent && n >= 4 && out[n - 4] == 'e' && out[n - 3] == '-' && out[n - 2] == '0') out.erase(n - 2, 1);
    return out;
}

// An arbitrary JSON value as Go writes a decoded interface value: numbers are float64, object
// keys sorted (the map below is already in byte order).
void appendAnyValue(std::string& out, const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            break;
        case nlohmann::json::value_t::number_integer:
            // Through double even for whole numbers, so large ones lose digits as they do in a
            // float64: 9007199254740993 is written as 9007199254740992.
            out += goFloat(static_cast<double>(value.get<std::int64_t>()));
            break;
        case nlohmann::json::value_t::number_unsigned:
            out += goFloat(static_cast<double>(value.get<std::uint64_t>()));
            break;
        case nlohmann::json::value_t::number_float:
            out += goFloat(value.get<double>());
            break;
        case nlohmann::json::value_t::string:
            out += platform::jsonQuote(value.get_ref<const std::string&>());
            break;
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
        default:
            out += "null";
    }
}

// Builds one object as text. The overload for each field is chosen by its type; a plain int member
// would fit bool and std::int64_t equally well and not compile.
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
        // Written as an exact integer, without the detour over double that appendAnyValue takes,
        // so 9007199254740993 keeps its last digit.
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
    // The mark has no name because it has no effect: a nested record is written in any case.
    // encodeJson builds it with a writer of its own, so its braces and commas do not mix with this
    // object's.
    template <RuleRecord T>
    void field(std::string_view key, const T& record, Omit) {
        member(key) += encodeJson(record);
    }
    // An optional value is left out only when absent; when present it is written as it is.
    template <class T>
    void field(std::string_view key, const std::optional<T>& value, Omit omit) {
        if (!value) {
            // With Never the key must still appear, so absence is spelled null; the reader turns
            // that back into an absent optional.
            if (omit == Omit::Never) member(key) += "null";
            return;
        }
        // Never is passed on instead of omit, or a present false or 0 would be dropped by the
        // overload for the inner type and read back as absent.
        field(key, *value, Omit::Never);
    }

    // Call once, after the last field: the text is moved out of the writer. Without a member there
    // is no opening brace yet, hence the separate "{}".
    std::string finish() {
        if (out_.empty()) return "{}";
        out_ += '}';
        return std::move(out_);
    }

private:
    // Appends the key and returns the whole output, for the caller to add the value right behind
    // the colon. The first call gives {"id":, later ones ,"id":. The key is not escaped, so the
    // names in the listings must need no escaping.
    std::string& member(std::string_view key) {
        out_ += out_.empty() ? '{' : ',';
        out_ += '"';
        out_ += key;
        out_ += "\":";
        return out_;
    }

    std::string out_;
};

template <RuleRecord T>
std::string encodeRecord(const T& record) {
    ObjectWriter writer;
    visitFields(writer, record);
    return writer.finish();
}

// ---- Reading ---------------------------------------------------------------------------------

// How a JSON value is named in a type error, after Go: "string", "number 3.7", "object"...
template <class J>
std::string describeValue(const J& value) {
    // J is nlohmann::json or its ordered sibling. A number appears with its digits, while text is
    // named by its kind alone, so messages do not repeat string values.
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

// For a string in the disabled field the result reads: cannot unmarshal string into field
// EventRulesJson.disabled of type bool.
template <class J>
Error typeError(const J& value, const std::string& path, std::string_view type) {
    return Error("cannot unmarshal " + describeValue(value) + " into field " + path + " of type " + std::string(type));
}

template <class J, RuleRecord T>
Status decodeRecord(const J& value, T& out, const std::string& path);

// An empty Status means success, here and in the overloads below. Null succeeds without touching
// out, so a value set by an earlier member survives.
template <class J>
Status decodeValue(const J& value, std::string& out, const std::string& path) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) return typeError(value, path, "string");
    out = value.template get<std::string>();
    return std::nullopt;
}

template <class J>
Status decodeValue(const J& value, bool& out, const std::string& path) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_boolean()) return typeError(value, path, "bool");
    out = value.template get<bool>();
    return std::nullopt;
}

template <class J>
Status decodeValue(const J& value, std::int64_t& out, const std::string& path) {
    if (value.is_null()) return std::nullopt;
    // The parser stores numbers without a minus sign as unsigned, and is_number_integer is true
    // for those as well, so this case has to come first. 9223372036854775808 is refused here; the
    // cast would turn it negative.
    if (value.is_number_unsigned()) {
        auto n = value.template get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return typeError(value, path, "integer");
        }
        out = static_cast<std::int64_t>(n);
        return std::nullopt;
    }
    if (!value.is_number_integer()) return typeError(value, path, "integer");
    out = value.template get<std::int64_t>();
    return std::nullopt;
}

template <class J>
Status decodeValue(const J& value, std::vector<std::string>& out, const std::string& path) {
    if (value.is_null()) {
        out.clear();
        return std::nullopt;
    }
    if (!value.is_array()) return typeError(value, path, "list of strings");
    // Filled aside and moved in at the end, so a bad element leaves out as it was.
    std::vector<std::string> items;
    items.reserve(value.size());
    for (const auto& item : value) {
        std::string text;
        // A null element passes and leaves text empty: ["a",null] gives "a" and "". An error names
        // the list's path, without the index.
        if (auto err = decodeValue(item, text, path)) return err;
        items.push_back(std::move(text));
    }
    out = std::move(items);
    return std::nullopt;
}

template <class J>
Status decodeValue(const J& value, std::vector<nlohmann::json>& out, const std::string& path) {
    if (value.is_null()) {
        out.clear();
        return std::nullopt;
    }
    if (!value.is_array()) return typeError(value, path, "list");
    std::vector<nlohmann::json> items;
    items.reserve(value.size());
    // Any element is accepted. One from an ordered value is converted to nlohmann::json, whose
    // objects sort their keys, which is the order appendAnyValue writes.
    for (const auto& item : value) items.emplace_back(item);
    out = std::move(items);
    return std::nullopt;
}

template <class J, RuleRecord T>
Status decodeValue(const J& value, T& out, const std::string& path) {
    return decodeRecord(value, out, path);
}

// null makes an optional absent; any other value is decoded into it.
template <class J, class T>
Status decodeValue(const J& value, std::optional<T>& out, const std::string& path) {
    if (value.is_null()) {
        out.reset();
        return std::nullopt;
    }
    // An existing value is decoded into, not replaced, so a record keeps the members that the new
    // value does not mention.
    if (!out) out.emplace();
    return decodeValue(value, *out, path);
}

// Collects the fields of one record as named slots that decode a JSON value into the field.
template <class J>
class SlotCollector {
public:
    struct Slot {
        std::string_view name;
        std::function<Status(const J&)> decode;
    };

    explicit SlotCollector(const std::string& path) : path_(path) {}

    template <class F>
    void field(std::string_view name, F& target, Omit) {
        // The lambda keeps this and a reference to the field, so the collector must not be moved
        // or copied once fields are added, and the record must outlive it. name is a view of a
        // literal from the listing. The path grows with depth, as in
        // EventConditionJson.metadata.level.
        slots_.push_back({name, [this, name, &target](const J& value) {
                              return decodeValue(value, target, path_ + "." + std::string(name));
                          }});
    }

    // Go prefers the field whose name matches exactly and otherwise takes one that matches
    // without regard to letter case.
    Slot* find(const std::string& key) {
        // Two passes, so that an exact match further down the listing wins over a near match
        // higher up.
        for (auto& slot : slots_) {
            if (slot.name == key) return &slot;
        }
        for (auto& slot : slots_) {
            if (platform::equalsIgnoreCase(slot.name, key)) return &slot;
        }
        return nullptr;
    }

private:
    std::string path_;
    std::vector<Slot> slots_;
};

// Decodes an object into an existing record, member by member in the order of the text, so a
// later member wins over an earlier one for the same field.
template <class J, RuleRecord T>
Status decodeRecord(const J& value, T& out, const std::string& path) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_object()) return typeError(value, path, recordName<T>());
    SlotCollector<J> slots(path);
    // The listing runs first to fill the slots; no field is decoded until the loop below finds a
    // member for it.
    visitFields(slots, out);
    for (auto it = value.begin(); it != value.end(); ++it) {
        auto* slot = slots.find(it.key());
        if (slot == nullptr) continue;
        // Fields decoded before the error keep their new values, so out is half filled on failure;
        // decodeOne drops such a record.
        if (auto err = slot->decode(it.value())) return err;
    }
    return std::nullopt;
}

template <RuleRecord T, class J>
Result<T> decodeOne(const J& value) {
    T record;
    if (value.is_null()) return record;
    // Checked here as well as in decodeRecord, because at the top there is no field to name and
    // the message speaks of a value instead.
    if (!value.is_object()) {
        return Error("cannot unmarshal " + describeValue(value) + " into value of type " +
                     std::string(recordName<T>()));
    }
    if (auto err = decodeRecord(value, record, std::string(recordName<T>()))) return *err;
    return record;
}

template <RuleRecord T, class J>
Result<std::vector<T>> decodeList(const J& value) {
    std::vector<T> records;
    if (value.is_null()) return records;
    if (!value.is_array()) {
        return Error("cannot unmarshal " + describeValue(value) + " into value of type list of " +
                     std::string(recordName<T>()));
    }
    records.reserve(value.size());
    for (const auto& item : value) {
        // A null element becomes an empty record, so the list keeps its length: [null] gives one
        // record.
        auto record = decodeOne<T>(item);
        if (!record) return record.error();
        records.push_back(std::move(*record));
    }
    return records;
}


// The text parsed with its members kept in their written order.
Result<nlohmann::ordered_json> parseText(std::string_view text) {
    // Catches empty and blank text before the parser does, to give Go's wording for it.
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return Error("unexpected end of JSON input");
    try {
        // Bad bytes are replaced first because the parser throws on invalid UTF-8.
        return nlohmann::ordered_json::parse(platform::replaceInvalidUtf8(text));
    } catch (const nlohmann::json::parse_error& ex) {
        std::string what = ex.what();
        // The library puts its own tag first, as in "[json.exception.parse_error.101] parse error
        // at ..."; the text after "] " is kept.
        auto close = what.find("] ");
        return Error(close == std::string::npos ? what : what.substr(close + 2));
    }
}

}  // namespace

// ---- Public entry points ---------------------------------------------------------------------

std::string encodeJson(const EventRulesJson& rule) { return encodeRecord(rule); }
std::string encodeJson(const ActionParamsJson& params) { return encodeRecord(params); }
std::string encodeJson(const EventConditionMetadata& metadata) { return encodeRecord(metadata); }
std::string encodeJson(const EventConditionJson& condition) { return encodeRecord(condition); }
std::string encodeJson(const EventRulesSimpleJson& change) { return encodeRecord(change); }
std::string encodeJson(const ModernTextCheck& check) { return encodeRecord(check); }
std::string encodeJson(const ModernDevices& devices) { return encodeRecord(devices); }
std::string encodeJson(const ModernUsers& users) { return encodeRecord(users); }
std::string encodeJson(const ModernAuth& auth) { return encodeRecord(auth); }
std::string encodeJson(const ModernEventData& event) { return encodeRecord(event); }
std::string encodeJson(const ModernActionData& action) { return encodeRecord(action); }
std::string encodeJson(const ModernEventRule& rule) { return encodeRecord(rule); }
std::string encodeJson(const ModernEventRuleSimpleJson& change) { return encodeRecord(change); }

// The members come in nlohmann::json's sorted order, not that of a text. It matters when two keys
// fit one field: of ID and id, the latter comes last and wins.
template <RuleRecord T>
Result<T> decodeJson(const nlohmann::json& value) {
    return decodeOne<T>(value);
}

template <RuleRecord T>
Result<T> decodeJsonText(std::string_view text) {
    auto parsed = parseText(text);
    if (!parsed) return parsed.error();
    return decodeOne<T>(*parsed);
}

template <RuleRecord T>
Result<std::vector<T>> decodeJsonList(const nlohmann::json& value) {
    return decodeList<T>(value);
}

template <RuleRecord T>
Result<std::vector<T>> decodeJsonListText(std::string_view text) {
    auto parsed = parseText(text);
    if (!parsed) return parsed.error();
    return decodeList<T>(*parsed);
}

// Because the decoder templates are defined in this source file, other files can link just the
// types instantiated here. A new record type needs a line below as well as a listing, a name and
// an encodeJson overload.
#define VYRN_NX_DECODERS(T)                                                   \
    template Result<T> decodeJson<T>(const nlohmann::json&);                  \
    template Result<T> decodeJsonText<T>(std::string_view);                   \
    template Result<std::vector<T>> decodeJsonList<T>(const nlohmann::json&); \
    template Result<std::vector<T>> decodeJsonListText<T>(std::string_view);

VYRN_NX_DECODERS(EventRulesJson)
VYRN_NX_DECODERS(ActionParamsJson)
VYRN_NX_DECODERS(EventConditionMetadata)
VYRN_NX_DECODERS(EventConditionJson)
VYRN_NX_DECODERS(EventRulesSimpleJson)
VYRN_NX_DECODERS(ModernTextCheck)
VYRN_NX_DECODERS(ModernDevices)
VYRN_NX_DECODERS(ModernUsers)
VYRN_NX_DECODERS(ModernAuth)
VYRN_NX_DECODERS(ModernEventData)
VYRN_NX_DECODERS(ModernActionData)
VYRN_NX_DECODERS(ModernEventRule)
VYRN_NX_DECODERS(ModernEventRuleSimpleJson)

#undef VYRN_NX_DECODERS

}  // namespace vyrn::nx
