/*
 * Cuts request targets and query strings into decoded parts, and shapes JSON answers by the
 * resulting pairs. Targets and pairs are split before percent-decoding, so an escaped '?', '&' or
 * '=' stays inside its name or value. shapeByQuery sorts the pairs into projection fields, sort
 * fields and filters, narrows and orders pointers into the answer, and copies objects out at the
 * end. Filters and sort keys read a field through the same path lookup and the same text form.
 * Nothing here keeps state between calls.
 */
#include "vms_sim/query.hpp"

#include <algorithm>
#include <optional>

namespace vyrn::vms_sim {

namespace {

// -1 marks a character that is no hex digit; percentDecode tests for it before combining two
// digits.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// N separators give N + 1 parts, empty ones included: "a,,b" gives "a", "" and "b", and empty text
// gives one empty part. Callers that want no empty parts drop them themselves.
std::vector<std::string> splitOn(std::string_view text, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(sep, start);
        out.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return out;
        start = end + 1;
    }
}

// The value at a dot path, or nothing when a step is missing.
const Json* lookup(const Json& object, std::string_view dotPath) {
    const Json* at = &object;
    for (const auto& step : splitOn(dotPath, '.')) {
        // Steps lead through objects alone, so a path that meets an array or a plain value before
        // its end counts as missing.
        if (!at->is_object()) return nullptr;
        auto it = at->find(step);
        if (it == at->end()) return nullptr;
        at = &*it;
    }
    // Points into `object`, so it holds only while that object lives unchanged.
    return at;
}

// Copies the value at a dot path into `out` under the same path; false when it is missing.
bool copyPath(const Json& from, Json& out, std::string_view dotPath) {
    auto steps = splitOn(dotPath, '.');
    const Json* at = &from;
    Json* into = &out;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (!at->is_object()) return false;
        auto it = at->find(steps[i]);
        if (it == at->end()) return false;
        at = &*it;
        if (i + 1 == steps.size()) {
            (*into)[steps[i]] = *at;
        } else {
            // operator[] adds a null for a new key, which is turned into an object here. An object
            // made by an earlier path is kept, so "a.b" and "a.c" end up in the same "a".
            Json& next = (*into)[steps[i]];
            if (!next.is_object()) next = Json::object();
            into = &next;
        }
    }
    return true;
}

// Strings come without quotes, everything else as compact JSON, so the filter value "true" matches
// the boolean true and "5" the number 5.
std::string valueText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

bool matchesFilter(const Json& object, const std::string& path, const std::string& wanted) {
    const Json* value = lookup(object, path);
    if (!value) return false;
    std::string text = valueText(*value);
    // The whole text is tried before its flags, so for "A|B" the wanted values "A|B", "A" and "B"
    // all match.
    if (text == wanted) return true;
    if (text.find('|') == std::string::npos) return false;
    for (const auto& flag : splitOn(text, '|')) {
        if (flag == wanted) return true;
    }
    return false;
}

// An object's `_orderBy` keys, looked up once: a missing field is none.
using SortKeys = std::vector<std::optional<std::string>>;

// One key per path, in the order of `orderBy`, so two objects' keys have the same length and
// compare position by position. Numbers compare as text too: "10" sorts before "9".
SortKeys sortKeysOf(const Json& object, const std::vector<std::string>& orderBy) {
    SortKeys keys;
    keys.reserve(orderBy.size());
    for (const auto& path : orderBy) {
        const Json* value = lookup(object, path);
        keys.push_back(value ? std::optional<std::string>(valueText(*value)) : std::nullopt);
    }
    return keys;
}

// Missing fields sort first (std::optional orders none first); present ones by their text, byte
// by byte.
bool orderedBefore(const SortKeys& a, const SortKeys& b) { return a < b; }

std::optional<Json> project(const Json& object, const std::vector<std::string>& fields) {
    // Array items that are no objects have no fields to pick and pass through whole.
    if (!object.is_object()) return object;
    Json out = Json::object();
    bool any = false;
    // copyPath stands left of ||, so it runs for every field; the other way round, copying would
    // stop after the first field found.
    for (const auto& field : fields) any = copyPath(object, out, field) || any;
    if (!any) return std::nullopt;
    return out;
}

}  // namespace

std::string percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // An escape needs two more characters. "%41" becomes "A", while "%4" at the end or "%zz"
        // falls through and keeps its '%' as an ordinary character.
        if (c == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]);
            int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(plusIsSpace && c == '+' ? ' ' : c);
    }
    return out;
}

SplitTarget splitTarget(std::string_view target) {
    SplitTarget out;
    std::size_t q = target.find('?');
    std::string_view path = target.substr(0, q);
    if (q != std::string_view::npos) out.rawQuery = std::string(target.substr(q + 1));
    std::size_t hash = out.rawQuery.find('#');
    if (hash != std::string::npos) out.rawQuery.resize(hash);
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    // Decoded after the query was cut off and leading slashes were dropped, so "%3F" in a path
    // becomes a plain '?' and starts no query. '+' stays '+' in paths.
    out.path = percentDecode(path, false);
    return out;
}

QueryParams parseQuery(std::string_view rawQuery) {
    QueryParams out;
    if (rawQuery.empty()) return out;
    for (const auto& part : splitOn(rawQuery, '&')) {
        if (part.empty()) continue;
        // The first '=' splits the pair, so "a=b=c" gives the key "a" and the value "b=c".
        std::size_t eq = part.find('=');
        if (eq == std::string::npos) {
            out.emplace_back(percentDecode(part, true), "");
        } else {
            out.emplace_back(percentDecode(std::string_view(part).substr(0, eq), true),
                             percentDecode(std::string_view(part).substr(eq + 1), true));
        }
    }
    return out;
}

std::string queryValue(const QueryParams& query, std::string_view key) {
    for (const auto& [k, v] : query) {
        if (k == key) return v;
    }
    return {};
}

Json shapeByQuery(const Json& answer, const QueryParams& query) {
    std::vector<std::string> with;
    std::vector<std::string> orderBy;
    std::vector<std::pair<std::string, std::string>> filters;
    for (const auto& [key, value] : query) {
        if (key == "_with" || key == "_orderBy") {
            auto& into = key == "_with" ? with : orderBy;
            for (auto& field : splitOn(value, ',')) {
                // Empty names are skipped, so "_with=" leaves the list empty, which means no
                // projection at all.
                if (!field.empty()) into.push_back(std::move(field));
            }
        } else if (!key.empty() && key.front() != '_') {
            filters.emplace_back(key, value);
        }
    }
    if (!answer.is_array()) {
        if (with.empty()) return answer;
        // A single object without any of the wanted fields becomes {}, where a list would drop it.
        return project(answer, with).value_or(Json::object());
    }
    // Pointers into `answer` spare copying objects that are filtered out or moved by the sort.
    std::vector<const Json*> kept;
    for (const auto& item : answer) {
        bool keep = true;
        // Filters add up: an object must pass all of them, also when the same key is given twice
        // with different values.
        for (const auto& [path, wanted] : filters) keep = keep && matchesFilter(item, path, wanted);
        if (keep) kept.push_back(&item);
    }
    if (!orderBy.empty()) {
        std::vector<std::pair<SortKeys, const Json*>> keyed;
        keyed.reserve(kept.size());
        // Keys are made once per object before sorting, not again in every comparison.
        for (const Json* item : kept) keyed.emplace_back(sortKeysOf(*item, orderBy), item);
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return orderedBefore(a.first, b.first); });
        for (std::size_t i = 0; i < keyed.size(); ++i) kept[i] = keyed[i].second;
    }
    Json out = Json::array();
    for (const Json* item : kept) {
        if (with.empty()) {
            out.push_back(*item);
        } else if (auto shaped = project(*item, with)) {
            out.push_back(std::move(*shaped));
        }
    }
    return out;
}

bool prettyRequested(const QueryParams& query) {
    for (const auto& [key, value] : query) {
        // The first `_pretty` decides, whatever later ones say.
        if (key == "_pretty") return value.empty() || value == "true" || value == "1";
    }
    return false;
}

}  // namespace vyrn::vms_sim
