// etc/config.json: the reader accepts exactly the JSON texts whose known members are strings or
// null (after a leading byte-order mark, and with bytes that are not UTF-8 read as U+FFFD, as
// Windows editors save files), what the program writes reads back as written, and merging never
// shows the password.
#include <nlohmann/json.hpp>
#include <string>

#include "db/config_file.hpp"
#include "fuzz_checks.hpp"
#include "platform/utf8.hpp"

namespace {

using namespace vyrn;

bool sameValues(const db::ConfigFileValues& a, const db::ConfigFileValues& b) {
    return a.Username == b.Username && a.Password == b.Password && a.Port == b.Port && a.Debug == b.Debug;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::logEveryRecordAsOneLine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::inputText(data, size);
    auto parsed = db::parseConfigJson(text);
    std::string_view body = text;
    if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    const bool wellFormed = nlohmann::json::accept(platform::replaceInvalidUtf8(body));
    if (!wellFormed) fuzz::check(!parsed.ok(), "text that is not JSON is refused", text);
    if (wellFormed && !parsed)
        fuzz::check(parsed.error().text().starts_with("cannot unmarshal"), "valid JSON is refused only for a type",
                    parsed.error().text());
    if (!parsed) return 0;

    // What the program writes, read back.
    const std::string written = db::configFileText({{"Username", parsed->Username},
                                                    {"Password", parsed->Password},
                                                    {"Port", parsed->Port},
                                                    {"debug", parsed->Debug}});
    auto reread = db::parseConfigJson(written);
    fuzz::check(reread.ok(), "the written file reads", written);
    fuzz::check(sameValues(*reread, *parsed), "the written file reads back as written", written);

    // The stored settings answer with the file's own texts, so every fallback path is taken.
    const std::string fallback = parsed->Password.empty() ? std::string(text.substr(0, 16)) : parsed->Port;
    db::Config merged = db::mergeConfig(*parsed, [&](std::string_view) { return fallback; });
    const std::string masked = db::maskedConfig(merged);
    fuzz::check(merged.Password.empty() || masked.find(" Password:******** Port:") != std::string::npos,
                "the masked record shows a mask for a password", masked);
    return 0;
}
