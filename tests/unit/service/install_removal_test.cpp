// The removal of an installation by what the installer's marker records: only what the installer
// placed goes, with the configuration and the database when purged, whatever else is there.
#include "service/install_removal.hpp"

#include <gtest/gtest.h>

#include "service/install_marker.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "unit/service/service_test_files.hpp"

namespace vyrn::service {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using testfiles::filesUnder;
using testfiles::writeFile;

// The entries handed to removeInstalledFiles as placed by the installer. The test creates all
// three in every case, tzdata as a directory with a file in it, and no expected list below names
// them, so they have to go whether or not the directory is purged.
constexpr std::string_view kPlaced[] = {"vyrn", "vyrn.new", "tzdata"};

const InstallRecord kFreshDirectory{.madeDirectory = true, .madeEtc = true, .madeConfig = true, .madeVar = true};
// madeDirectory is not set here, which stands for a directory that was there before the install
// and so has to outlive a purge.
const InstallRecord kFoundDirectory{.madeEtc = true, .madeConfig = true, .madeVar = true};

// Both lists hold paths in the form filesUnder returns, relative and with each directory as an
// entry of its own, so var/backup is listed beside the file in it.
const Lines kData = {"etc", "etc/config.json", "var", "var/backup", "var/backup/nxrules_backup_1.db", "var/nxrules.db"};
const Lines kOthers = {"notes.txt", "scripts", "scripts/run.sh"};

// A path as the log shows it: quoted when it holds blanks, backslashes then escaped.
std::string logged(const fs::path& path) { return platform::detail::quoteIfNeeded(path.string()); }

// Sorts the result because filesUnder returns sorted names and the comparison goes by order.
// Duplicates are kept, so the parts must not overlap: a case that has kData adds only
// etc/own.conf, not etc again.
Lines joined(std::initializer_list<Lines> parts) {
    Lines all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    std::sort(all.begin(), all.end());
    return all;
}

TEST(InstallRemoval, OnlyWhatTheInstallerPlacedGoes) {
    const std::string earlierMarker = "made by the vyrn installer; uninstall may remove this directory\n";
    struct Case {
        std::string name;
        std::string marker;
        bool others;         // the directory holds files the installer did not place
        bool ownConfigFile;  // etc/ was there before the install with a file of the administrator's
        bool purge;
        Lines left;             // empty: the directory is gone
        Lines leftWithWarning;  // of etc and var
    };
    // The config file counts as made but etc does not: the purge takes etc/config.json and leaves
    // etc with own.conf in it, with one warning for etc.
    const InstallRecord foundWithEtc{.madeConfig = true, .madeVar = true};
    const std::vector<Case> cases = {
        {"made, kept",
         installMarkerText(kFreshDirectory),
         false,
         false,
         false,
         joined({kData, {".vyrn-installed"}}),
         {}},
        {"made, purged", installMarkerText(kFreshDirectory), false, false, true, {}, {}},
        {"made, files put there later, purged", installMarkerText(kFreshDirectory), true, false, true, kOthers, {}},
        {"found, kept",
         installMarkerText(kFoundDirectory),
         true,
         false,
         false,
         joined({kData, kOthers, {".vyrn-installed"}}),
         {}},
        {"found, purged", installMarkerText(kFoundDirectory), true, false, true, kOthers, {}},
        {"found with its etc, purged",
         installMarkerText(foundWithEtc),
         true,
         true,
         true,
         joined({kOthers, {"etc", "etc/own.conf"}}),
         {"etc"}},
        {"found with its etc, kept",
         installMarkerText(foundWithEtc),
         true,
         true,
         false,
         joined({kData, kOthers, {"etc/own.conf", ".vyrn-installed"}}),
         {}},
        {"earlier release's marker, kept", earlierMarker, true, false, false, joined({kData, kOthers}), {}},
        {"earlier release's marker, purged",
         earlierMarker,
         true,
         false,
         true,
         joined({kData, kOthers}),
         {"etc", "var"}},
    };
    for (const auto& c : cases) {
        testing::TempDir temp;
        // Captures from Warn upwards, so the comparison at the end of the loop sees warnings alone
        // and fails on an unexpected one.
        testing::LogCapture logs(platform::LogLevel::Warn);
        const fs::path dir = temp.path() / "vyrn";
        writeFile(dir / "vyrn", "program");
        writeFile(dir / "vyrn.new", "a copy left by a crash");
        writeFile(dir / "tzdata" / "version", "2026b\n");
        writeFile(dir / ".vyrn-installed", c.marker);
        writeFile(dir / "etc" / "config.json", "{\"Port\":\"7001\"}\n");
        writeFile(dir / "var" / "nxrules.db", "rules");
        writeFile(dir / "var" / "backup" / "nxrules_backup_1.db", "backup");
        if (c.ownConfigFile) writeFile(dir / "etc" / "own.conf", "mine");
        if (c.others) {
            writeFile(dir / "notes.txt", "mine");
            writeFile(dir / "scripts" / "run.sh", "#!/bin/sh\n");
        }

        auto removed = removeInstalledFiles(dir, kPlaced, c.purge);

        ASSERT_TRUE(removed.ok()) << c.name << ": " << removed.error().text();
        // filesUnder gives an empty list both for an empty directory and for a missing one, so
        // only this check shows that the directory itself went.
        EXPECT_EQ(fs::exists(dir), !c.left.empty()) << c.name;
        EXPECT_EQ(filesUnder(dir), c.left) << c.name;
        if (c.others) {
            EXPECT_EQ(testfiles::readFile(dir / "notes.txt"), "mine") << c.name;
        }
        Lines warnings;
        // The expected lines follow the order of leftWithWarning, etc before var. A case with an
        // empty list therefore demands that nothing was logged as a warning.
        for (const auto& name : c.leftWithWarning) {
            warnings.push_back("level=WARN msg=\"Left in place\" path=" + logged(dir / name) +
                               " reason=\"it was there before the install\"");
        }
        EXPECT_EQ(logs.linesWithoutTime(), warnings) << c.name;
    }
}

}  // namespace
}  // namespace vyrn::service
