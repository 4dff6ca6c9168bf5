#include <ctemplate/template.h>
#include <gtest/gtest.h>

#include "assets/template_blocks.hpp"
#include "handlers/render.hpp"

namespace vyrn::handlers {
namespace {

// Hostile values in every place a page prints outside data, under the pragma every template
// starts with: text, a quoted attribute, a URL query value and an onclick script string.
TEST(Escaping, HostileValuesAreEscapedForTheirPlace) {
    const std::string source = assets::withAutoescapePragma(
        "<p>{{V}}</p>"
        "<input value=\"{{V}}\">"
        "<a href=\"/profiles.html?edit&name={{V:u}}\">x</a>"
        "<button onclick=\"CopyToClipboard('{{V}}')\">c</button>");
    ASSERT_TRUE(ctemplate::StringToTemplateCache("escaping-test", source, ctemplate::DO_NOT_STRIP));

    const std::string hostile[] = {"<script>alert(1)</script>", "\"quoted\" 'single'", "');alert(1);//",
                                   "javascript:alert(1)"};
    for (const auto& value : hostile) {
        ctemplate::TemplateDictionary dict("test");
        dict.SetValue("V", value);
        std::string html;
        ASSERT_TRUE(ctemplate::ExpandTemplate("escaping-test", ctemplate::DO_NOT_STRIP, &dict, &html));
        EXPECT_EQ(html.find("<script>"), std::string::npos) << html;
        EXPECT_EQ(html.find("');alert"), std::string::npos) << html;
        EXPECT_EQ(html.find("\"quoted\""), std::string::npos) << html;
        EXPECT_EQ(html.find("name=javascript:"), std::string::npos) << html;
        EXPECT_EQ(html.find("'single'"), std::string::npos) << html;
    }
}

TEST(Escaping, PageModelValuesReachThePageEscaped) {
    PageCommon page;
    page.version = "<img src=x onerror=alert(1)>";
    http::HttpResponse response;
    TemplateRegistry templates;
    renderPage(response, templates, PageChrome{"templates/about.html"}, page);
    ASSERT_EQ(response.status, 200);
    EXPECT_EQ(response.body.find("<img src=x"), std::string::npos);
    EXPECT_NE(response.body.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
}

TEST(Rendering, UnknownPagesGiveAnEmpty500) {
    TemplateRegistry templates;
    for (const char* file : {"templates/nosuch.html", "templates/about.html?x", "templates/status.html?tab=1"}) {
        http::HttpResponse response;
        renderPage(response, templates, PageChrome{file}, {});
        EXPECT_EQ(response.status, 500) << file;
        EXPECT_TRUE(response.body.empty());
    }
    // Unknown targets are not remembered, however many there are.
    http::HttpResponse first;
    renderPage(first, templates, PageChrome{"templates/nosuch-0.html"}, {});
    const std::size_t registered = templates.registeredFiles();
    for (int i = 1; i < 10000; ++i) {
        http::HttpResponse response;
        const std::string file = "templates/nosuch-" + std::to_string(i) + ".html";
        renderPage(response, templates, PageChrome{file}, {});
    }
    EXPECT_EQ(templates.registeredFiles(), registered);

    http::HttpResponse login;
    PageCommon page;
    page.isAuthUser = true;
    renderPage(login, templates, PageChrome{"templates/login.html"}, page);
    EXPECT_EQ(login.status, 200);
    EXPECT_EQ(login.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(login.body.find("Logged In"), std::string::npos);
    EXPECT_NE(login.body.find("/login.html?logout"), std::string::npos);
}

}  // namespace
}  // namespace vyrn::handlers
