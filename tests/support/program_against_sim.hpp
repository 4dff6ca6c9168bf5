// The real binary in a sandbox of its own, set up the way an administrator leaves it: the VMS
// account in etc/config.json and the VMS's port (an in-process simulator's) in the database.
// Header-only: users link vyrn_vms_sim and SQLite themselves.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "support/process.hpp"
#include "vms_sim/vms_simulator.hpp"

namespace vyrn::test {

class ProgramAgainstSim {
public:
    ProgramAgainstSim(const std::filesystem::path& binary, const vms_sim::VmsSimulator& sim)
        : sandbox_(binary), port_(freePort()), adminName_(sim.adminName()), adminPassword_(sim.adminPassword()) {
        sandbox_.writeFile(
            "etc/config.json",
            nlohmann::json{{"Username", adminName_}, {"Password", adminPassword_}, {"Port", std::to_string(port_)}}
                .dump());
        std::filesystem::create_directories(sandbox_.path("var"));
        sqlite3* db = nullptr;
        sqlite3_open_v2(sandbox_.path("var/nxrules.db").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr);
        std::string seed =
            "CREATE TABLE IF NOT EXISTS settings (ID INTEGER PRIMARY KEY AUTOINCREMENT, key TEXT UNIQUE NOT NULL, "
            "value TEXT); INSERT INTO settings(key, value) VALUES('NxPort', '" +
            std::to_string(sim.port()) + "')";
        sqlite3_exec(db, seed.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    Sandbox& sandbox() { return sandbox_; }
    int port() const { return port_; }

    // Starts the program, outside any service manager, and waits (bounded) until its port answers;
    // its output goes to the sandbox.
    std::unique_ptr<Process> start(Millis timeout = 30s) {
        ProcessOptions options;
        options.env["VYRNUUID"] = "0badc0de-1234-5678-9abc-def0123456";
        options.env["NOTIFY_SOCKET"] = std::nullopt;
        options.env["INVOCATION_ID"] = std::nullopt;
        options.logDir = sandbox_.dir();
        auto process = std::make_unique<Process>(sandbox_.executable(), options);
        if (!waitForPort(port_, timeout)) return nullptr;
        return process;
    }

    // Logs in through the login form as the VMS administrator: the Cookie header's value, or
    // empty text when the login failed.
    std::string logIn() const {
        auto login = httpRequest(port_, "POST", "/login.html", "username=" + adminName_ + "&password=" + adminPassword_,
                                 {{"Content-Type", "application/x-www-form-urlencoded"}});
        std::string setCookie = login.header("Set-Cookie");
        std::string cookie = setCookie.substr(0, setCookie.find(';'));
        return cookie.size() > std::string("vyrn-runtime-guid=").size() ? cookie : std::string();
    }

private:
    Sandbox sandbox_;
    int port_;
    std::string adminName_;
    std::string adminPassword_;
};

}  // namespace vyrn::test
