#include "nx/credentials_url.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/log_capture.hpp"

namespace vyrn::nx {
namespace {

TEST(CredentialsFromURL, UserInfoDecoded) {
    struct Case {
        std::string url;
        std::string user;
        std::string password;
    };
    const Case cases[] = {
        {"http://admin:secret@127.0.0.1:8080/api/v1/?callback", "admin", "secret"},
        {"http://operator@host/path", "operator", ""},
        {"https://u:@host", "u", ""},
        {"http://:only@host", "", "only"},
        {"http://jane%2Ddoe:p%40ss%3Aw%20x@host/", "jane-doe", "p@ss:w x"},
        {"http://a+b:c+d@host/", "a+b", "c+d"},
        {"http://host:8080/no/user", "", ""},
        {"http://@host/", "", ""},
        {"mailto:someone@example.com", "", ""},
    };
    for (const auto& c : cases) {
        testing::LogCapture capture;
        auto [user, password] = extractCredentialsFromURL(c.url);
        EXPECT_EQ(user, c.user) << c.url;
        EXPECT_EQ(password, c.password) << c.url;
        EXPECT_TRUE(capture.lines().empty()) << c.url << ": " << capture.text();
    }
}

TEST(CredentialsFromURL, UnparsableGivesNothingAndLogsWithoutTheURL) {
    const std::string urls[] = {
        "http://user:s3cretword@ho st/",
        "no scheme s3cretword",
        "http://user:s3cretword@[::1/",
        "http://user:s3cretword%zz@host/",
    };
    for (const auto& url : urls) {
        testing::LogCapture capture;
        auto [user, password] = extractCredentialsFromURL(url);
        EXPECT_EQ(user, "") << url;
        EXPECT_EQ(password, "") << url;
        auto lines = capture.lines();
        ASSERT_EQ(lines.size(), 1u) << url;
        EXPECT_NE(lines[0].find("level=DEBUG"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("msg=\"Failed to parse URL for credential extraction\" err="), std::string::npos)
            << lines[0];
        EXPECT_EQ(lines[0].find("s3cret"), std::string::npos) << lines[0];
    }
}

}  // namespace
}  // namespace vyrn::nx
