// A program directory in a temp dir with a database of the test's own open there holding the
// schema, and a fixed seed.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "db/key_seed.hpp"
#include "db/program_database.hpp"
#include "db/schema.hpp"
#include "db/statements.hpp"
#include "platform/paths.hpp"
#include "support/temp_dir.hpp"

namespace vyrn::db {

inline constexpr const char* kTestSeed = "3f2a9b1c-4d5e-6f70-8192-a3b4c5d6e7";

class DbFixture : public ::testing::Test {
protected:
    void SetUp() override { openProgramIn(dir_.path()); }
    // The program's paths in `programDir`, its etc/, var/ and var/backup/ made when missing, and
    // its database open with the schema.
    void openProgramIn(const std::filesystem::path& programDir) {
        platform::setProgramPathsForTesting(programDir);
        std::filesystem::create_directories(programDir / "etc");
        std::filesystem::create_directories(programDir / "var" / "backup");
        setKeySeedForTesting(kTestSeed);
        auto opened = openDatabaseAt(platform::programPaths().dbFile.string());
        ASSERT_TRUE(opened) << opened.error().text();
        database_ = std::move(*opened);
        createSchema(database());
    }
    // Closes the database; the object stays until the fixture goes, after what a derived fixture
    // built on it.
    void TearDown() override {
        if (database_ && !database_->isClosed()) (void)database_->close();
        setKeySeedForTesting("");
    }

    // The test's database.
    Database& database() const { return *database_; }

    void writeConfig(const std::string& text) {
        std::ofstream(platform::programPaths().configFile, std::ios::binary) << text;
    }
    std::string readFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The raw stored value of a setting (sealed values stay sealed).
    std::string storedValue(std::string_view key) {
        auto stmt = database().prepare("SELECT value FROM settings WHERE key = ?");
        stmt->bind(1, key);
        return stmt->step() == Step::Row ? stmt->text(0) : "<absent>";
    }

    testing::TempDir dir_;
    std::unique_ptr<Database> database_;
};

// DbFixture whose connections give up on another's lock after 50 ms instead of 5 s, for tests of a
// database held busy past the timeout.
class BusyDbFixture : public DbFixture {
protected:
    void SetUp() override {
        setBusyTimeoutForTesting(std::chrono::milliseconds(50));
        DbFixture::SetUp();
    }
    void TearDown() override {
        DbFixture::TearDown();
        setBusyTimeoutForTesting(kBusyTimeout);
    }
    // Holds the write lock on a connection of the test's own, as another process or a long
    // transaction would, until the connection goes.
    std::unique_ptr<Connection> holdWriteLock() {
        auto connection = database().connect();
        EXPECT_TRUE(connection);
        if (!connection) return nullptr;
        EXPECT_TRUE(execute(**connection, "BEGIN IMMEDIATE").ok());
        return std::move(*connection);
    }
};

}  // namespace vyrn::db
