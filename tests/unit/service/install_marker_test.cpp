// The installer's marker: the record of what the installer made, written and read back, and the
// markers of earlier releases read as a record of nothing made.
#include "service/install_marker.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "unit/service/service_test_files.hpp"

namespace vyrn::service {
namespace {

namespace fs = std::filesystem;

// Spelled out in full here, so a change to the heading's wording shows up as a failure.
const std::string kHeading =
    "made by the vyrn installer; uninstall removes the program and, of the rest, only what is listed as made\n";

TEST(InstallMarker, TheTextListsWhatWasMadeAndReadsBackTheSame) {
    struct Case {
        InstallRecord record;
        std::string listed;
    };
    // The lines come in a fixed order, the directory itself as "." first and var last, and a part
    // that was not made has no line. The empty record therefore gives the heading alone.
    const std::vector<Case> cases = {
        {{}, ""},
        {{.madeDirectory = true, .madeEtc = true, .madeConfig = true, .madeVar = true},
         "made: .\nmade: etc\nmade: etc/config.json\nmade: var\n"},
        {{.madeEtc = true, .madeConfig = true, .madeVar = true}, "made: etc\nmade: etc/config.json\nmade: var\n"},
        {{.madeConfig = true}, "made: etc/config.json\n"},
        {{.madeDirectory = true, .madeVar = true}, "made: .\nmade: var\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(installMarkerText(c.record), kHeading + c.listed);
        // The heading also starts with "made", but without the colon, so reading it back adds
        // nothing to the record.
        EXPECT_EQ(parseInstallMarker(installMarkerText(c.record)), c.record) << c.listed;
    }
}

TEST(InstallMarker, OnlyTheNamesItWritesCount) {
    struct Case {
        std::string text;
        InstallRecord record;
    };
    // A name counts only as an exact line. "etc/", "var/backup", a missing or leading space and
    // capitals all record nothing, so a damaged marker leads to less being removed, not more. A
    // carriage return at the line's end, a missing final newline, repeats and unknown lines do no
    // harm.
    const std::vector<Case> cases = {
        // Earlier releases' marker: it was written into every install directory, made or found.
        {"made by the vyrn installer; uninstall may remove this directory\n", {}},
        {"", {}},
        {"made: ..\nmade: /\nmade: etc/\nmade: var/backup\nmade:var\n made: etc\nMADE: .\n", {}},
        {"made: .\r\nmade: var\r\n", {.madeDirectory = true, .madeVar = true}},
        {kHeading + "made: etc", {.madeEtc = true}},
        {"made: var\nmade: var\nsomething later\n", {.madeVar = true}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseInstallMarker(c.text), c.record) << c.text;
}

TEST(InstallMarker, AReinstallKeepsWhatAnEarlierInstallMade) {
    InstallRecord earlier{.madeDirectory = true, .madeEtc = true};
    // Merging is a union: a part counts as made if either install made it.
    earlier |= InstallRecord{.madeConfig = true};
    EXPECT_EQ(earlier, (InstallRecord{.madeDirectory = true, .madeEtc = true, .madeConfig = true}));
    // A reinstall that found everything in place brings an empty record, which must not clear the
    // earlier flags.
    earlier |= InstallRecord{};
    EXPECT_EQ(earlier, (InstallRecord{.madeDirectory = true, .madeEtc = true, .madeConfig = true}));
}

TEST(InstallMarker, ADirectoryWithoutAMarkerRecordsNothing) {
    testing::TempDir temp;
    const fs::path dir = temp.path() / "vyrn";
    // The directory itself does not exist yet; that too is a successful read of an empty record,
    // not an error.
    auto missing = readInstallRecord(dir);
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(*missing, InstallRecord{});
    EXPECT_FALSE(holdsInstallerMarker(dir));

    testfiles::writeFile(dir / ".vyrn-installed", kHeading + "made: .\nmade: var\n");
    auto read = readInstallRecord(dir);
    ASSERT_TRUE(read.ok()) << read.error().text();
    EXPECT_EQ(*read, (InstallRecord{.madeDirectory = true, .madeVar = true}));
    EXPECT_TRUE(holdsInstallerMarker(dir));

    // A directory of that name is no marker.
    fs::remove(dir / ".vyrn-installed");
    fs::create_directories(dir / ".vyrn-installed");
    EXPECT_FALSE(holdsInstallerMarker(dir));
    // Reading through * expects success here: a directory in the marker's place gives the empty
    // record, just as a missing marker does.
    EXPECT_EQ(*readInstallRecord(dir), InstallRecord{});
}

}  // namespace
}  // namespace vyrn::service
