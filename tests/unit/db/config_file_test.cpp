/*
 * Checks how the program's configuration is put together: JSON text becomes text values, these are
 * merged with stored settings and built-in defaults, and the result can be masked for printing.
 * The table-driven tests call parseConfigJson, mergeConfig and maskedConfig directly and need no
 * database. The ConfigFileTest cases run loadConfig and rebuildConfigFile on a real file and
 * database in the fixture's temporary program directory, so they write the file and create
 * settings before the call.
 */
#include "db/config_file.hpp"

#include <gtest/gtest.h>

#include <map>

#include "db/settings.hpp"
#include "db_fixture.hpp"
#include "support/log_capture.hpp"

namespace vyrn::db {
namespace {

// A later member replaces an earlier one that differs only in case, unless it is null: "Port" 9000
// then "port" 9100 gives 9100, but then "port" null leaves 9000. Unknown members are skipped
// whatever their type, and a "Port" nested inside one is not picked up.
TEST(ConfigJson, MembersMatchWithoutCaseAndNullIsAbsent) {
    struct Case {
        std::string json;
        // Filled by position as Username, Password, Port, Debug. All four are texts, so reordering
        // the struct's fields would still compile and shift the expected values.
        ConfigFileValues want;
    };
    const Case cases[] = {
        {R"({})", {}},
        {R"({"Username":"op","Password":"pw","Port":"9000","debug":"true"})", {"op", "pw", "9000", "true"}},
        {R"({"username":"op","PORT":"9000","DeBuG":"warn"})", {"op", "", "9000", "warn"}},
        {R"({"Port":"9000","port":null})", {"", "", "9000", ""}},
        {R"({"Port":"9000","port":"9100"})", {"", "", "9100", ""}},
        {R"({"other":17,"nested":{"Port":"1"},"list":[1,2],"Port":"9000"})", {"", "", "9000", ""}},
        {"null", {}},
        // As Windows editors save it: with a byte-order mark, or in the ANSI code page.
        {"\xEF\xBB\xBF{\"Port\":\"9000\"}", {"", "", "9000", ""}},
        {"{\"Password\":\"P\xE4ss\xF6rd\",\"Port\":\"9000\"}", {"", "P\uFFFDss\uFFFDrd", "9000", ""}},
    };
    for (const auto& c : cases) {
        auto parsed = parseConfigJson(c.json);
        // The assertion must come before the reads through parsed below, which need a value. A
        // failure ends the whole test, so later cases do not run.
        ASSERT_TRUE(parsed.ok()) << c.json << ": " << parsed.error().text();
        EXPECT_EQ(parsed->Username, c.want.Username) << c.json;
        EXPECT_EQ(parsed->Password, c.want.Password) << c.json;
        EXPECT_EQ(parsed->Port, c.want.Port) << c.json;
        EXPECT_EQ(parsed->Debug, c.want.Debug) << c.json;
    }
}

// Known members must be JSON strings, so an unquoted 8080 is refused rather than converted. Empty
// or blank text is an error too, although the word null parses as a configuration with nothing
// set.
TEST(ConfigJson, AnythingButAnObjectOfTextsIsUnreadable) {
    struct Case {
        std::string json;
        std::string error;  // a fragment of the message
    };
    const Case cases[] = {
        {"", "unexpected end of JSON input"},
        {"  \n", "unexpected end of JSON input"},
        {R"({"Port": 8080})", "cannot unmarshal number into config member \"Port\" of type string"},
        {R"({"debug": true})", "cannot unmarshal bool"},
        {R"({"Username": ["a"]})", "cannot unmarshal array"},
        {R"({"Password": {"x":"y"}})", "cannot unmarshal object"},
        {R"({"Port": "8080",})", "syntax error"},
        {R"({"Port" "8080"})", "syntax error"},
        {R"(["Port"])", "cannot unmarshal array into the configuration object"},
        {R"("text")", "cannot unmarshal string"},
    };
    for (const auto& c : cases) {
        auto parsed = parseConfigJson(c.json);
        ASSERT_FALSE(parsed.ok()) << c.json;
        EXPECT_NE(parsed.error().text().find(c.error), std::string::npos) << c.json << " → " << parsed.error().text();
        // The JSON library starts its own exception texts with this prefix; the message must be
        // the program's wording instead.
        EXPECT_EQ(parsed.error().text().find("[json.exception"), std::string::npos);
    }
}

// Each field is decided separately: a file value that is neither empty nor the default wins, then
// a non-empty setting, then the default. With 8080 in the file and 9100 in the settings the port
// is 9100, so a file cannot hold the default against a differing setting.
TEST(ConfigMerge, FileWinsUnlessAtDefaultThenSettingsFill) {
    struct Case {
        const char* name;
        ConfigFileValues file;
        // Keys are matched exactly, and the debug key is lower case while the other three are
        // capitalised.
        std::map<std::string, std::string> settings;
        Config want;
    };
    const Case cases[] = {
        {"empty everything", {}, {}, {"admin", "", "8080", "false"}},
        {"database fills a missing file",
         {},
         {{"Username", "op"}, {"Password", "pw"}, {"Port", "9100"}},
         {"op", "pw", "9100", "false"}},
        {"file at default admin does not stop the fallback",
         {"admin", "", "", ""},
         {{"Username", "op"}},
         {"op", "", "8080", "false"}},
        {"file port other than default wins", {"", "", "9000", ""}, {{"Port", "9100"}}, {"admin", "", "9000", "false"}},
        {"file port 8080 falls back", {"", "", "8080", ""}, {{"Port", "9100"}}, {"admin", "", "9100", "false"}},
        {"file password wins", {"", "file-pw", "", ""}, {{"Password", "db-pw"}}, {"admin", "file-pw", "8080", "false"}},
        {"debug false falls back", {"", "", "", "false"}, {{"debug", "true"}}, {"admin", "", "8080", "true"}},
        {"debug true wins", {"", "", "", "true"}, {{"debug", "warn"}}, {"admin", "", "8080", "true"}},
        {"empty settings do not count",
         {"op", "", "", ""},
         {{"Username", ""}, {"Port", ""}},
         {"op", "", "8080", "false"}},
    };
    for (const auto& c : cases) {
        // Stands in for the settings table. An absent key reads as an empty string, so the merge
        // sees absent and empty settings alike.
        auto reader = [&](std::string_view key) {
            auto it = c.settings.find(std::string(key));
            return it == c.settings.end() ? std::string() : it->second;
        };
        Config got = mergeConfig(c.file, reader);
        EXPECT_EQ(got.Username, c.want.Username) << c.name;
        EXPECT_EQ(got.Password, c.want.Password) << c.name;
        EXPECT_EQ(got.Port, c.want.Port) << c.name;
        EXPECT_EQ(got.Debug, c.want.Debug) << c.name;
    }
}

// The mask does not follow the password's length: the seven characters of hunter2 print as eight
// asterisks. An empty password stays empty, which shows that none is set.
TEST(ConfigMerge, MaskHidesOnlyNonEmptyPasswords) {
    EXPECT_EQ(maskedConfig({"admin", "", "8080", "false"}), "{Username:admin Password: Port:8080 Debug:false}");
    EXPECT_EQ(maskedConfig({"op", "hunter2", "9000", "true"}), "{Username:op Password:******** Port:9000 Debug:true}");
}

using ConfigFileTest = DbFixture;

// The new file's 8080 equals the default, so it does not hide the stored 9100.
TEST_F(ConfigFileTest, MissingFileIsCreatedWithTheDefaultPort) {
    createSetting(database(), "Username", "op");
    createSetting(database(), "Password", "db-pw");
    createSetting(database(), "Port", "9100");
    auto loaded = loadConfig(database(), platform::programPaths().configFile);
    EXPECT_TRUE(loaded.error.ok());
    EXPECT_EQ(readFile(platform::programPaths().configFile), "{\n  \"Port\": \"8080\"\n}");
    EXPECT_EQ(loaded.config.Username, "op");
    EXPECT_EQ(loaded.config.Password, "db-pw");
    EXPECT_EQ(loaded.config.Port, "9100");
    EXPECT_EQ(loaded.config.Debug, "false");
}

TEST_F(ConfigFileTest, UnreadableFileGivesDefaultsAndTheError) {
    writeConfig(R"({"Port": 9000})");
    auto loaded = loadConfig(database(), platform::programPaths().configFile);
    ASSERT_FALSE(loaded.error.ok());
    EXPECT_EQ(loaded.config.Port, "8080");
    // The unreadable file is left as it was, not overwritten with defaults.
    EXPECT_EQ(readFile(platform::programPaths().configFile), R"({"Port": 9000})");

    // A directory at the path counts as a failure to read, not as a missing file to create.
    auto directory = dir_.path() / "etc" / "as-directory";
    std::filesystem::create_directories(directory);
    auto notAFile = loadConfig(database(), directory);
    EXPECT_FALSE(notAFile.error.ok());
}

TEST_F(ConfigFileTest, PasswordNeverReachesTheLog) {
    writeConfig(R"({"Username":"op","Password":"file-secret-pw","Port":"9000","debug":"true"})");
    testing::LogCapture capture(platform::LogLevel::Debug);
    auto loaded = loadConfig(database(), platform::programPaths().configFile);
    ASSERT_TRUE(loaded.error.ok());
    // The caller still gets the real password; only the logged text is masked.
    EXPECT_EQ(loaded.config.Password, "file-secret-pw");
    // These two matches prove that the lines about the password were captured; without them the
    // check for its absence would also pass on an empty log.
    EXPECT_TRUE(capture.contains("Setting Password from config.json"));
    EXPECT_TRUE(capture.contains("Password:********"));
    EXPECT_FALSE(capture.contains("file-secret-pw"));
}

TEST_F(ConfigFileTest, AnsiFileWithAMarkStillStartsAndSaysSo) {
    writeConfig("\xEF\xBB\xBF{\"Username\":\"op\",\"Password\":\"geheim-\xFC\",\"Port\":\"9000\"}");
    testing::LogCapture capture(platform::LogLevel::Debug);
    auto loaded = loadConfig(database(), platform::programPaths().configFile);
    ASSERT_TRUE(loaded.error.ok()) << loaded.error.error().text();
    EXPECT_EQ(loaded.config.Port, "9000");
    EXPECT_EQ(loaded.config.Password, "geheim-\uFFFD");
    EXPECT_TRUE(capture.contains("Config file is not UTF-8"));
    // Searches for the part before the undecodable byte, since that stays the same whether the raw
    // or the converted password were logged.
    EXPECT_FALSE(capture.contains("geheim"));
}

// The new text comes from the settings: 9001 replaces the file's 9000, and the file's Username and
// Password are not carried over.
TEST_F(ConfigFileTest, RebuildWritesPortThenDebugOnly) {
    writeConfig(R"({"Username":"op","Password":"pw","Port":"9000"})");
    createSetting(database(), "Port", "9001");
    createSetting(database(), "debug", "true");
    ASSERT_TRUE(rebuildConfigFile(database(), platform::programPaths().configFile).ok());
    EXPECT_EQ(readFile(platform::programPaths().configFile), "{\n  \"Port\": \"9001\",\n  \"debug\": \"true\"\n}");
    // Replaced through a temporary file that does not stay behind.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(platform::programPaths().configFile.parent_path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(std::count(names.begin(), names.end(), "config.json"), 1);
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.find(".tmp-") != std::string::npos; }),
              0);

    // The parent directory is not created on demand, so the rebuild reports an error.
    EXPECT_FALSE(rebuildConfigFile(database(), dir_.path() / "missing-dir" / "config.json").ok());
}

}  // namespace
}  // namespace vyrn::db
