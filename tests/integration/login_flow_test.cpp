// Logging in through the VMS: the request handler in-process, the simulator as the VMS.
#include <gtest/gtest.h>

#include "db/settings.hpp"
#include "integration/handler_fixture.hpp"
#include "nx/session.hpp"
#include "support/log_capture.hpp"

namespace vyrn::handlers {
namespace {

// Runs login, logout and cookie checks through the request handler in-process while a simulator
// plays the VMS, and compares both the HTTP answers and the requests the simulator recorded. A
// typical test gets a token from logIn, passes it to later send calls, and reads the page text to
// tell whether the login still counts. Recorded requests pile up across steps, so they are cleared
// just before a step whose VMS traffic is checked. The suite runs once for each VMS version listed
// at its end.
class LoginFlow : public HandlerFixture {
protected:
    // Posts the form and returns the cookie value. The redirect to /login.html does not prove a
    // login, as a wrong password is sent there too, so a test that depends on the token has to
    // check it or a page. Both values enter the form body unescaped and must hold no characters
    // such as '&', '%' or '+'.
    std::string logIn(const std::string& user, const std::string& password) {
        auto response = send("POST", "/login.html", "username=" + user + "&password=" + password);
        EXPECT_EQ(response.status, 302);
        EXPECT_EQ(response.header("Location"), "/login.html");
        return cookieValue(response);
    }
};

TEST_P(LoginFlow, AdministratorLogsInAndSeesLoggedIn) {
    auto post = send("POST", "/login.html", "username=" + sim_->adminName() + "&password=" + sim_->adminPassword());
    std::string setCookie = post.header("Set-Cookie");
    std::string token = cookieValue(post);
    // rfind with position 0 can match only at the start, so 0 means "begins with". The token names
    // the server it belongs to: "vms-", the server's ID in hex, "-", then the session's own part.
    EXPECT_EQ(token.rfind("vms-" + sim_->serverIdHex() + "-", 0), 0u);
    // The two searches leave out the date between "Expires=" and " GMT", which changes with each
    // run, but still fix the order of the attributes around it.
    EXPECT_NE(setCookie.find("; Path=/; Expires="), std::string::npos);
    EXPECT_NE(setCookie.find(" GMT; HttpOnly; SameSite=Lax"), std::string::npos);
    EXPECT_EQ(setCookie.find("Secure"), std::string::npos);

    auto page = send("GET", "/login.html", {}, token);
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("Logged In"), std::string::npos);
    // Showing a page to a valid login neither renews nor clears the cookie.
    EXPECT_EQ(page.header("Set-Cookie"), "");
}

TEST_P(LoginFlow, NonAdministratorAndWrongPasswordSeeTheFormAgain) {
    // The viewer gets a token because the credentials are right. The administrator check shows its
    // effect only on the next page request, which is why the test needs both steps.
    std::string viewer = logIn("viewer", "vms-Viewer-1");
    ASSERT_FALSE(viewer.empty()) << "the VMS accepts the login itself";
    testing::LogCapture capture(platform::LogLevel::Info);
    auto page = send("GET", "/login.html", {}, viewer);
    EXPECT_EQ(page.body.find("Logged In"), std::string::npos);
    EXPECT_NE(page.body.find("loginForm"), std::string::npos);
    // "=" followed directly by "; Expires=" means the cookie's value is empty. A cookie that still
    // carried a token would not match at position 0.
    EXPECT_EQ(page.header("Set-Cookie").rfind("vyrn-runtime-guid=; Expires=", 0), 0u) << "the cookie is expired";
    EXPECT_TRUE(capture.contains("User is not an NxAdmin"));

    sim_->clearRequests();
    auto wrong = send("POST", "/login.html", "username=admin&password=wrong");
    EXPECT_EQ(wrong.header("Set-Cookie").rfind("vyrn-runtime-guid=; Expires=", 0), 0u);
    EXPECT_EQ(wrong.header("Location"), "/login.html");

    // Without this, requests from the wrong-password attempt could fail the check below that
    // nothing was asked.
    sim_->clearRequests();
    auto empty = send("POST", "/login.html", "username=admin&password=");
    EXPECT_EQ(empty.header("Set-Cookie").rfind("vyrn-runtime-guid=; Expires=", 0), 0u);
    EXPECT_TRUE(sim_->requests().empty()) << "an empty password asks the VMS nothing";
}

TEST_P(LoginFlow, ConfirmedTokenSparesTheVmsAndLogoutForgetsIt) {
    std::string token = logIn(sim_->adminName(), sim_->adminPassword());
    send("GET", "/index.html", {}, token);  // the first check asks the VMS
    sim_->clearRequests();
    // Repeated page views with a token already confirmed must be answered from what the program
    // remembers. The request to /index.html before the clear is what makes that confirmation.
    for (int i = 0; i < 3; ++i) send("GET", "/about.html", {}, token);
    EXPECT_TRUE(sim_->requests().empty()) << "confirmed within the last minute";

    auto logout = send("GET", "/login.html?logout", {}, token);
    EXPECT_EQ(logout.status, 302);
    EXPECT_EQ(logout.header("Location"), "/index.html");
    EXPECT_EQ(logout.header("Set-Cookie").rfind("vyrn-runtime-guid=; Expires=", 0), 0u);
    sim_->clearRequests();
    // The navigation link tells the state: a page offers "?login" to a visitor without a login and
    // "?logout" to one with it, so one must be present and the other absent.
    auto after = send("GET", "/about.html", {}, token);
    EXPECT_NE(after.body.find("/login.html?login"), std::string::npos) << "the confirmation went at logout";
    EXPECT_EQ(after.body.find("/login.html?logout"), std::string::npos);
    EXPECT_TRUE(sim_->requests().empty()) << "a logged-out token is refused without asking the VMS";
}

// The pages that show more with a login than without, and what each shows without one.
struct GuardedPage {
    // Sent as it stands, query included, because a page's variants are guarded separately.
    const char* target;
    // Tested in both directions: it must be missing when the page is shown to a login and present
    // when it is not. A text that appears in both states cannot be used here.
    const char* withoutLogin;
};
// A new page that depends on the login belongs in this table, and the logout tests then cover it.
// /status.html still shows something without a login and /login.html shows its form, so these two
// have texts of their own.
const GuardedPage kGuardedPages[] = {
    {"/passwords.html", "Please Login"},
    {"/passwords.html?showThumbnails", "Please Login"},
    {"/profiles.html", "Please Login"},
    {"/profiles.html?new", "Please Login"},
    {"/timers.html", "Please Login"},
    {"/timer-status.html", "Please Login"},
    {"/schedule.html", "Please Login"},
    {"/schedule-status.html", "Please Login"},
    {"/logging-config.html", "Please Login"},
    {"/lists.html", "Please Login"},
    {"/status.html", "Login required for additional settings"},
    {"/login.html", "loginForm"},
};

// Whether the page answered to `token` is the one a login sees: the navigation offers the logout.
bool loggedInPage(const http::HttpResponse& page) {
    // The whole href attribute is matched, quotes included, so the address merely mentioned in the
    // page's text does not count.
    return page.body.find("href=\"/login.html?logout\"") != std::string::npos;
}

// Every page is first opened with the live token. Without that, the refusals after the logout
// could come from a page that never opened at all.
TEST_P(LoginFlow, LogoutEndsTheVmsSessionAndTheOldCookieOpensNoPage) {
    std::string token = logIn(sim_->adminName(), sim_->adminPassword());
    for (const auto& page : kGuardedPages) {
        auto shown = send("GET", page.target, {}, token);
        EXPECT_TRUE(loggedInPage(shown)) << page.target;
        EXPECT_EQ(shown.body.find(page.withoutLogin), std::string::npos) << page.target;
    }
    // Drops the login and the page views, so that the exact list compared below holds the logout's
    // request alone.
    sim_->clearRequests();
    testing::LogCapture capture(platform::LogLevel::Debug);
    auto logout = send("GET", "/login.html?logout", {}, token);
    EXPECT_EQ(logout.status, 302);
    EXPECT_EQ(logout.header("Set-Cookie").rfind("vyrn-runtime-guid=; Expires=", 0), 0u);

    // The VMS was asked to end the session, in the login API the program logs in with.
    const std::string sessions = vms().getLoginSessionsEndpoint();
    EXPECT_EQ(requestLines(), (std::vector<std::string>{"DELETE /" + sessions + "/" + token}));
    // An empty user name is how the lookup shows that the session is gone. It sends a request of
    // its own, so it has to follow the comparison of the request list.
    EXPECT_TRUE(getSessionDetails(vms(), token).Username.empty()) << "the VMS still holds the session";
    // The token is part of the DELETE path, so logging that request's address in full would reveal
    // it. The capture takes Debug lines as well for this reason.
    for (const auto& line : capture.lines()) EXPECT_EQ(line.find(token), std::string::npos) << line;

    // The old cookie, sent again as a copy of it would be, opens nothing.
    for (const auto& page : kGuardedPages) {
        auto shown = send("GET", page.target, {}, token);
        EXPECT_EQ(shown.status, 200) << page.target;
        EXPECT_FALSE(loggedInPage(shown)) << page.target;
        EXPECT_NE(shown.body.find(page.withoutLogin), std::string::npos) << page.target;
    }
    // A new login works as before.
    std::string again = logIn(sim_->adminName(), sim_->adminPassword());
    EXPECT_NE(again, token);
    EXPECT_TRUE(loggedInPage(send("GET", "/profiles.html", {}, again)));
}

TEST_P(LoginFlow, ALogoutTheVmsCannotHearStillEndsTheLoginHere) {
    std::string token = logIn(sim_->adminName(), sim_->adminPassword());
    ASSERT_TRUE(loggedInPage(send("GET", "/profiles.html", {}, token)));
    // The login was confirmed while the simulator was up, so the logout has a real session to end
    // and only the VMS call can fail.
    sim_->setDown(true);
    testing::LogCapture capture(platform::LogLevel::Warn);
    auto logout = send("GET", "/login.html?logout", {}, token);
    EXPECT_EQ(logout.status, 302);
    EXPECT_EQ(logout.header("Location"), "/index.html");
    EXPECT_EQ(logout.header("Set-Cookie").rfind("vyrn-runtime-guid=; Expires=", 0), 0u);
    EXPECT_TRUE(capture.contains("level=WARN msg=\"Failed to end the VMS session at logout\""));
    for (const auto& line : capture.lines()) EXPECT_EQ(line.find(token), std::string::npos) << line;

    // The VMS comes back still holding the session; the program refuses the cookie all the same.
    sim_->setDown(false);
    // Proves that the session outlived the failed logout. The refusals that follow therefore come
    // from the program's own record of the logout, not from the VMS.
    EXPECT_EQ(getSessionDetails(vms(), token).Username, sim_->adminName());
    for (const auto& page : kGuardedPages) {
        auto shown = send("GET", page.target, {}, token);
        EXPECT_FALSE(loggedInPage(shown)) << page.target;
        EXPECT_NE(shown.body.find(page.withoutLogin), std::string::npos) << page.target;
    }
}

// Another site's link to the logout: refused before anything is done, the login stays.
TEST_P(LoginFlow, ALogoutFromAnotherSiteChangesNothing) {
    std::string token = logIn(sim_->adminName(), sim_->adminPassword());
    ASSERT_TRUE(loggedInPage(send("GET", "/profiles.html", {}, token)));
    sim_->clearRequests();
    // Sec-Fetch-Site is the header in which a browser states how the page that started the request
    // relates to the target. Token and path equal those of the accepted logout below; only this
    // header differs.
    auto refused = send("GET", "/login.html?logout", {}, token, kLoopbackPeer,
                        {{"Host", kProgramHost}, {"Sec-Fetch-Site", "cross-site"}});
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.header("Set-Cookie"), "");
    EXPECT_TRUE(sim_->requests().empty());
    // Asks the simulator itself, so it must come after the check that the refused logout sent no
    // requests.
    EXPECT_EQ(getSessionDetails(vms(), token).Username, sim_->adminName());
    EXPECT_TRUE(loggedInPage(send("GET", "/profiles.html", {}, token)));

    // The program's own link passes.
    auto own = send("GET", "/login.html?logout", {}, token, kLoopbackPeer,
                    {{"Host", kProgramHost}, {"Sec-Fetch-Site", "same-origin"}});
    EXPECT_EQ(own.status, 302);
    EXPECT_FALSE(loggedInPage(send("GET", "/profiles.html", {}, token)));
}

TEST_P(LoginFlow, NoPasswordTokenOrCookieReachesTheLog) {
    // Starts before the login so that the lines written while the password is handled are searched
    // too.
    testing::LogCapture capture(platform::LogLevel::Debug);
    std::string token = logIn(sim_->adminName(), sim_->adminPassword());
    send("GET", "/login.html", {}, token);
    send("POST", "/nowhere", "x=1", token);
    send("GET", "/login.html?logout", {}, token);
    // An empty token would be found in every line, since find("") returns 0, so the loop below
    // would fail without showing the real cause.
    ASSERT_FALSE(token.empty());
    EXPECT_TRUE(capture.contains("POST handler debug")) << "the request headers were logged, Cookie left out";
    for (const auto& line : capture.lines()) EXPECT_EQ(line.find(token), std::string::npos) << line;
    EXPECT_FALSE(capture.contains(sim_->adminPassword()));
    EXPECT_FALSE(capture.contains(db::getSetting(database(), "BearerToken")));
}

TEST_P(LoginFlow, ForeignOrUnknownTokens) {
    // The prefix names another server, so the cookie is expired. The token further down carries
    // this server's ID but an unknown session: the VMS is asked, and the cookie stays.
    auto foreign = send("GET", "/index.html", {}, "vms-0123456789abcdef0123456789abcdef-xyz");
    EXPECT_EQ(foreign.header("Set-Cookie").rfind("vyrn-runtime-guid=; Expires=", 0), 0u);

    sim_->clearRequests();
    auto unknown = send("GET", "/index.html", {}, "vms-" + sim_->serverIdHex() + "-unknown");
    EXPECT_EQ(unknown.status, 200);
    EXPECT_EQ(unknown.header("Set-Cookie"), "") << "a token the VMS does not know keeps its cookie";
    EXPECT_FALSE(sim_->requests().empty());

    // A stale cookie does not lock the administrators out.
    std::string token = logIn(sim_->adminName(), sim_->adminPassword());
    auto page = send("GET", "/login.html", {}, token);
    EXPECT_NE(page.body.find("Logged In"), std::string::npos);
}

TEST_P(LoginFlow, LoginFetchesTheServerIdentityMissingSinceAFailedFirstStart) {
    // Blanks the stored server ID, the state a failed first start leaves. The login has to fill it
    // in again, as tokens are matched to the server by that ID.
    db::createSetting(database(), "HardwareID", "");
    std::string token = logIn(sim_->adminName(), sim_->adminPassword());
    EXPECT_FALSE(db::getSetting(database(), "HardwareID").empty());
    auto page = send("GET", "/login.html", {}, token);
    EXPECT_NE(page.body.find("Logged In"), std::string::npos);
}

TEST_P(LoginFlow, RequestsAfterTheDatabaseClosedGet503) {
    std::string token = logIn(sim_->adminName(), sim_->adminPassword());
    // Closed only after the login, so the token is good and the 503 comes from the database alone.
    // Even the stylesheet, which shows no stored data, gets it.
    ASSERT_TRUE(database().close().ok());
    for (const char* target : {"/login.html", "/profiles.html", "/css/vyrn.css"}) {
        EXPECT_EQ(send("GET", target, {}, token).status, 503) << target;
    }
    EXPECT_EQ(send("POST", "/api/v1/?callback", R"({"module":"eventRules","name_action":"Night"})").status, 503);
}

// The VMS resolves "current" and "-" to the asking account's own session, which is the service
// account here; a cookie naming them, or any other value that is not a plain token of this VMS,
// must count as no login and never be asked about.
TEST_P(LoginFlow, MalformedCookiesNeverReachTheVms) {
    // Values built on this prefix look like tokens of this server, so only the check of what
    // follows the prefix can stop them. The prefix alone covers an empty remainder.
    const std::string prefix = "vms-" + sim_->serverIdHex() + "-";
    // A known value to compare with at the end of each round: a bad cookie must not change the
    // stored connection state.
    db::createSetting(database(), "nxstatus", "Connected");
    const std::vector<std::string> cookies = {
        "current",
        "-",
        prefix + "/../current",
        prefix + "a b",
        "a b",
        prefix + "%zz",
        "%zz",
        prefix + std::string(10 * 1024, 'x'),
        "",
        prefix,
    };
    for (const auto& value : cookies) {
        for (const char* target : {"/login.html", "/index.html", "/profiles.html"}) {
            sim_->clearRequests();
            // Built by hand so that the Cookie header carries each value exactly as listed, the
            // empty one included. Path and target can be the same because none of the targets has
            // a query.
            http::HttpRequest request;
            request.method = "GET";
            request.target = target;
            request.path = target;
            request.peerAddress = kLoopbackPeer;
            request.headers.push_back({"Host", kProgramHost});
            request.headers.push_back({"Cookie", "vyrn-runtime-guid=" + value});
            http::HttpResponse page;
            handle(page, request);
            // The messages cut the value to 40 characters because one cookie's remainder is 10 *
            // 1024 = 10240 characters long.
            EXPECT_EQ(page.status, 200) << value.substr(0, 40) << " " << target;
            EXPECT_EQ(page.body.find("Logged In"), std::string::npos) << value.substr(0, 40) << " " << target;
            if (std::string(target) == "/profiles.html") {
                EXPECT_NE(page.body.find("Please Login"), std::string::npos) << value.substr(0, 40);
            }
            EXPECT_TRUE(sim_->requests().empty()) << "asked the VMS about " << value.substr(0, 40) << " on " << target;
            EXPECT_EQ(db::getSetting(database(), "nxstatus"), "Connected");
        }
    }
}

// The name function turns "5.1.5" into "v5_1_5", since test names may not contain dots.
INSTANTIATE_TEST_SUITE_P(Versions, LoginFlow, ::testing::Values("5.1.5", "6.2.0"), nx::versionTestName);

}  // namespace
}  // namespace vyrn::handlers
