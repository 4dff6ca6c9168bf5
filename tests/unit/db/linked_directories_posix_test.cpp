// A program directory whose etc/ and var/ are symbolic links to directories elsewhere, as the
// Debian package lays out /opt/vyrn (etc -> /etc/opt/vyrn, var -> /var/opt/vyrn): backups,
// restores and purges work through the links.
#include <gtest/gtest.h>

#include <filesystem>

#include "db/backup_files.hpp"
#include "db/backup_restore.hpp"
#include "db/rule_groups.hpp"
#include "platform/paths.hpp"
#include "unit/db/db_fixture.hpp"

namespace vyrn::db {
namespace {

namespace fs = std::filesystem;

// Lays out the linked program directory and gives the test a way to change the groups and read
// them back.
class LinkedDirectories : public DbFixture {
protected:
    void SetUp() override {
        // The directories and both links have to exist before openProgramIn runs, so that the
        // database file is created through var/. The test relies on that when it looks for
        // nxrules.db under var-opt/vyrn.
        const fs::path program = dir_.path() / "opt" / "vyrn";
        fs::create_directories(program);
        fs::create_directories(dir_.path() / "etc-opt" / "vyrn");
        fs::create_directories(dir_.path() / "var-opt" / "vyrn");
        fs::create_directory_symlink(dir_.path() / "etc-opt" / "vyrn", program / "etc");
        fs::create_directory_symlink(dir_.path() / "var-opt" / "vyrn", program / "var");
        openProgramIn(program);
    }
    void addGroup(const std::string& name) {
        Profile group;
        group.ProfileId = name;
        createProfile(database(), group);
    }
    std::vector<std::string> groups() {
        std::vector<std::string> names;
        for (const auto& group : getProfiles(database())) names.push_back(group.ProfileId);
        return names;
    }
    // The backup folder by its real path, past the link, so a check here cannot be met by a folder
    // made in place of var/.
    fs::path realBackupDir() const { return dir_.path() / "var-opt" / "vyrn" / "backup"; }
};

TEST_F(LinkedDirectories, BackupRestoreAndPurgeWorkThroughTheLinks) {
    addGroup("Kept");
    auto backedUp = backupDatabase(database());
    ASSERT_TRUE(backedUp.ok()) << backedUp.error().text();
    auto backups = getBackupFiles();
    ASSERT_TRUE(backups);
    ASSERT_EQ(backups->size(), 1u);
    EXPECT_TRUE(fs::exists(realBackupDir() / (*backups)[0])) << "the backup is in the linked directory";

    // Added after the backup, so the restore has something to undo: the groups go from Kept and
    // Later back to Kept alone.
    addGroup("Later");
    auto restored = restoreDatabase(database(), (*backups)[0]);
    ASSERT_TRUE(restored.ok()) << restored.error().text();
    EXPECT_EQ(groups(), (std::vector<std::string>{"Kept"}));
    EXPECT_TRUE(fs::is_symlink(platform::programPaths().varDir)) << "the restore renamed inside var/, not over it";
    EXPECT_TRUE(fs::exists(dir_.path() / "var-opt" / "vyrn" / "nxrules.db"));

    // The purge takes the files and leaves the folder, as fs::is_empty throws for a path that does
    // not exist.
    ASSERT_TRUE(purgeBackups().ok());
    EXPECT_TRUE(fs::is_empty(realBackupDir()));
}

}  // namespace
}  // namespace vyrn::db
