// The log file as the settings "LogFile" and "LogFileMaxBytes" make it at start-up.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "automation/log_level.hpp"
#include "db/settings.hpp"
#include "platform/log_file.hpp"
#include "support/log_capture.hpp"
#include "unit/db/db_fixture.hpp"

namespace vyrn::automation {
namespace {

namespace fs = std::filesystem;

// Anything that is not a plain positive number falls back to the default bound, and anything but
// the exact words true and false leaves the log file as it was started, so a mistyped setting
// cannot be taken for a choice.
TEST(LogFileSettings, ReadTheirWords) {
    struct Bound {
        const char* value;
        std::uint64_t bytes;
    };
    // The last value is about 10^20, more than the roughly 1.8 * 10^19 a 64-bit unsigned number
    // holds, so it must give the default and not a wrapped bound. "4k" and " 10" show that the
    // whole text has to be digits, not just a part of it.
    const Bound bounds[] = {{"", platform::kDefaultLogFileBytes},
                            {"4096", 4096},
                            {"1", 1},
                            {"0", platform::kDefaultLogFileBytes},
                            {"-5", platform::kDefaultLogFileBytes},
                            {"4k", platform::kDefaultLogFileBytes},
                            {" 10", platform::kDefaultLogFileBytes},
                            {"99999999999999999999", platform::kDefaultLogFileBytes}};
    for (const auto& b : bounds) EXPECT_EQ(logFileBoundForSetting(b.value), b.bytes) << b.value;

    struct Choice {
        const char* value;
        LogFileChoice choice;
    };
    // The comparison is exact: "TRUE" counts as an unknown word.
    const Choice choices[] = {{"true", LogFileChoice::On},
                              {"false", LogFileChoice::Off},
                              {"", LogFileChoice::AsStarted},
                              {"TRUE", LogFileChoice::AsStarted},
                              {"yes", LogFileChoice::AsStarted}};
    for (const auto& c : choices) EXPECT_EQ(logFileChoiceForSetting(c.value), c.choice) << c.value;
}

class LogFileSettingsTest : public db::DbFixture {
protected:
    // The log file runs for the whole process, so it is stopped after each test; the last test
    // below relies on finding it off.
    void TearDown() override {
        platform::stopLogFile();
        DbFixture::TearDown();
    }
    fs::path logFile() const { return platform::programPaths().logFile; }
    std::string logText() { return readFile(logFile()); }
};

TEST_F(LogFileSettingsTest, TrueStartsTheFileWithItsBound) {
    testing::LogCapture capture(platform::LogLevel::Info);
    db::createSetting(database(), "LogFile", "true");
    db::createSetting(database(), "LogFileMaxBytes", "200");

    applyLogFileSettings(database());

    ASSERT_TRUE(platform::logFileRunning());
    EXPECT_EQ(logFile(), dir_.path() / "var" / "log" / "vyrn.log");
    // Five records must add up to more than 200 bytes, over 40 each on average, for the first
    // rotated file to appear.
    for (int i = 0; i < 5; ++i) platform::logInfo("filler record", {{"i", i}});
    EXPECT_TRUE(fs::exists(platform::rotatedLogName(logFile(), 1))) << "rotated at 200 bytes";
    EXPECT_LE(logText().size(), 200u);
}

TEST_F(LogFileSettingsTest, FalseStopsAFileTheServiceStarted) {
    testing::LogCapture capture(platform::LogLevel::Info);
    // Stands in for a service start, which has the file running before the settings are read.
    platform::startLogFile({logFile(), platform::kDefaultLogFileBytes, platform::kKeptLogFiles});
    db::createSetting(database(), "LogFile", "false");

    applyLogFileSettings(database());
    platform::logInfo("not in the file");

    EXPECT_FALSE(platform::logFileRunning());
    EXPECT_EQ(logText().find("not in the file"), std::string::npos);
}

TEST_F(LogFileSettingsTest, AnyOtherWordKeepsWhatTheStartChose) {
    testing::LogCapture capture(platform::LogLevel::Info);
    // No LogFile setting is stored, so the file must stay off when it was off and on when it was
    // on.
    db::createSetting(database(), "LogFileMaxBytes", "300");

    applyLogFileSettings(database());
    EXPECT_FALSE(platform::logFileRunning()) << "off in the foreground";
    EXPECT_FALSE(fs::exists(logFile().parent_path())) << "no var/log without a file";

    // Started with the default bound, so the rotation after eight short records can only come from
    // the 300 bytes of the setting.
    platform::startLogFile({logFile(), platform::kDefaultLogFileBytes, platform::kKeptLogFiles});
    applyLogFileSettings(database());
    EXPECT_TRUE(platform::logFileRunning()) << "on under the service";
    for (int i = 0; i < 8; ++i) platform::logInfo("filler record", {{"i", i}});
    EXPECT_TRUE(fs::exists(platform::rotatedLogName(logFile(), 1))) << "the bound of the setting applies";
}

}  // namespace
}  // namespace vyrn::automation
