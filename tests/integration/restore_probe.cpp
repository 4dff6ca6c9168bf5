// A helper process for the restore crash test: makes a program database of a given content, or
// restores a backup into a program directory and says when it starts and how long it took, so
// the test can kill it part of the way through.
//
//   restore_probe make <database file> <marker> <rows>
//   restore_probe restore <program directory> <backup file name>
#include <chrono>
#include <cstdio>
#include <string>

#include "db/backup_restore.hpp"
#include "db/program_database.hpp"
#include "db/schema.hpp"
#include "db/settings.hpp"
#include "db/statements.hpp"
#include "platform/paths.hpp"

using namespace vyrn;

int main(int argc, char** argv) {
    if (argc != 5 && argc != 4) return 2;
    const std::string mode = argv[1];
    if (mode == "make" && argc == 5) {
        auto database = db::openDatabaseAt(argv[2]);
        if (!database) return 1;
        db::createSchema(**database);
        db::createSetting(**database, "marker", argv[3]);
        // Bulk that makes the copies take a while.
        db::dbExec(**database,
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                       std::to_string(std::stoi(argv[4])) +
                       ") INSERT INTO settings (key, value) SELECT 'filler-' || i, printf('%.400c', 'f') FROM n");
        return (*database)->close().ok() ? 0 : 1;
    }
    if (mode == "restore" && argc == 4) {
        platform::setProgramPathsForTesting(argv[2]);
        auto database = db::openDatabaseAt(platform::programPaths().dbFile.string());
        if (!database) return 1;
        std::printf("restoring\n");
        std::fflush(stdout);
        const auto started = std::chrono::steady_clock::now();
        auto status = db::restoreDatabase(**database, argv[3]);
        const auto took =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
        std::printf("%s in %lld us\n", status.ok() ? "restored" : status.error().text().c_str(),
                    static_cast<long long>(took.count()));
        std::fflush(stdout);
        return status.ok() ? 0 : 1;
    }
    return 2;
}
