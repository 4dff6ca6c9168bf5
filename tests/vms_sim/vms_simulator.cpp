/*
 * Ties the simulated VMS together: HTTPS requests reach Impl::answer(), are routed against the
 * state, and the generic events they add are matched with rules whose actions go to the
 * ActionRunner. The runner comes back through ActionHost, using dispatch() for calls to the
 * server's own API and record() for outcomes, which wake waitForActions(). The test-facing methods
 * read and change the same state under the same mutex, and the faults they set decide whether
 * answer() routes a request at all. start() makes the runner, then the HTTPS server, then the
 * optional control API; stop() takes them down in the opposite order.
 */
#include "vms_sim/vms_simulator.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>

#include "http/http_server.hpp"
#include "platform/crypto.hpp"
#include "platform/log.hpp"
#include "vms_sim/action_runner.hpp"
#include "vms_sim/control_api.hpp"
#include "vms_sim/router.hpp"
#include "vms_sim/rule_matching.hpp"
#include "vms_sim/rule_shapes.hpp"
#include "vms_sim/tls_server.hpp"

namespace vyrn::vms_sim {

namespace {
// Drops the query and whatever follows "login/sessions/": "/rest/v4/login/sessions/abc?x=1"
// becomes "/rest/v4/login/sessions/...". Other paths keep all but their query.
std::string tokenFreePath(const std::string& target) {
    std::string path = target.substr(0, target.find('?'));
    auto sessions = path.find("login/sessions/");
    if (sessions != std::string::npos) path = path.substr(0, sessions) + "login/sessions/...";
    return path;
}

}  // namespace

// One mutex guards the state, the faults and the records; it is never held while the
// transports are told to change (they wait for their I/O thread, which may be waiting for it),
// nor while rule actions run (their receivers call the simulator back).
struct VmsSimulator::Impl {
    SimOptions options;
    // Holds why makeSimState() failed, until start() can return it; a constructor has no status to
    // give back.
    platform::Status setupError;

    mutable std::mutex mutex;
    std::condition_variable recorded;  // an action record was added
    // Empty only when setup failed. start() refuses in that case, so the request handlers, which
    // run only after a start, use it without a check.
    std::optional<SimState> state;
    Faults faults;
    std::vector<RecordedRequest> requests;
    std::vector<ActionRecord> actions;
    std::vector<Notification> notifications;
    // Grows through advanceClock(), so tests can outlive a session without waiting: 3600 s here
    // ends one that had 1800 s left.
    std::chrono::seconds clockOffset{0};

    // Made before the transports start and dropped after they stop, so their threads may use it.
    std::unique_ptr<ActionRunner> runner;
    std::unique_ptr<TlsServer> tls;
    std::unique_ptr<http::HttpServer> control;

    // Reads clockOffset, so the caller must hold the mutex.
    TimePoint now() const { return SimClock::now() + clockOffset; }

    // The actions of the rules fired by the generic events recorded from `firstEvent` on.
    // Called with the mutex held.
    std::vector<PlannedAction> actionsForEventsFrom(std::size_t firstEvent, int depth) const {
        std::vector<PlannedAction> out;
        // `firstEvent` is the event count from before the request was routed. With 3 events stored
        // and one added, only index 3 is looked at; if the request added none, the loop does not
        // run. An event that matches two rules gives two actions.
        for (std::size_t i = firstEvent; i < state->events.size(); ++i) {
            const GenericEvent& event = state->events[i];
            EventTexts texts{event.caption, event.description, event.source};
            for (const StoredRule* rule : rulesForGenericEvent(state->rules, texts)) {
                // Planned while the mutex is still held, before another request can change the
                // rules these pointers came from.
                out.push_back(planAction(*rule, texts, depth));
            }
        }
        return out;
    }

    Answer answer(const http::HttpRequest& request) {
        Answer out;
        std::vector<PlannedAction> fired;
        {
            std::lock_guard lock(mutex);
            // Recorded before any fault is looked at, so stalled and forced requests show up in
            // requests() too. Of the Authorization header only its presence is kept, not its
            // value.
            requests.push_back(
                {request.method, request.target, request.body, !request.header("Authorization").empty()});
            // Applies to forced answers as well as routed ones; a stalled request is never
            // answered, so there it has no effect.
            out.delay = faults.delay;
            // Stall comes first, then a forced answer, then routing. Only routing touches the
            // state, so a request met by one of the first two logs nobody in, stores no event and
            // fires no rule.
            if (faults.stall) {
                out.stall = true;
            } else if (auto forced = forcedAnswer(faults)) {
                out.response = std::move(*forced);
            } else {
                std::size_t firstEvent = state->events.size();
                out.response = toHttpResponse(routeRequest(*state, request, now()));
                fired = actionsForEventsFrom(firstEvent, 0);
            }
            // The path alone: a session lookup carries a token in its path, and tokens stay out of logs.
            platform::logDebug("VMS simulator request", {{"method", request.method},
                                                         {"path", tokenFreePath(request.target)},
                                                         {"status", out.stall ? 0 : out.response.status}});
        }
        // Outside the lock, because the runner's actions come back through dispatch() and
        // record(), which take the mutex.
        if (runner) runner->enqueue(std::move(fired));
        return out;
    }

    // A rule action calling the server's own API. Faults do not apply: they stand for what a
    // client meets on the network.
    DispatchResult dispatch(const InternalRequest& internal) {
        // No Authorization header is made: the credentials are compared with the user list below,
        // and the request is routed as Caller::Server.
        http::HttpRequest request;
        request.method = internal.method;
        request.target = internal.target;
        request.body = internal.body;
        request.headers.push_back({"Content-Type", internal.contentType});
        bool withCredentials = internal.credentials && !internal.credentials->first.empty();

        DispatchResult out;
        std::lock_guard lock(mutex);
        requests.push_back({request.method, request.target, request.body, withCredentials, true});
        // Absent credentials pass this check. Present ones must match a user, or the call ends
        // with the unauthorized status, unrouted and firing nothing.
        if (internal.credentials &&
            !state->users.passwordMatches(internal.credentials->first, internal.credentials->second)) {
            out.status = errorReply(ErrorId::unauthorized, "Unauthorized").status;
        } else {
            std::size_t firstEvent = state->events.size();
            out.status = routeRequest(*state, request, now(), Caller::Server).status;
            // The follow-up actions are returned to the runner rather than queued here. Their
            // depth is one more than the caller's: an action at depth 0 that creates an event
            // leads to actions at depth 1, and those to depth 2.
            out.fired = actionsForEventsFrom(firstEvent, internal.depth + 1);
        }
        platform::logDebug("VMS simulator request", {{"method", request.method},
                                                     {"path", tokenFreePath(request.target)},
                                                     {"status", out.status},
                                                     {"internal", true}});
        return out;
    }

    void record(ActionRecord action, std::optional<Notification> notification) {
        {
            // Both go in under one lock, so once waitForActions() has seen an action,
            // notifications() already holds the message that came with it.
            std::lock_guard lock(mutex);
            actions.push_back(std::move(action));
            if (notification) notifications.push_back(std::move(*notification));
        }
        // After the unlock, so a woken waiter can take the mutex straight away.
        recorded.notify_all();
    }

    ActionHost actionHost() {
        // The callbacks keep a plain pointer to Impl, so the runner must be gone before Impl is;
        // the destructor sees to that through stop(). The port is asked for at call time because
        // the runner is made before the port is known.
        return ActionHost{
            [this] {
                std::lock_guard lock(mutex);
                return state->port;
            },
            [this](const InternalRequest& r) { return dispatch(r); },
            [this](ActionRecord a, std::optional<Notification> n) { record(std::move(a), std::move(n)); }};
    }
};

VmsSimulator::VmsSimulator(SimOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    auto state = makeSimState(impl_->options);
    if (state) {
        impl_->state.emplace(std::move(*state));
    } else {
        impl_->setupError = state.error();
    }
}

VmsSimulator::~VmsSimulator() { stop(); }

platform::Status VmsSimulator::start() {
    if (!impl_->setupError.ok()) return impl_->setupError;
    // `tls` is stored only after the HTTPS server has started and is cleared by stop(), so it
    // doubles as the mark of a running simulator.
    if (impl_->tls) return platform::Error("failed to start the VMS simulator: already running");
    auto identity = makeSelfSignedIdentity("localhost");
    if (!identity) return platform::Error("failed to start the VMS simulator", identity.error());

    impl_->runner = std::make_unique<ActionRunner>(impl_->actionHost());
    auto tls = std::make_unique<TlsServer>(
        std::move(*identity), [impl = impl_.get()](const http::HttpRequest& r) { return impl->answer(r); });
    if (auto failed = tls->start("127.0.0.1", impl_->options.port); !failed.ok()) {
        // With the runner gone, pressSoftTrigger() reports that the simulator is not running, and
        // start() can be tried again.
        impl_->runner.reset();
        return platform::Error("failed to start the VMS simulator", failed.error());
    }
    bool startDown = false;
    {
        // The HTTPS server is already taking requests here, and their handlers use the same state,
        // so even this part of the start needs the lock.
        std::lock_guard lock(impl_->mutex);
        impl_->state->port = tls->port();
        // Only now is the port known; this server lists it unless a test gave it endpoints.
        SimServer* self = findServer(impl_->state->servers, impl_->state->serverId);
        if (self && self->endpoints.empty()) self->endpoints = {localEndpoint(tls->port())};
        startDown = impl_->faults.down;
    }
    // Down before start: the port is bound once, so port() is known, and closed again at once.
    if (startDown) (void)tls->setListening(false);
    impl_->tls = std::move(tls);

    if (impl_->options.controlPort) {
        // In place before it listens: its handlers read it (controlPort()) from the first request on.
        impl_->control =
            std::make_unique<http::HttpServer>([this](http::HttpResponse& response, const http::HttpRequest& request) {
                handleControlRequest(*this, response, request);
            });
        if (auto failed = impl_->control->listen("127.0.0.1", *impl_->options.controlPort); !failed.ok()) {
            // Takes down the HTTPS server and the runner again, so a failed start leaves nothing
            // running.
            stop();
            return platform::Error("failed to start the VMS simulator's control API", failed.error());
        }
    }
    return {};
}

void VmsSimulator::stop() {
    // The control API goes first, as its handlers call into this object, then the HTTPS server, so
    // that no new request can hand actions to the runner. Parts that are not there are skipped,
    // which makes a repeated call harmless. State and records stay readable afterwards.
    if (impl_->control) {
        (void)impl_->control->shutdown(std::chrono::seconds(5));
        impl_->control.reset();
    }
    if (impl_->tls) {
        impl_->tls->stop();
        impl_->tls.reset();
    }
    // Done without the mutex, which an action still under way may need in dispatch() or record().
    impl_->runner.reset();
}

// 0 when not running. While the `down` fault is on it still gives the bound port, since the TLS
// server remembers it.
std::uint16_t VmsSimulator::port() const { return impl_->tls ? impl_->tls->port() : 0; }

std::uint16_t VmsSimulator::controlPort() const { return impl_->control ? impl_->control->port() : 0; }

// Useful only after start(); before that the port in it is 0.
std::string VmsSimulator::baseUrl() const { return "https://127.0.0.1:" + std::to_string(port()) + "/"; }

// This and the three getters below give an empty string when setup failed.
std::string VmsSimulator::serverId() const { return impl_->state ? impl_->state->serverIdBraced() : std::string(); }

std::string VmsSimulator::serverIdHex() const { return impl_->state ? impl_->state->serverIdHex() : std::string(); }

std::string VmsSimulator::version() const { return impl_->state ? impl_->state->version.shortText() : std::string(); }

std::string VmsSimulator::fullVersion() const {
    return impl_->state ? impl_->state->version.fullText() : std::string();
}

std::string VmsSimulator::adminName() const { return impl_->options.adminName; }

std::string VmsSimulator::adminPassword() const { return impl_->options.adminPassword; }

void VmsSimulator::addUser(const std::string& name, const std::string& password, bool admin) {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->state) return;
    const User* existing = impl_->state->users.find(name);
    // An existing user keeps its ID and owner flag and gets the new password and admin flag. All
    // that is needed from `existing` is copied here, before put() changes the store it points
    // into.
    User user{existing ? existing->id : std::string(), name, password, admin, existing && existing->owner};
    if (user.id.empty()) {
        auto id = platform::uuidV4();
        // Falls back to the name as the ID when no UUID can be made.
        user.id = id ? *id : name;
    }
    impl_->state->users.put(std::move(user));
}

void VmsSimulator::putDevice(const SimDevice& device) {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->state) return;
    SimDevice copy = device;
    // A device given without a server is placed on this one.
    if (copy.serverId.empty()) copy.serverId = impl_->state->serverId;
    // Qualified, because inside the class the plain name means this member function.
    vms_sim::putDevice(impl_->state->devices, std::move(copy));
}

void VmsSimulator::clearDevices() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->state) impl_->state->devices.clear();
}

std::vector<SimDevice> VmsSimulator::devices() const {
    std::lock_guard lock(impl_->mutex);
    // A copy, so the caller can go through it after the lock is released while requests go on
    // changing the state.
    return impl_->state ? impl_->state->devices : std::vector<SimDevice>{};
}

void VmsSimulator::putServer(const SimServer& server) {
    std::lock_guard lock(impl_->mutex);
    if (impl_->state) vms_sim::putServer(impl_->state->servers, server);
}

void VmsSimulator::clearServers() {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->state) return;
    auto& servers = impl_->state->servers;
    // This server's own entry stays, with its endpoints; start() looks it up by the same ID.
    std::erase_if(servers, [&](const SimServer& s) { return s.id != impl_->state->serverId; });
}

std::vector<SimServer> VmsSimulator::servers() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->state ? impl_->state->servers : std::vector<SimServer>{};
}

Faults VmsSimulator::faults() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->faults;
}

platform::Status VmsSimulator::setFaults(const Faults& faults) {
    Faults before;
    {
        std::lock_guard lock(impl_->mutex);
        // The old faults are needed below to tell what changed. The new ones are stored before the
        // transport is touched, so a client that reconnects after a release already meets them.
        before = impl_->faults;
        impl_->faults = faults;
    }
    // Not running: the faults are only stored, and start() applies `down` itself.
    if (!impl_->tls) return {};
    // Only switching the stall off cuts the waiting connections; their clients see a closed
    // connection, not a late answer.
    if (before.stall && !faults.stall) impl_->tls->releaseStalled();
    if (before.down != faults.down) return impl_->tls->setListening(!faults.down);
    return {};
}

namespace {
template <class Change>
void changeFaults(VmsSimulator& sim, Change change) {
    // Starts from the current faults so that the others survive: setDelay() while a stall is on
    // leaves the stall on. The setters built on this return nothing, so a failure goes to the log.
    Faults faults = sim.faults();
    change(faults);
    if (auto failed = sim.setFaults(faults); !failed.ok())
        platform::logError("VMS simulator fault switch failed", {{"err", failed.error().text()}});
}
}  // namespace

void VmsSimulator::setDown(bool down) {
    changeFaults(*this, [&](Faults& f) { f.down = down; });
}
void VmsSimulator::setStall(bool stall) {
    changeFaults(*this, [&](Faults& f) { f.stall = stall; });
}
void VmsSimulator::setDelay(std::chrono::milliseconds delay) {
    changeFaults(*this, [&](Faults& f) { f.delay = delay; });
}
void VmsSimulator::setGarbage(bool garbage) {
    changeFaults(*this, [&](Faults& f) { f.garbage = garbage; });
}
void VmsSimulator::setStatus500(bool on) {
    changeFaults(*this, [&](Faults& f) { f.status500 = on; });
}
void VmsSimulator::setUnauthorized(bool on) {
    changeFaults(*this, [&](Faults& f) { f.unauthorized = on; });
}

void VmsSimulator::expireAllTokens() {
    std::lock_guard lock(impl_->mutex);
    // Uses the simulated time, the same clock the request handlers are given, so earlier
    // advanceClock() calls count.
    if (impl_->state) impl_->state->sessions.expireAll(impl_->now());
}

std::vector<Session> VmsSimulator::issuedSessions() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->state ? impl_->state->sessions.issued() : std::vector<Session>{};
}

void VmsSimulator::advanceClock(std::chrono::seconds by) {
    std::lock_guard lock(impl_->mutex);
    // Steps add up: two calls with 60 s put the clock 120 s ahead. Connection timeouts, answer
    // delays and the wait methods run on real time and do not move with it.
    impl_->clockOffset += by;
}

std::vector<RecordedRequest> VmsSimulator::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

void VmsSimulator::clearRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->requests.clear();
}

std::vector<GenericEvent> VmsSimulator::genericEvents() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->state ? impl_->state->events : std::vector<GenericEvent>{};
}

nlohmann::ordered_json VmsSimulator::rules() const {
    std::lock_guard lock(impl_->mutex);
    auto out = nlohmann::ordered_json::array();
    if (!impl_->state) return out;
    bool modern = impl_->state->version.modernApi();
    // The shape follows the version, not how a rule was saved: on 6.1.0, where both rule APIs
    // serve, a rule from the legacy one is listed in the modern shape too.
    for (const auto& rule : impl_->state->rules.all()) out.push_back(modern ? modernShaped(rule) : legacyShaped(rule));
    return out;
}

platform::Result<std::string> VmsSimulator::addRule(const nlohmann::ordered_json& rule) {
    if (!rule.is_object()) return platform::Error("failed to add a rule: not a JSON object");
    // Input is checked before the lock is taken. The rule then goes straight into the store, so
    // faults do not apply and requests() shows nothing of it.
    auto id = ruleIdFor(rule);
    if (!id) return platform::Error("failed to add a rule", id.error());
    std::lock_guard lock(impl_->mutex);
    // The state is empty only after a failed setup, so setupError holds the reason.
    if (!impl_->state) return platform::Error("failed to add a rule", impl_->setupError.error());
    SimState& state = *impl_->state;
    if (state.version.modernApi()) {
        state.rules.put(*id, RuleShape::Modern, createdModernRule(rule, *id));
    } else {
        state.rules.put(*id, RuleShape::Legacy, savedLegacyRule(nullptr, rule, *id));
    }
    return *id;
}

bool VmsSimulator::removeRule(const std::string& id) {
    std::lock_guard lock(impl_->mutex);
    return impl_->state && impl_->state->rules.remove(id);
}

platform::Result<int> VmsSimulator::pressSoftTrigger(const std::string& name) {
    std::vector<PlannedAction> fired;
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->state || !impl_->runner)
            return platform::Error("failed to press a soft trigger: the simulator is not running");
        for (const StoredRule* rule : rulesForSoftTrigger(impl_->state->rules, name)) {
            // The trigger's name takes the place of the caption; description and source stay
            // empty. Depth 0 marks the start of a chain, as for events from the network.
            fired.push_back(planAction(*rule, EventTexts{name, {}, {}}, 0));
        }
    }
    platform::logDebug("VMS simulator soft trigger pressed", {{"name", name}, {"rules", fired.size()}});
    if (fired.empty()) return platform::Error("no enabled soft trigger named \"" + name + "\"");
    // Counted before the list is moved away. Two enabled triggers of the same name give 2.
    int count = static_cast<int>(fired.size());
    impl_->runner->enqueue(std::move(fired));
    return count;
}

std::vector<ActionRecord> VmsSimulator::actions() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->actions;
}

std::vector<Notification> VmsSimulator::notifications() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->notifications;
}

void VmsSimulator::clearActions() {
    std::lock_guard lock(impl_->mutex);
    // Also restarts the count that waitForActions() compares with.
    impl_->actions.clear();
    impl_->notifications.clear();
}

bool VmsSimulator::waitForActions(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(impl_->mutex);
    // Counts every action since the last clearActions(), not just those arriving during the wait:
    // with 3 recorded, waiting for one more takes a count of 4. Returns true at once if there are
    // enough already, and false on timeout.
    return impl_->recorded.wait_for(lock, timeout, [&] { return impl_->actions.size() >= count; });
}

bool VmsSimulator::waitForIdle(std::chrono::milliseconds timeout) {
    // Waits without the mutex, since the actions need it to finish. Without a runner nothing can
    // be under way, so the answer is true.
    return impl_->runner ? impl_->runner->waitIdle(timeout) : true;
}

}  // namespace vyrn::vms_sim
