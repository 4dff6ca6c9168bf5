#include <gtest/gtest.h>

#include "handlers/auth.hpp"
#include "handlers/cookies.hpp"
#include "handlers/form.hpp"
#include "handlers/static_pages.hpp"
#include "handlers/validation.hpp"

namespace vyrn::handlers {
namespace {

using namespace std::chrono_literals;

TEST(ValidateNoSpaces, ReportsSpacesFirstThenOtherCharacters) {
    struct Case {
        std::string value;
        std::string message;
    };
    const Case cases[] = {
        {"", ""},
        {"Night_shift-2", ""},
        {"a b!", "Rule group name cannot contain spaces"},
        {"Nacht-\xc3\xa4", "Rule group name can only contain letters, numbers, underscores, and hyphens"},
        {"a.b", "Rule group name can only contain letters, numbers, underscores, and hyphens"},
        {"<script>", "Rule group name can only contain letters, numbers, underscores, and hyphens"},
    };
    for (const auto& c : cases) EXPECT_EQ(validateNoSpaces(c.value, "Rule group name"), c.message) << c.value;
}

TEST(ValidationError, GoesBackToTheFormOrHome) {
    EXPECT_EQ(validationErrorLocation("Timer name cannot contain spaces", "new", "timers"),
              "/timers.html?new&error=Timer%20name%20cannot%20contain%20spaces");
    EXPECT_EQ(validationErrorLocation("bad", "edit&name=Night", "profiles"),
              "/profiles.html?edit&name=Night&error=bad");
    EXPECT_EQ(validationErrorLocation("x&admin=1\r\nSet-Cookie: a", "new", "schedule"),
              "/schedule.html?new&error=x%26admin%3D1%0D%0ASet-Cookie%3A%20a");
    EXPECT_EQ(validationErrorLocation("bad", "new", ""), "/");
    EXPECT_EQ(validationErrorLocation("bad", "new", "status"), "/");

    http::HttpResponse response;
    handleValidationError(response, {}, "bad", "new", "timers");
    EXPECT_EQ(response.status, 302);
    EXPECT_EQ(response.header("Location"), "/timers.html?new&error=bad");
}

TEST(Form, DecodesUrlEncodedBodies) {
    auto form = parseForm("username=adm%69n&password=p%40ss+word&empty=&flag&username=second");
    ASSERT_TRUE(form.ok());
    EXPECT_EQ(form->at("username"), "admin") << "the first value counts";
    EXPECT_EQ(form->at("password"), "p@ss word");
    EXPECT_EQ(form->at("empty"), "");
    EXPECT_EQ(form->at("flag"), "");
    for (const char* bad : {"a=%zz", "a=%4", "%=1"}) EXPECT_FALSE(parseForm(bad).ok()) << bad;
}

TEST(SessionCookie, ReadSetAndExpired) {
    http::HttpRequest request;
    request.headers = {{"Cookie", "theme=dark; vyrn-runtime-guid=vms-abc-123 ; other=1"}};
    EXPECT_EQ(requestCookie(request, kSessionCookie), "vms-abc-123");
    EXPECT_FALSE(requestCookie(request, "missing"));

    auto now = std::chrono::system_clock::from_time_t(1777464309);  // 2026-04-29 12:05:09 UTC
    http::HttpResponse response;
    setSessionCookie(response, "vms-abc-123", now);
    EXPECT_EQ(response.header("Set-Cookie"),
              "vyrn-runtime-guid=vms-abc-123; Path=/; Expires=Thu, 30 Apr 2026 12:05:09 GMT; HttpOnly; SameSite=Lax");
    http::HttpResponse expired;
    expireSessionCookie(expired, now);
    EXPECT_EQ(expired.header("Set-Cookie"), "vyrn-runtime-guid=; Expires=Wed, 29 Apr 2026 11:05:09 GMT");
}

TEST(ConfirmedTokens, LiveAtMostSixtySecondsAndNeverPastTheSession) {
    ConfirmedTokens tokens;
    auto t0 = platform::ManualClock().steadyNow();
    tokens.remember("long", {"admin", true}, 3600s, t0);
    tokens.remember("short", {"op", true}, 10s, t0);
    tokens.remember("ended", {"old", true}, 0s, t0);

    EXPECT_TRUE(tokens.find("long", t0 + 59s));
    EXPECT_FALSE(tokens.find("long", t0 + 60s));
    EXPECT_TRUE(tokens.find("short", t0 + 9s));
    EXPECT_FALSE(tokens.find("short", t0 + 10s));
    EXPECT_FALSE(tokens.find("ended", t0));

    tokens.remember("a", {"admin", true}, 3600s, t0);
    tokens.forget("a");
    EXPECT_FALSE(tokens.find("a", t0));
    tokens.remember("b", {"admin", true}, 3600s, t0);
    tokens.forgetAll();
    EXPECT_FALSE(tokens.find("b", t0));
}

// A logout: the confirmation goes at once, a lookup that answers after the logout is not
// remembered, and for a day the token confirms nothing, whatever the VMS says.
TEST(ConfirmedTokens, ARevokedTokenConfirmsNothingForADay) {
    ConfirmedTokens tokens;
    auto t0 = platform::ManualClock().steadyNow();
    tokens.remember("out", {"admin", true}, 3600s, t0);
    tokens.remember("other", {"admin", true}, 3600s, t0);
    tokens.revoke("out", t0);
    EXPECT_FALSE(tokens.find("out", t0));
    EXPECT_TRUE(tokens.find("other", t0)) << "only that token goes";

    tokens.remember("out", {"admin", true}, 3600s, t0 + 1s);  // a lookup begun before the logout
    EXPECT_FALSE(tokens.find("out", t0 + 1s));
    EXPECT_TRUE(tokens.isRevoked("out", t0 + 24h - 1s));
    tokens.forgetAll();
    EXPECT_TRUE(tokens.isRevoked("out", t0 + 1s)) << "a change of the VMS account forgets confirmations only";
    EXPECT_FALSE(tokens.isRevoked("out", t0 + 24h));
    EXPECT_FALSE(tokens.isRevoked("other", t0));
}

TEST(ConfirmedTokens, RevocationsAreBoundedOldestFirst) {
    ConfirmedTokens tokens;
    auto t0 = platform::ManualClock().steadyNow();
    for (std::size_t i = 0; i < ConfirmedTokens::kMaxRevoked; ++i)
        tokens.revoke("t" + std::to_string(i), t0 + std::chrono::seconds(i));
    auto later = t0 + std::chrono::seconds(ConfirmedTokens::kMaxRevoked);
    tokens.revoke("newest", later);
    EXPECT_TRUE(tokens.isRevoked("newest", later));
    EXPECT_FALSE(tokens.isRevoked("t0", later)) << "the oldest gave way";
    EXPECT_TRUE(tokens.isRevoked("t1", later));
    // A revocation renewed takes no other's place.
    tokens.revoke("t1", later);
    EXPECT_TRUE(tokens.isRevoked("t2", later));
}

TEST(TokenPrefix, BuiltFromTheCleanedServerId) {
    db::systemStatus status;
    status.HardwareID = "{3F2A9B1C-4D5E-6F70-8192-A3B4C5D6E7F8}";
    EXPECT_EQ(expectedTokenPrefix(status), "vms-3F2A9B1C4D5E6F708192A3B4C5D6E7F8-");
    status.HardwareID.clear();
    EXPECT_EQ(expectedTokenPrefix(status), "vms--");
}

TEST(StaticFiles, ContentTypeByExtension) {
    struct Case {
        const char* target;
        const char* type;
    };
    const Case cases[] = {{"/css/vyrn.css", "text/css; charset=utf-8"},
                          {"/js/vyrn_script.js", "text/javascript; charset=utf-8"},
                          {"/img/Vyrn_API_logo.png", "image/png"},
                          {"/img/Vyrn_logo_white.svg", "image/svg+xml"},
                          {"/css/fonts/bootstrap-icons.woff2", "font/woff2"},
                          {"/css/vyrn.css?v=2", ""},
                          {"/noextension", ""}};
    for (const auto& c : cases) EXPECT_EQ(contentTypeFor(c.target), c.type) << c.target;
}

}  // namespace
}  // namespace vyrn::handlers
