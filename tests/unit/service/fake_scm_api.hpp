// An ScmApi for tests: a service manager holding at most one service, answering from a script,
// recording every call and keeping Windows's rule that a deleted service's name stays taken until
// the last handle to it is released.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service/scm_api.hpp"

namespace vyrn::service {

inline const std::string kNoSuchService = "The specified service does not exist as an installed service.";

// The machine's service manager; the fake API's objects all act on one of these.
struct FakeScm {
    // The registered service.
    bool registered = false;
    // Handed back by FakeScmService::commandLine; set through registeredWith, by a test or by
    // createService.
    std::string commandLine;
    // Filled by a successful createService alone, so a service preset with registeredWith leaves
    // it empty.
    std::optional<ServiceRegistration> created;
    // Stays empty until setRecoveryActions succeeds.
    std::optional<RecoveryActions> recovery;

    // Answers. Queries take `states` in turn, the last from then on.
    std::optional<platform::Error> connectError;
    // Must hold at least one answer, since queryState reads the front without checking. With
    // StopPending, Stopped the first query gives StopPending and every later one Stopped.
    std::deque<platform::Result<ServiceState>> states{ServiceState::Stopped};
    // What stop() returns; it has no effect on `states`, so a test scripts the later queries
    // itself.
    platform::Result<ServiceState> stopAnswer = ServiceState::StopPending;
    std::optional<platform::Error> startError;
    std::optional<platform::Error> deleteError;
    std::optional<platform::Error> createError;
    std::optional<platform::Error> recoveryError;
    platform::Result<bool> administrator = true;

    // "connect", "open NAME", "query", "stop", "start", "config", "delete", "create NAME",
    // "recovery", "close service", "close manager".
    std::vector<std::string> calls;
    // Handles now open, counted by the constructors and destructors below; both are back at 0 once
    // the code under test has released everything.
    int openManagers = 0;
    int openServices = 0;
    // Set by remove() and cleared when the last service handle closes; until then `registered`
    // stays true.
    bool markedForDeletion = false;

    // Puts a service in place without going through the API, so nothing is added to `calls`.
    void registeredWith(std::string line) {
        registered = true;
        commandLine = std::move(line);
    }
    void statesInTurn(std::vector<platform::Result<ServiceState>> answers) {
        states.assign(answers.begin(), answers.end());
    }
};

// One open service handle, whose lifetime stands for the handle's. It keeps a reference, so the
// FakeScm must outlive it.
class FakeScmService final : public ScmService {
public:
    explicit FakeScmService(FakeScm& scm) : scm_(scm) { ++scm_.openServices; }
    ~FakeScmService() override {
        scm_.calls.push_back("close service");
        // The deletion takes effect here. With two handles open, remove() followed by one close
        // leaves a count of 1 and the name still taken; the second close reaches 0 and frees it.
        if (--scm_.openServices == 0 && scm_.markedForDeletion) {
            scm_.registered = false;
            scm_.markedForDeletion = false;
        }
    }

    platform::Result<ServiceState> queryState() override {
        scm_.calls.push_back("query");
        auto answer = scm_.states.front();
        // The last answer is left in place, so polling can go on for any number of queries.
        if (scm_.states.size() > 1) scm_.states.pop_front();
        return answer;
    }
    platform::Result<ServiceState> stop() override {
        scm_.calls.push_back("stop");
        return scm_.stopAnswer;
    }
    platform::Status start() override {
        scm_.calls.push_back("start");
        // Neither outcome touches `states`: a started service reports Running only if the script
        // says so.
        if (scm_.startError) return *scm_.startError;
        return {};
    }
    platform::Result<std::string> commandLine() override {
        scm_.calls.push_back("config");
        return scm_.commandLine;
    }
    platform::Status remove() override {
        scm_.calls.push_back("delete");
        if (scm_.deleteError) return *scm_.deleteError;
        // Only marks the service, because the handle used for this call is itself still open.
        scm_.markedForDeletion = true;
        return {};
    }
    platform::Status setRecoveryActions(const RecoveryActions& actions) override {
        scm_.calls.push_back("recovery");
        if (scm_.recoveryError) return *scm_.recoveryError;
        // Reached only on success, so a refused call leaves the earlier actions in place.
        scm_.recovery = actions;
        return {};
    }

private:
    FakeScm& scm_;
};

class FakeScmConnection final : public ScmConnection {
public:
    explicit FakeScmConnection(FakeScm& scm) : scm_(scm) { ++scm_.openManagers; }
    ~FakeScmConnection() override {
        scm_.calls.push_back("close manager");
        --scm_.openManagers;
    }

    platform::Result<std::unique_ptr<ScmService>> openService(std::string_view name) override {
        scm_.calls.push_back("open " + std::string(name));
        // A service marked for deletion is still registered and can be opened here, which adds a
        // handle and puts off its removal.
        if (!scm_.registered) return platform::Error(kNoSuchService);
        return std::unique_ptr<ScmService>(std::make_unique<FakeScmService>(scm_));
    }
    platform::Result<std::unique_ptr<ScmService>> createService(const ServiceRegistration& registration) override {
        scm_.calls.push_back("create " + registration.name);
        if (scm_.createError) return *scm_.createError;
        // Must come before the check of `registered`: a marked service is still registered and
        // would otherwise be reported as already existing.
        if (scm_.markedForDeletion) return platform::Error("The specified service has been marked for deletion.");
        if (scm_.registered) return platform::Error("The specified service already exists.");
        scm_.registeredWith(registration.commandLine);
        scm_.created = registration;
        return std::unique_ptr<ScmService>(std::make_unique<FakeScmService>(scm_));
    }

private:
    FakeScm& scm_;
};

// Connections made from here all act on the same FakeScm, so what one registers the next one sees.
class FakeScmApi final : public ScmApi {
public:
    explicit FakeScmApi(FakeScm& scm) : scm_(scm) {}

    platform::Result<std::unique_ptr<ScmConnection>> connect() override {
        scm_.calls.push_back("connect");
        // A refused connect makes no connection object, so openManagers does not change and no
        // "close manager" follows.
        if (scm_.connectError) return *scm_.connectError;
        return std::unique_ptr<ScmConnection>(std::make_unique<FakeScmConnection>(scm_));
    }
    // Not recorded in `calls`, so expected call lists need no entry for it.
    platform::Result<bool> isAdministrator() override { return scm_.administrator; }

private:
    FakeScm& scm_;
};

}  // namespace vyrn::service
