/*
 * Decodes URL-encoded text in layers: parseFormPairs splits and unescapes, parseForm reduces the
 * pairs to a map, and parseQuery cuts the query out of a request target and hands it to parseForm.
 * A bad escape in one name or value fails the whole input, and the error is passed up through each
 * layer.
 */
#include "handlers/form.hpp"

#include <boost/url/pct_string_view.hpp>

namespace vyrn::handlers {

namespace {

// Percent-decoding by Boost.URL; an invalid escape makes the text unreadable, as it does the form.
platform::Result<std::string> unescape(std::string_view text) {
    // This step validates the escapes, so "%zz" or a trailing "%2" is refused before decode runs.
    auto encoded = boost::urls::make_pct_string_view(text);
    if (!encoded) return platform::Error("invalid URL escape in \"" + std::string(text) + "\"");
    boost::urls::encoding_opts options;
    options.space_as_plus = true;
    return encoded->decode(options);
}

}  // namespace

platform::Result<FormPairs> parseFormPairs(std::string_view body) {
    FormPairs pairs;
    while (!body.empty()) {
        auto amp = body.find('&');
        std::string_view pair = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
        if (pair.empty()) continue;
        auto equals = pair.find('=');
        // Splitting comes before unescaping, so "a=1%262" stays one pair with the value "1&2".
        // Without "=", the whole pair becomes the name.
        auto name = unescape(pair.substr(0, equals));
        if (!name) return name.error();
        auto value = unescape(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
        if (!value) return value.error();
        pairs.emplace_back(std::move(*name), std::move(*value));
    }
    return pairs;
}

platform::Result<std::map<std::string, std::string>> parseForm(std::string_view body) {
    auto pairs = parseFormPairs(body);
    if (!pairs) return pairs.error();
    std::map<std::string, std::string> form;
    for (auto& [name, value] : *pairs) form.emplace(std::move(name), std::move(value));  // keeps the first
    return form;
}

platform::Result<std::map<std::string, std::string>> parseQuery(std::string_view target) {
    auto question = target.find('?');
    if (question == std::string_view::npos) return std::map<std::string, std::string>{};
    std::string_view query = target.substr(question + 1);
    // Without a "#", find gives npos and substr keeps everything; "/x?a=1#b" leaves "a=1".
    query = query.substr(0, query.find('#'));
    return parseForm(query);
}

// An absent key and a key with an empty value look the same here; search the map itself when
// presence matters.
std::string firstValue(const std::map<std::string, std::string>& fields, const std::string& key) {
    auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
}

}  // namespace vyrn::handlers
