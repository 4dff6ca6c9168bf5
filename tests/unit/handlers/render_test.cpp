// The renderer: what the template library does with values and sections across included
// templates (the renderer sets the common values once on that basis), and the page chrome every
// page takes from its row.
#include "handlers/render.hpp"

#include <ctemplate/template.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "handlers/device_pages.hpp"
#include "handlers/profile_pages.hpp"
#include "handlers/schedule_pages.hpp"
#include "handlers/status_pages.hpp"
#include "handlers/timer_pages.hpp"

namespace vyrn::handlers {
namespace {

// A top template including a block, which includes a part: the layout, a page block and a named
// template of the page chrome.
std::string expand(
    const std::function<void(ctemplate::TemplateDictionary& top, ctemplate::TemplateDictionary& block)>& fill) {
    static const bool registered = [] {
        return ctemplate::StringToTemplateCache("render-test-part", "[part {{V}}|{{L}}|{{#G}}g{{/G}}]",
                                                ctemplate::DO_NOT_STRIP) &&
               ctemplate::StringToTemplateCache("render-test-block",
                                                "<block "
                                                "{{V}}|{{L}}|{{#G}}g({{L}}|{{#ROW}}r{{/ROW}}|{{>PART}}){{/"
                                                "G}}|{{#S}}s({{L}}|{{#ROW}}r{{/ROW}}){{/S}}|{{>PART}}>",
                                                ctemplate::DO_NOT_STRIP) &&
               ctemplate::StringToTemplateCache("render-test-top", "top {{V}}|{{#G}}g{{/G}}|{{>BLOCK}}",
                                                ctemplate::DO_NOT_STRIP);
    }();
    EXPECT_TRUE(registered);
    ctemplate::TemplateDictionary top("top");
    auto* block = top.AddIncludeDictionary("BLOCK");
    block->SetFilename("render-test-block");
    fill(top, *block);
    std::string out;
    EXPECT_TRUE(ctemplate::ExpandTemplate("render-test-top", ctemplate::DO_NOT_STRIP, &top, &out));
    return out;
}

TEST(TemplateLibrary, GlobalValuesAndSectionsReachEveryIncludeButNotTheBlocksOwnValues) {
    // Set once on the top dictionary: the value and the section reach the block and the part
    // within it. Inside the template-global section the block's own value, rows and includes are
    // out of reach.
    std::string once = expand([](ctemplate::TemplateDictionary& top, ctemplate::TemplateDictionary& block) {
        top.SetTemplateGlobalValue("V", "v");
        top.ShowTemplateGlobalSection("G");
        block.SetValue("L", "l");
        block.ShowSection("S");
        block.AddSectionDictionary("ROW");
        block.AddIncludeDictionary("PART")->SetFilename("render-test-part");
    });
    EXPECT_EQ(once, "top v|g|<block v|l|g(||)|s(l|r)|[part v||g]>");

    // The same section shown on the block itself sees the block's values and rows.
    std::string local = expand([](ctemplate::TemplateDictionary& top, ctemplate::TemplateDictionary& block) {
        top.ShowTemplateGlobalSection("G");
        block.ShowSection("G");
        block.SetValue("L", "l");
        block.AddSectionDictionary("ROW");
    });
    EXPECT_EQ(local, "top |g|<block |l|g(l|r|)||>");

    // A value set template-global on an included dictionary is the whole page's, and a plain
    // value set above an include does not reach it.
    std::string fromBlock = expand([](ctemplate::TemplateDictionary& top, ctemplate::TemplateDictionary& block) {
        top.SetValue("L", "top-only");
        block.SetTemplateGlobalValue("V", "b");
        block.AddIncludeDictionary("PART")->SetFilename("render-test-part");
    });
    EXPECT_EQ(fromBlock, "top b||<block b||||[part b||]>");
}

std::size_t count(const std::string& text, std::string_view fragment) {
    std::size_t n = 0;
    for (auto at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++n;
    return n;
}

template <class Page>
Page withCommon(const PageCommon& common) {
    Page page;
    page.common = common;
    return page;
}

struct ChromeCase {
    const char* name;
    std::function<void(http::HttpResponse&, const PageCommon&)> render;
    const char* title;
    const char* lead;
    const char* icon;
    const char* loginFor;  // the prompt's words after "Please Login</a>"; null: the page has no prompt
};

// Each page's row: its header, its login prompt for a visitor and nothing of it for a logged-in
// administrator, one menu and one footer.
TEST(PageChrome, EveryPageShowsTheHeaderAndPromptOfItsRow) {
    const ChromeCase cases[] = {
        {"profiles",
         [](auto& r, auto& c) {
             TemplateRegistry templates;
             renderProfilesPage(r, templates, withCommon<ProfilesPage>(c));
         },
         "Rules Manager", "Create and manage rule groups", "collection", " to manage rule groups"},
        {"timers",
         [](auto& r, auto& c) {
             TemplateRegistry templates;
             renderTimersPage(r, templates, withCommon<TimersPage>(c));
         },
         "Timers", "Create and manage timer configurations", "stopwatch", " to manage timers"},
        {"timer status",
         [](auto& r, auto& c) {
             TemplateRegistry templates;
             renderTimerStatusPage(r, templates, withCommon<TimerStatusPage>(c));
         },
         "Timer Status", "Monitor active timer events and execution status", "activity", " to view timer status"},
        {"schedules",
         [](auto& r, auto& c) {
             TemplateRegistry templates;
             renderSchedulePage(r, templates, withCommon<SchedulePage>(c));
         },
         "Schedules", "Create and manage scheduled tasks", "calendar-event", " to manage schedules"},
        {"schedule status",
         [](auto& r, auto& c) {
             TemplateRegistry templates;
             renderScheduleStatusPage(r, templates, withCommon<ScheduleStatusPage>(c));
         },
         "Schedule Status", "Monitor active scheduled tasks and execution status", "calendar-check",
         " to view schedule status"},
        {"passwords",
         [](auto& r, auto& c) {
             TemplateRegistry templates;
             renderPasswordsPage(r, templates, withCommon<PasswordsPage>(c));
         },
         "Camera Passwords", "View and export camera credentials", "key", " to view camera passwords"},
        {"servers",
         [](auto& r, auto& c) {
             TemplateRegistry templates;
             renderServersPage(r, templates, withCommon<ServersPage>(c));
         },
         "Nx Servers OS Info", "System information and server details", "server", nullptr},
        {"logging",
         [](auto& r, auto& c) {
             TemplateRegistry templates;
             renderLoggingConfigPage(r, templates, withCommon<LoggingPage>(c));
         },
         "Recent Actions Logging Configuration", "Configure logging settings for recent actions", "journal-text",
         " to configure logging settings"},
        {"status",
         [](auto& r, auto& c) {
             TemplateRegistry templates;
             renderStatusPage(r, templates, withCommon<StatusPage>(c));
         },
         "System Status", "Connection, settings and database maintenance", "activity", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool loggedIn : {false, true}) {
            PageCommon common;
            common.isAuthUser = loggedIn;
            common.version = "v9";
            http::HttpResponse response;
            c.render(response, common);
            ASSERT_EQ(response.status, 200);
            const std::string& html = response.body;
            EXPECT_NE(html.find("<h1 class=\"h2 mb-0\">" + std::string(c.title) + "</h1>"), std::string::npos);
            EXPECT_NE(html.find("<p class=\"lead text-body-secondary mb-0\">" + std::string(c.lead) + "</p>"),
                      std::string::npos);
            EXPECT_NE(html.find("<i class=\"bi bi-" + std::string(c.icon) + " display-5 text-primary\""),
                      std::string::npos);
            EXPECT_EQ(count(html, "<nav "), 1u);
            EXPECT_EQ(count(html, "<footer "), 1u);
            EXPECT_EQ(html.find(loggedIn ? "/login.html?login" : "/login.html?logout"), std::string::npos);
            bool prompt = c.loginFor && !loggedIn;
            EXPECT_EQ(html.find("Please Login</a>" + std::string(c.loginFor ? c.loginFor : "")) != std::string::npos,
                      prompt);
        }
    }
}

TEST(PageChrome, MessagesAndTheVersionAreShownOnce) {
    StatusPage status;
    status.common.isAuthUser = true;
    status.common.version = "v9";
    status.common.errorMessage = "<b>bad</b>";
    status.common.successMessage = "NxAdmin is set";
    http::HttpResponse response;
    TemplateRegistry templates;
    renderStatusPage(response, templates, status);
    EXPECT_EQ(count(response.body, "Error:</strong> &lt;b&gt;bad&lt;/b&gt;"), 1u);
    EXPECT_EQ(count(response.body, "Success:</strong> NxAdmin is set"), 1u);
    EXPECT_EQ(count(response.body, ">Version: v9</div>"), 1u);

    TimersPage timers;
    timers.common = status.common;
    timers.common.successMessage.clear();
    renderTimersPage(response, templates, timers);
    EXPECT_EQ(count(response.body, "Error:</strong> &lt;b&gt;bad&lt;/b&gt;"), 1u);
    EXPECT_EQ(response.body.find("Success:"), std::string::npos);
    EXPECT_EQ(count(response.body, ">Version v9</div>"), 1u);
}

}  // namespace
}  // namespace vyrn::handlers
