// Rules at work in a running simulator: soft-trigger presses and generic events run the
// actions of the rules the program creates, up to the program's callback URL, served here by a
// small plain-HTTP receiver.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>

#include "http/http_server.hpp"
#include "sim_harness.hpp"
#include "support/process.hpp"
#include "vms_sim/action_runner.hpp"

namespace vyrn::vms_sim::selftest {
namespace {

using namespace std::chrono_literals;

// Stands in for the program: records every request and answers 200, or first waits for
// release() when asked to hold its answers.
class Receiver {
public:
    // The server starts listening in the constructor body, after every member exists, so a request
    // cannot reach a half-built object. EXPECT is used because ASSERT returns from the function,
    // which a constructor does not allow.
    explicit Receiver(bool hold = false)
        : hold_(hold),
          released_(release_.get_future().share()),
          server_([this](http::HttpResponse& response, const http::HttpRequest& request) {
              {
                  // The lock ends before the wait below. If it were held during the wait,
                  // received() would block for as long as the answer is held back, and
                  // waitForRequests() could not see the request.
                  std::lock_guard lock(mutex_);
                  received_.push_back(request);
              }
              // Several handlers can wait on the same shared future. Once it is released, later
              // requests pass straight through.
              if (hold_) released_.wait();
              response.body = "{}";
          }) {
        // Port 0 lets the system choose a free port, and port() then gives the one in use to the
        // rules that need it.
        auto failed = server_.listen("127.0.0.1", 0);
        EXPECT_TRUE(failed.ok()) << (failed.ok() ? "" : failed.error().text());
    }
    ~Receiver() {
        // Held handlers must be let go first, or the shutdown would be waiting for answers that
        // cannot come.
        release();
        (void)server_.shutdown(5s);
    }

    // A promise can be fulfilled once, and a second set_value() would throw. The zero-length wait
    // asks whether that has happened, so the destructor can call this again after a test already
    // has.
    void release() {
        if (!released_.valid() || released_.wait_for(0s) == std::future_status::ready) return;
        release_.set_value();
    }
    std::uint16_t port() const { return server_.port(); }
    // Returns a copy made under the lock, so callers can go through it while handlers keep adding
    // requests.
    std::vector<http::HttpRequest> received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    // Polls every 10 ms until at least this many requests have arrived. It returns false on a
    // timeout and leaves it to the caller to fail the test.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout = 10s) const {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (received().size() < count) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

private:
    // Set once in the constructor and not changed later, so handler threads read it without the
    // lock.
    bool hold_;
    std::promise<void> release_;
    std::shared_future<void> released_;
    // Guards received_. It is mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    std::vector<http::HttpRequest> received_;
    // Declared last so that it is built after, and destroyed before, the members its handler uses.
    http::HttpServer server_;
};

// The simulator replaces the {event...} placeholders when the rule runs. The line breaks and
// indentation are part of the content and must survive unchanged.
const char* kCallbackTemplate =
    "{\n   \"module\": \"{event.caption}\",\n   \"name_action\": \"{event.description}\"\n}";
// The template filled in for an event with the caption "eventRules" and the description "g1",
// compared character by character with what arrives.
const std::string kExpectedCallback = "{\n   \"module\": \"eventRules\",\n   \"name_action\": \"g1\"\n}";

// The program's rules, as it creates them.
Json legacyCallbackRule(std::uint16_t programPort) {
    // This object is stored as text inside the rule, so the rule carries JSON within a JSON
    // string. The user name and password in the URL are both empty.
    Json params{{"authType", "authBasicAndDigest"},
                {"durationMs", 5000},
                {"forced", true},
                {"fps", 10},
                {"playToClient", true},
                {"recordBeforeMs", 1000},
                {"streamQuality", "highest"},
                {"url", "http://:@127.0.0.1:" + std::to_string(programPort) + "/api/v1/?callback"},
                {"text", kCallbackTemplate},
                {"httpMethod", "POST"}};
    // resourceName is matched as a part of the event's source: "_vyrn_event_trigger_" accepts
    // "_vyrn_event_trigger_g1". The condition names no caption or description, so any will do.
    Json condition{{"eventTimestampUsec", "0"},
                   {"eventType", "userDefinedEvent"},
                   {"metadata", Json::object()},
                   {"reasonCode", "none"},
                   {"resourceName", "_vyrn_event_trigger_"}};
    // The legacy shape is flat, and its actionParams and eventCondition are strings that hold
    // JSON, hence the two dump() calls.
    return {{"actionParams", params.dump()},
            {"actionType", "execHttpRequestAction"},
            {"comment", "_vyrn_event_trigger_hw"},
            {"eventCondition", condition.dump()},
            {"eventState", "Undefined"},
            {"eventType", "userDefinedEvent"},
            {"id", "5d0b2c1e-8f3a-4b6c-9d7e-000000000001"}};
}

// Builds the rule that starts a chain. A press is matched by the caption in the condition, and the
// action then posts an event whose source ends in the same name, which is what the callback rule
// looks for. The id is the same on each call, so adding a second one replaces the first.
Json legacySoftTrigger(const std::string& name, const std::string& url) {
    // The text is the body of the event to raise. Its description carries the trigger's name,
    // which the callback template later returns as name_action.
    Json params{{"authType", "authBasicAndDigest"},
                {"contentType", "application/json"},
                {"durationMs", 5000},
                {"url", url},
                {"text", "{\n\"caption\": \"eventRules\",\n\"description\": \"" + name +
                             "\",\n\"source\": \"_vyrn_event_trigger_" + name + "\"\n}"},
                {"httpMethod", "POST"}};
    Json condition{{"caption", name},
                   {"description", "_bell_on"},
                   {"eventTimestampUsec", "0"},
                   {"eventType", "undefinedEvent"},
                   {"inputPortId", "0c7e4a52-3b1d-4f6e-8a9b-1c2d3e4f5a6b"},
                   {"metadata", {{"allusers", true}}},
                   {"reasonCode", "none"}};
    return {{"actionParams", params.dump()},
            {"actionType", "execHttpRequestAction"},
            {"comment", "_vyrn_event_trigger_" + name},
            {"eventCondition", condition.dump()},
            {"eventState", "Undefined"},
            {"eventType", "softwareTriggerEvent"},
            {"id", "5d0b2c1e-8f3a-4b6c-9d7e-000000000002"},
            {"schedule", std::string(42, 'f')}};
}

// The 6.x form of the callback rule. It uses nested objects where the legacy rule has JSON
// strings. The caption and description checks have no value and so accept any text, which leaves
// the source keyword to decide whether the rule runs.
Json modernCallbackRule(std::uint16_t programPort) {
    auto keywords = [](const char* v) { return Json{{"checkType", "containsKeywords"}, {"value", v}}; };
    return {{"id", "5d0b2c1e-8f3a-4b6c-9d7e-000000000001"},
            {"event",
             {{"caption", {{"checkType", "containsKeywords"}}},
              {"description", {{"checkType", "containsKeywords"}}},
              {"devices", Json::object()},
              {"state", "instant"},
              {"type", "generic"},
              {"omitLogging", false},
              {"source", keywords("_vyrn_event_trigger_")},
              {"users", Json::object()}}},
            {"action",
             {{"intervalS", 0},
              {"type", "http"},
              {"users", Json::object()},
              {"auth", {{"authType", "authBasicAndDigest"}}},
              {"method", "POST"},
              {"url", "http://127.0.0.1:" + std::to_string(programPort) + "/api/v1/?callback"},
              {"content", kCallbackTemplate}}},
            {"enabled", true},
            {"comment", "_vyrn_event_trigger_hw"}};
}

// The 6.x form of the soft trigger. Its siteHttp action takes a path on the server itself, not a
// full URL, and it carries no user name or password.
Json modernSoftTrigger(const std::string& name, const std::string& endpoint) {
    // The content is text, not a nested object, so the body that is sent keeps exactly these line
    // breaks and spaces.
    std::string content = "{\n  \"caption\": \"eventRules\",\n  \"description\": \"" + name +
                          "\",\n  \"source\": \"_vyrn_event_trigger_" + name + "\"\n}";
    return {{"id", "5d0b2c1e-8f3a-4b6c-9d7e-000000000002"},
            {"event",
             {{"caption", Json::object()},
              {"description", Json::object()},
              {"devices", {{"acceptAll", true}}},
              {"type", "softTrigger"},
              {"source", Json::object()},
              {"triggerIcon", "_bell_on"},
              {"triggerId", "0c7e4a52-3b1d-4f6e-8a9b-1c2d3e4f5a6b"},
              {"triggerName", name}}},
            {"action",
             {{"intervalS", 0},
              {"type", "siteHttp"},
              {"users", Json::object()},
              {"method", "POST"},
              {"content", content},
              {"endpoint", endpoint}}},
            {"enabled", true},
            {"comment", "_vyrn_event_trigger_" + name}};
}

// The name has a space, and the password has "@", a space and "+", each of which needs escaping
// inside a URL.
const char* kServiceUser = "vyrn svc";
const char* kServicePassword = "p@ss w+1";
// The two values above as they stand in a URL: a space becomes "+", "@" becomes %40 and a real "+"
// becomes %2B. The closing "@" is included so that the text can go straight in front of the host.
const char* kServiceUserInfo = "vyrn+svc:p%40ss+w%2B1@";

// Drops the braces around the server id. Callers that want them add their own.
std::string bareId(const VmsSimulator& sim) { return sim.serverId().substr(1, 36); }

// userInfo must be empty or end in "@", since the host follows it directly. The address leads back
// to the simulator itself, through its own proxy prefix.
std::string legacyEventUrl(const VmsSimulator& sim, const std::string& userInfo) {
    return "https://" + userInfo + "127.0.0.1:" + std::to_string(sim.port()) + "/proxy/https-insecure/{" + bareId(sim) +
           "}/api/createEvent";
}

// Adds the callback rule and a soft trigger "g1" in the running version's shape.
void addProgramRules(SimHarness& h, const Receiver& program, const std::string& modernApi) {
    auto& sim = h.sim;
    // The legacy trigger logs in with this account, so without it the chain would stop at a 401.
    sim.addUser(kServiceUser, kServicePassword, true);
    // An empty modernApi selects the legacy pair of rules.
    bool legacy = modernApi.empty();
    auto callback = sim.addRule(legacy ? legacyCallbackRule(program.port()) : modernCallbackRule(program.port()));
    std::string endpoint = "/proxy/https-insecure/{" + bareId(sim) + "}/" + modernApi;
    auto trigger = sim.addRule(legacy ? legacySoftTrigger("g1", legacyEventUrl(sim, kServiceUserInfo))
                                      : modernSoftTrigger("g1", endpoint));
    // A failure here leaves this helper, not the calling test, which then fails at its own checks.
    ASSERT_TRUE(callback.ok() && trigger.ok());
}

struct ChainCase {
    const char* version;
    const char* modernApi;  // the soft trigger's endpoint API; empty for the legacy rules
    const char* eventPath;  // where the raised event shows
};

// Follows one press through the whole chain. The trigger rule posts an event to the simulator, the
// event matches the callback rule, and that rule posts to the receiver. The result is two actions,
// one generic event, one request in the log and one callback.
TEST(RuleActions, SoftTriggerPressReachesTheProgramThroughTheCallbackRule) {
    const std::vector<ChainCase> table = {
        {"5.1.5", "", "api/createEvent"},
        {"6.0.3", "", "api/createEvent"},
        {"6.1.2", "api/createEvent", "api/createEvent"},
        {"6.2.0", "rest/v4/events/generic", "rest/v4/events/generic"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.version);
        SimHarness h(optionsFor(c.version));
        ASSERT_TRUE(h.started);
        Receiver program;
        addProgramRules(h, program, c.modernApi);

        auto pressed = h.sim.pressSoftTrigger("g1");
        ASSERT_TRUE(pressed.ok()) << pressed.error().text();
        // The number of rules the press started. The callback rule is not among them, as it is
        // started later by the event.
        EXPECT_EQ(*pressed, 1);
        // Actions run after the press has returned, so the test waits for both of them to be
        // recorded.
        ASSERT_TRUE(h.sim.waitForActions(2, 10s));
        // Waiting for idle as well makes the exact counts below meaningful, because an extra
        // action would have had time to appear.
        ASSERT_TRUE(h.sim.waitForIdle(5s));

        auto got = program.received();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].method, "POST");
        EXPECT_EQ(got[0].target, "/api/v1/?callback");
        EXPECT_EQ(got[0].body, kExpectedCallback);
        EXPECT_EQ(got[0].header("Content-Type"), "application/json");

        auto actions = h.sim.actions();
        ASSERT_EQ(actions.size(), 2u);
        // The order is fixed by cause: the trigger's action comes first, and the callback it leads
        // to comes second.
        EXPECT_EQ(actions[0].ruleId, "5d0b2c1e-8f3a-4b6c-9d7e-000000000002");
        EXPECT_EQ(actions[0].status, 200);
        EXPECT_EQ(actions[0].outcome, "sent");
        // p%40ss is the start of the escaped password from the legacy URL, so its absence shows
        // that the recorded target hides it.
        EXPECT_EQ(actions[0].target.find("p%40ss"), std::string::npos) << "password masked: " << actions[0].target;
        EXPECT_EQ(actions[1].ruleId, "5d0b2c1e-8f3a-4b6c-9d7e-000000000001");
        EXPECT_EQ(actions[1].body, kExpectedCallback);
        EXPECT_EQ(actions[1].status, 200);

        auto events = h.sim.genericEvents();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].path, c.eventPath);
        EXPECT_EQ(events[0].caption, "eventRules");
        EXPECT_EQ(events[0].description, "g1");
        EXPECT_EQ(events[0].source, "_vyrn_event_trigger_g1");

        auto requests = h.sim.requests();
        // The only request is the one the trigger sent to the simulator. The callback went to the
        // receiver and so does not appear in this log.
        ASSERT_EQ(requests.size(), 1u);
        // Marks a request raised by the simulator's own rules, as opposed to one from a client.
        EXPECT_TRUE(requests[0].internal);
        EXPECT_EQ(requests[0].method, "POST");
        // The path is searched for inside the target because the proxy prefix comes before it.
        EXPECT_NE(requests[0].target.find(std::string("/") + c.eventPath), std::string::npos) << requests[0].target;
    }
}

// Enters the chain at its second step: the event comes from a client, and no soft trigger is
// involved.
TEST(RuleActions, AGenericEventFromTheProgramRunsTheCallbackRule) {
    for (const char* version : {"5.1.5", "6.2.0"}) {
        SCOPED_TRACE(version);
        SimHarness h(optionsFor(version));
        ASSERT_TRUE(h.started);
        Receiver program;
        bool legacy = std::string(version) == "5.1.5";
        ASSERT_TRUE(
            h.sim.addRule(legacy ? legacyCallbackRule(program.port()) : modernCallbackRule(program.port())).ok());
        auto sent =
            h.request("POST", legacy ? "/api/createEvent" : "/rest/v4/events/generic",
                      R"({"caption":"eventRules","description":"g1","source":"_vyrn_event_trigger_g1"})", h.login());
        EXPECT_EQ(sent.status, 200) << sent.body;
        // The answer to the event does not wait for the rules it starts, so the test waits for the
        // callback at the receiver.
        ASSERT_TRUE(program.waitForRequests(1));
        EXPECT_EQ(program.received()[0].body, kExpectedCallback);
    }
}

// The user part of the URL, and whether the request made from it carries an Authorization header.
struct CredentialCase {
    const char* userInfo;
    bool hasAuthorization;
};

TEST(RuleActions, WrongCredentialsInTheLegacyUrlAre401AndNoCallback) {
    // The first three rows hold a wrong password, an unknown user, and a password whose bare "+"
    // turns "w+1" into "w 1". The last two hold no credentials, so no header is sent at all. All
    // five must end in 401.
    const std::vector<CredentialCase> table = {
        {"vyrn+svc:wrong@", true},
        {"nobody:p%40ss+w%2B1@", true},
        {"vyrn%20svc:p@ss w+1@", true},  // a "+" left unescaped reads as a space
        {":@", false},
        {"", false},
    };
    SimHarness h(optionsFor("5.1.5"));
    ASSERT_TRUE(h.started);
    Receiver program;
    h.sim.addUser(kServiceUser, kServicePassword, true);
    ASSERT_TRUE(h.sim.addRule(legacyCallbackRule(program.port())).ok());
    for (const auto& c : table) {
        SCOPED_TRACE(c.userInfo);
        // Clearing both lists lets every row expect exactly one action and one request.
        h.sim.clearActions();
        h.sim.clearRequests();
        // The rule has the same id in every row, so it takes the place of the previous one.
        // Otherwise a later press would start several actions.
        ASSERT_TRUE(h.sim.addRule(legacySoftTrigger("g1", legacyEventUrl(h.sim, c.userInfo))).ok());
        ASSERT_TRUE(h.sim.pressSoftTrigger("g1").ok());
        // One action, not two: the refused event must not set off the callback rule.
        ASSERT_TRUE(h.sim.waitForActions(1, 10s));
        ASSERT_TRUE(h.sim.waitForIdle(5s));
        auto actions = h.sim.actions();
        ASSERT_EQ(actions.size(), 1u);
        EXPECT_EQ(actions[0].status, 401);
        auto requests = h.sim.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_TRUE(requests[0].internal);
        EXPECT_EQ(requests[0].hasAuthorization, c.hasAuthorization);
    }
    EXPECT_TRUE(h.sim.genericEvents().empty());
    // The receiver's list is not cleared between rows, so this covers all five attempts.
    EXPECT_TRUE(program.received().empty());
}

// The notification rules of timers, in both shapes; a disabled copy beside each.
Json legacyNotificationRule(const char* id, bool disabled) {
    // Both the caption and the timer's own source have to match, so an event from another timer
    // does not show this notification.
    Json condition{{"caption", "timer"},
                   {"eventTimestampUsec", "0"},
                   {"eventType", "userDefinedEvent"},
                   {"metadata", {{"allusers", true}}},
                   {"reasonCode", "none"},
                   {"resourceName", "_vyrn_generic_event_t1"}};
    return {{"actionParams", R"({"additionalResources":["{00000000-0000-0000-0000-100000000000}"]})"},
            {"actionType", "showPopupAction"},
            {"comment", "_vyrn_generic_event_t1"},
            {"eventCondition", condition.dump()},
            {"eventState", "Undefined"},
            {"eventType", "userDefinedEvent"},
            {"id", id},
            {"disabled", disabled}};
}

// The same notification rule in the 6.x shape. It has an enabled field where the legacy rule has
// disabled, so the flag is inverted here.
Json modernNotificationRule(const char* id, bool disabled) {
    auto keywords = [](const char* v) { return Json{{"checkType", "containsKeywords"}, {"value", v}}; };
    return {{"id", id},
            {"event",
             {{"caption", keywords("timer")},
              {"description", {{"checkType", "containsKeywords"}}},
              {"state", "instant"},
              {"type", "generic"},
              {"source", keywords("_vyrn_generic_event_t1")}}},
            {"action",
             {{"acknowledge", false},
              {"type", "desktopNotification"},
              {"users", {{"acceptAll", false}, {"ids", {"00000000-0000-0000-0000-100000000000"}}}}}},
            {"enabled", !disabled},
            {"comment", "_vyrn_generic_event_t1"}};
}

TEST(RuleActions, NotificationsAreRecordedAndDisabledRulesDoNotRun) {
    // The ids differ in spelling on purpose, one in upper case and the other in braces. The
    // results must show the plain lower-case form.
    const char* on = "5D0B2C1E-8F3A-4B6C-9D7E-0000000000A1";
    const char* off = "{5d0b2c1e-8f3a-4b6c-9d7e-0000000000a2}";
    for (const char* version : {"5.1.5", "6.2.0"}) {
        SCOPED_TRACE(version);
        SimHarness h(optionsFor(version));
        ASSERT_TRUE(h.started);
        bool legacy = std::string(version) == "5.1.5";
        // The two rules differ only in their id and the disabled flag, so if the disabled one ran,
        // there would be a second action.
        for (auto [id, disabled] : {std::pair{on, false}, std::pair{off, true}}) {
            ASSERT_TRUE(
                h.sim.addRule(legacy ? legacyNotificationRule(id, disabled) : modernNotificationRule(id, disabled))
                    .ok());
        }
        std::string token = h.login();
        // The event is raised in both supported ways: through query parameters on the legacy path,
        // and as a JSON body on the v4 path.
        auto event =
            legacy ? h.request("GET", "/api/createEvent?caption=timer&description=start&source=_vyrn_generic_event_t1",
                               {}, token)
                   : h.request("POST", "/rest/v4/events/generic",
                               R"({"caption":"timer","description":"start","source":"_vyrn_generic_event_t1"})", token);
        EXPECT_EQ(event.status, 200) << event.body;
        // An event of another timer fires nothing.
        EXPECT_EQ(h.request("GET", "/api/createEvent?caption=timer&source=_vyrn_generic_event_t2", {}, token).status,
                  200);
        ASSERT_TRUE(h.sim.waitForActions(1, 10s));
        ASSERT_TRUE(h.sim.waitForIdle(5s));

        auto actions = h.sim.actions();
        // Two events and two rules give a single action, as the disabled rule and the event from
        // timer t2 must both add nothing.
        ASSERT_EQ(actions.size(), 1u);
        EXPECT_EQ(actions[0].ruleId, "5d0b2c1e-8f3a-4b6c-9d7e-0000000000a1");
        EXPECT_EQ(actions[0].outcome, "notified");
        auto notifications = h.sim.notifications();
        ASSERT_EQ(notifications.size(), 1u);
        EXPECT_EQ(notifications[0].ruleId, "5d0b2c1e-8f3a-4b6c-9d7e-0000000000a1");
        // The action type is reported in the words of the rule's own generation.
        EXPECT_EQ(notifications[0].actionType, legacy ? "showPopupAction" : "desktopNotification");
        EXPECT_EQ(notifications[0].caption, "timer");
        // The rule sets no description, so this text must come from the event.
        EXPECT_EQ(notifications[0].description, "start");
        EXPECT_EQ(notifications[0].source, "_vyrn_generic_event_t1");
    }
}

TEST(RuleActions, PressingAnUnknownOrDisabledTriggerIsAnError) {
    SimHarness h(optionsFor("6.2.0"));
    ASSERT_TRUE(h.started);
    Json trigger = modernSoftTrigger("g1", "/rest/v4/events/generic");
    // A press must not run a rule that exists but is switched off.
    trigger["enabled"] = false;
    ASSERT_TRUE(h.sim.addRule(trigger).ok());
    // "g1" belongs to the disabled rule, while the others, the empty name included, have no
    // trigger of that exact name.
    for (const char* name : {"g1", "G1", "nothing", ""}) {
        auto pressed = h.sim.pressSoftTrigger(name);
        EXPECT_FALSE(pressed.ok()) << name;
    }
    EXPECT_TRUE(h.sim.waitForIdle(5s));
    EXPECT_TRUE(h.sim.actions().empty());
}

// The rule answers each matching event by raising another that matches too, so only the depth
// limit ends the chain. Each step adds one "+" to the caption: "c" leads to "c+", then "c++", and
// so on up to "c+++++".
TEST(RuleActions, ChainsOfRulesCallingTheServerEndAfterFiveSteps) {
    SimHarness h(optionsFor("6.2.0"));
    ASSERT_TRUE(h.started);
    ASSERT_TRUE(
        h.sim
            .addRule(
                {{"event", {{"type", "generic"}, {"source", {{"checkType", "containsKeywords"}, {"value", "loop"}}}}},
                 {"action",
                  {{"type", "siteHttp"},
                   {"endpoint", "rest/v4/events/generic"},
                   {"content", R"({"source":"loop","caption":"{event.caption}+"})"}}}})
            .ok());
    ASSERT_EQ(h.request("POST", "/rest/v4/events/generic", R"({"source":"loop","caption":"c"})", h.login()).status,
              200);
    constexpr std::size_t kSteps = kMaxChainDepth;
    // One more than the limit, because the step that is refused is recorded as an action as well.
    ASSERT_TRUE(h.sim.waitForActions(kSteps + 1, 10s));
    ASSERT_TRUE(h.sim.waitForIdle(5s));
    auto actions = h.sim.actions();
    ASSERT_EQ(actions.size(), kSteps + 1);
    for (std::size_t i = 0; i < kSteps; ++i) EXPECT_EQ(actions[i].status, 200) << i;
    // The last action is recorded but not sent, so it raises no further event.
    EXPECT_EQ(actions.back().outcome, "tooDeep");
    auto events = h.sim.genericEvents();
    // The client's first event plus one for each step that was sent.
    ASSERT_EQ(events.size(), kSteps + 1);
    EXPECT_EQ(events.back().caption, "c+++++");
}

// The receiver holds its answer, so the callback is still open when the simulator is told to stop.
TEST(RuleActions, StopGivesUpARequestInFlight) {
    SimHarness h(optionsFor("6.2.0"));
    ASSERT_TRUE(h.started);
    Receiver program(/*hold=*/true);
    ASSERT_TRUE(h.sim.addRule(modernCallbackRule(program.port())).ok());
    ASSERT_EQ(h.request("POST", "/rest/v4/events/generic", R"({"source":"_vyrn_event_trigger_g1"})", h.login()).status,
              200);
    // The request must have reached the receiver before stop(), or there would be nothing in
    // flight to give up.
    ASSERT_TRUE(program.waitForRequests(1));

    auto started = std::chrono::steady_clock::now();
    h.sim.stop();
    // The receiver does not answer until it is released, which happens later in its destructor. A
    // quick return therefore means that the request was abandoned, not completed.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    auto actions = h.sim.actions();
    ASSERT_EQ(actions.size(), 1u);
    // No response arrived, so the status stays 0. The list can still be read after the stop.
    EXPECT_EQ(actions[0].status, 0);
    EXPECT_EQ(actions[0].outcome, "failed");
}

TEST(RuleActions, OtherActionsAreRecordedAsUnsupported) {
    SimHarness h(optionsFor("5.1.5"));
    ASSERT_TRUE(h.started);
    // The rule is added without an id, and its condition holds just the caption that the press
    // looks for.
    ASSERT_TRUE(h.sim
                    .addRule({{"eventType", "softwareTriggerEvent"},
                              {"eventCondition", R"({"caption":"Siren"})"},
                              {"actionType", "cameraOutputAction"},
                              {"actionParams", R"({"relayOutputId":"1"})"}})
                    .ok());
    ASSERT_TRUE(h.sim.pressSoftTrigger("Siren").ok());
    ASSERT_TRUE(h.sim.waitForActions(1, 10s));
    auto actions = h.sim.actions();
    EXPECT_EQ(actions[0].actionType, "cameraOutputAction");
    // A press succeeds even when the action is of a kind the simulator does not carry out. Nothing
    // is sent, so the status is 0.
    EXPECT_EQ(actions[0].outcome, "unsupported");
    EXPECT_EQ(actions[0].status, 0);
}

// The caller states the status it expects, so refusals can be checked as well as successes.
// Parsing does not throw on a body that is not JSON.
Json controlJson(const VmsSimulator& sim, std::string_view method, std::string_view path, std::string_view body,
                 int status) {
    auto reply = test::httpRequest(sim.controlPort(), method, path, body);
    EXPECT_EQ(reply.status, status) << method << " " << path << ": " << reply.body;
    return Json::parse(reply.body, nullptr, false);
}

TEST(ControlApi, PressesTriggersListsWhatRanAndRemovesRules) {
    SimOptions options = optionsFor("6.2.0");
    options.controlPort = 0;
    SimHarness h(options);
    ASSERT_TRUE(h.started);
    const auto& sim = h.sim;
    // Night raises a generic event in the server itself; a notification rule shows it.
    Json night = modernSoftTrigger("Night", "/proxy/https-insecure/" + sim.serverId() + "/rest/v4/events/generic");
    // Replaces the helper's id with a braced upper-case one. The results and the later DELETE use
    // other spellings of the same id.
    night["id"] = "{5D0B2C1E-8F3A-4B6C-9D7E-0000000000B1}";
    controlJson(sim, "POST", "/control/rules", night.dump(), 200);
    Json notify = modernNotificationRule("5d0b2c1e-8f3a-4b6c-9d7e-0000000000b2", false);
    // The helper's rule listens for a timer, so these two lines point it at the event that Night
    // raises.
    notify["event"]["caption"]["value"] = "eventRules";
    notify["event"]["source"]["value"] = "_vyrn_event_trigger_Night";
    controlJson(sim, "POST", "/control/rules", notify.dump(), 200);

    // The answer reports how many rules the press started, and the notification rule is not
    // counted because the event starts it.
    EXPECT_EQ(controlJson(sim, "POST", "/control/soft-trigger", R"({"name":"Night"})", 200), (Json{{"rules", 1}}));
    // An unknown trigger name gives 404 with an error text, while a body without "name" gives 400.
    EXPECT_TRUE(controlJson(sim, "POST", "/control/soft-trigger", R"({"name":"Day"})", 404).contains("error"));
    controlJson(sim, "POST", "/control/soft-trigger", R"({"label":"Night"})", 400);
    // The two actions are the event sent by Night and the notification that follows from it.
    ASSERT_TRUE(h.sim.waitForActions(2, 10s));

    Json actions = controlJson(sim, "GET", "/control/actions", {}, 200);
    ASSERT_EQ(actions.size(), 2u);
    // The target and the body are recorded as they stand in the rule, and the id in its plain
    // lower-case form.
    EXPECT_EQ(actions[0], (Json{{"ruleId", "5d0b2c1e-8f3a-4b6c-9d7e-0000000000b1"},
                                {"actionType", "siteHttp"},
                                {"target", night["action"]["endpoint"]},
                                {"body", night["action"]["content"]},
                                {"status", 200},
                                {"outcome", "sent"}}));
    EXPECT_EQ(actions[1].value("outcome", ""), "notified");
    EXPECT_EQ(controlJson(sim, "GET", "/control/notifications", {}, 200),
              (Json::array({Json{{"ruleId", "5d0b2c1e-8f3a-4b6c-9d7e-0000000000b2"},
                                 {"actionType", "desktopNotification"},
                                 {"caption", "eventRules"},
                                 {"description", "Night"},
                                 {"source", "_vyrn_event_trigger_Night"}}})));
    Json requests = controlJson(sim, "GET", "/control/requests", {}, 200);
    // The many control calls made so far are not in the log, so the one entry is the event request
    // that Night sent.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].value("internal", false), true);

    // Clearing the actions clears the notifications too, as the two reads below confirm.
    controlJson(sim, "DELETE", "/control/actions", {}, 200);
    EXPECT_TRUE(controlJson(sim, "GET", "/control/actions", {}, 200).empty());
    EXPECT_TRUE(controlJson(sim, "GET", "/control/notifications", {}, 200).empty());

    // The id matches whatever its case and with or without braces. The second DELETE names the
    // same rule in another spelling and gets 404 because it is already gone.
    controlJson(sim, "DELETE", "/control/rules/5D0B2C1E-8F3A-4B6C-9D7E-0000000000B1", {}, 200);
    // Clients escape braces in a path (the control server refuses them raw).
    controlJson(sim, "DELETE", "/control/rules/%7B5d0b2c1e-8f3a-4b6c-9d7e-0000000000b1%7D", {}, 404);
    controlJson(sim, "DELETE", "/control/rules/%7B5d0b2c1e-8f3a-4b6c-9d7e-0000000000b2%7D", {}, 200);
    // With its rule deleted, Night is as unknown as Day was above.
    controlJson(sim, "POST", "/control/soft-trigger", R"({"name":"Night"})", 404);
    EXPECT_TRUE(controlJson(sim, "GET", "/control/rules", {}, 200).empty());
}

}  // namespace
}  // namespace vyrn::vms_sim::selftest
