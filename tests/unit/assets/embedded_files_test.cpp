/*
 * Checks the files built into the program, the functions that cut an HTML template into named
 * blocks, and how the templates render through ctemplate. The first tests look files up by path
 * and search them for known markers, and the next compare the splitting functions with exact
 * results for short texts. The last group joins the two: registerTemplateFile puts the blocks of
 * one file into a cache, and renderPage combines layout, page chrome and page, whose output the
 * tests then search. The keys used for registering must match those that renderPage gives to its
 * include dictionaries.
 */
#include "assets/embedded_files.hpp"

#include <ctemplate/template.h>
#include <ctemplate/template_cache.h>
#include <ctemplate/template_dictionary.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/template_blocks.hpp"

namespace vyrn::assets {
namespace {

// A missing file reads as empty text, which fails a search for something but passes a check that
// something is absent. Tests of absence therefore need a positive check on the same file beside
// them.
std::string_view fileOrEmpty(std::string_view path) { return embeddedFile(path).value_or(std::string_view{}); }

bool endsWith(std::string_view s, std::string_view suffix) { return s.ends_with(suffix); }

// The list comes from the embedded paths themselves, so a newly embedded template is covered by
// the tests that use it without being named here. Files in templates/partials/ are included.
std::vector<std::string_view> htmlTemplates() {
    std::vector<std::string_view> html;
    for (auto path : embeddedPaths()) {
        if (path.starts_with("templates/") && endsWith(path, ".html")) html.push_back(path);
    }
    return html;
}

TEST(EmbeddedFiles, ExpectedFilesArePresentAndNotEmpty) {
    const char* const expected[] = {
        "templates/css/bootstrap.min.css",
        "templates/css/bootstrap-icons.css",
        "templates/css/vyrn.css",
        "templates/css/fonts/bootstrap-icons.woff2",
        "templates/css/fonts/bootstrap-icons.woff",
        "templates/js/bootstrap.bundle.min.js",
        "templates/js/vyrn_script.js",
        "templates/img/favicon.ico",
        "templates/img/Vyrn_logo_white.svg",
        "templates/img/Vyrn_API_logo.png",
        "templates/layout.html",
        "templates/login.html",
        "templates/index.html",
        "templates/about.html",
        "templates/timelapse.html",
    };
    for (const char* path : expected) {
        const auto file = embeddedFile(path);
        ASSERT_TRUE(file.has_value()) << path;
        EXPECT_FALSE(file->empty()) << path;
        // Each file is followed by a NUL byte that is not part of it.
        EXPECT_EQ(file->data()[file->size()], '\0') << path;
    }
}

TEST(EmbeddedFiles, LookupIsExact) {
    // The lookup does not normalise its argument: a folder name, a leading slash, a query string,
    // a dot segment and other letter case all have to miss. A caller must strip such parts first.
    const char* const misses[] = {
        "",
        "templates",
        "templates/",
        "/templates/css/vyrn.css",
        "css/vyrn.css",
        "templates/css/vyrn.css?v=2",
        "templates/./css/vyrn.css",
        "templates/css/VYRN.css",
        "templates/nosuch.html",
        "templates/css/bootstrap-icons.min.css",
    };
    for (const char* path : misses) {
        EXPECT_FALSE(embeddedFile(path).has_value()) << path;
    }
    EXPECT_TRUE(embeddedFile("templates/css/vyrn.css").has_value());
}

TEST(EmbeddedFiles, PathsAreSortedUniqueAndAllFound) {
    const auto paths = embeddedPaths();
    ASSERT_FALSE(paths.empty());
    EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
    // Comparing neighbours finds every duplicate only because the list is sorted, as checked just
    // before.
    EXPECT_EQ(std::adjacent_find(paths.begin(), paths.end()), paths.end());
    for (auto path : paths) {
        EXPECT_TRUE(path.starts_with("templates/")) << path;
        const auto file = embeddedFile(path);
        ASSERT_TRUE(file.has_value()) << path;
    }
}

TEST(EmbeddedFiles, EveryHtmlTemplateStartsWithTheAutoescapePragmaLine) {
    const auto html = htmlTemplates();
    ASSERT_GE(html.size(), 5u);
    for (auto path : html) {
        const auto text = fileOrEmpty(path);
        ASSERT_TRUE(text.starts_with(kAutoescapePragma)) << path;
        const auto rest = text.substr(kAutoescapePragma.size());
        EXPECT_TRUE(rest.starts_with("\n") || rest.starts_with("\r\n"))
            << path << ": the pragma is not alone on its line";
    }
}

TEST(EmbeddedFiles, IconStyleSheetNamesItsFontsWithoutQueryString) {
    const auto css = fileOrEmpty("templates/css/bootstrap-icons.css");
    // The closing quote right after the extension already rules out a query in these two
    // references; the searches for a question mark cover other places in the file. "woff?" does
    // not match "woff2?", so both are needed.
    EXPECT_NE(css.find("url(\"./fonts/bootstrap-icons.woff2\")"), std::string_view::npos);
    EXPECT_NE(css.find("url(\"./fonts/bootstrap-icons.woff\")"), std::string_view::npos);
    EXPECT_EQ(css.find("bootstrap-icons.woff2?"), std::string_view::npos);
    EXPECT_EQ(css.find("bootstrap-icons.woff?"), std::string_view::npos);
    // Otherwise it is the package's own text.
    EXPECT_NE(css.find("Bootstrap Icons v1.11.1"), std::string_view::npos);
    EXPECT_NE(css.find(".bi-shield-lock::before"), std::string_view::npos);
}

TEST(EmbeddedFiles, BootstrapIsThePinnedVersion) {
    // The style sheet's banner has two spaces before the version and the script's has one. A new
    // version has to be entered in both lines.
    EXPECT_NE(fileOrEmpty("templates/css/bootstrap.min.css").find("Bootstrap  v5.3.2"), std::string_view::npos);
    EXPECT_NE(fileOrEmpty("templates/js/bootstrap.bundle.min.js").find("Bootstrap v5.3.2"), std::string_view::npos);
}

TEST(EmbeddedFiles, BinaryFilesHaveTheirFormatsSignatures) {
    using namespace std::string_view_literals;
    const auto png = fileOrEmpty("templates/img/Vyrn_API_logo.png");
    // The sv suffix takes the length from the literal, so NUL bytes count. Without it the ICO
    // signature below would be an empty text, with which every file starts.
    EXPECT_TRUE(png.starts_with("\x89PNG\r\n\x1a\n"sv));

    // An ICO header (reserved 0, type 1, at least one image) whose first image is a PNG.
    const auto ico = fileOrEmpty("templates/img/favicon.ico");
    // 22 bytes are the 6-byte header and one 16-byte directory entry; the entry's last four bytes,
    // 18 to 21, hold the image's offset.
    ASSERT_GE(ico.size(), 22u);
    EXPECT_TRUE(ico.starts_with("\0\0\1\0"sv));
    EXPECT_GE(static_cast<unsigned char>(ico[4]), 1);
    // The step through unsigned char matters where char is signed: 0x89 would otherwise widen to
    // 0xFFFFFF89 and spoil the OR below.
    const auto byteAt = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(ico[i])); };
    // The offset is little-endian: bytes 16 00 00 00 (hex) give 22, the place right after a
    // directory of one entry.
    const std::uint32_t offset = byteAt(18) | byteAt(19) << 8 | byteAt(20) << 16 | byteAt(21) << 24;
    // substr throws when its start is beyond the end, so a bad offset has to stop the test here.
    ASSERT_LT(offset, ico.size());
    EXPECT_TRUE(ico.substr(offset).starts_with("\x89PNG\r\n\x1a\n"sv));

    EXPECT_TRUE(fileOrEmpty("templates/css/fonts/bootstrap-icons.woff2").starts_with("wOF2"));
    EXPECT_TRUE(fileOrEmpty("templates/css/fonts/bootstrap-icons.woff").starts_with("wOFF"));
    EXPECT_NE(fileOrEmpty("templates/img/Vyrn_logo_white.svg").find("<svg"), std::string_view::npos);
}

TEST(EmbeddedFiles, ScriptDefinesThePagesFunctions) {
    const auto js = fileOrEmpty("templates/js/vyrn_script.js");
    for (const char* name : {"CopyToClipboard(", "TableExportToHTML(", "scrollToSection(", "confirmBackup(",
                             "confirmRestore(", "confirmPurgeBackups("}) {
        EXPECT_NE(js.find(std::string("function ") + name), std::string_view::npos) << name;
    }
}

// --- Splitting into blocks ---------------------------------------------------------------------

TEST(TemplateBlocks, Split) {
    using Blocks = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        std::string_view text;
        Blocks expected;
    };
    const Case cases[] = {
        {"empty", "", {{"", ""}}},
        {"pragma only", "{{%AUTOESCAPE context=\"HTML\"}}\n", {{"", ""}}},
        {"pragma without newline", "{{%AUTOESCAPE context=\"HTML\"}}", {{"", ""}}},
        {"skeleton only", "{{%AUTOESCAPE context=\"HTML\"}}\n<p>a</p>\n", {{"", "<p>a</p>\n"}}},
        {"no pragma keeps the first line", "<p>a</p>\n", {{"", "<p>a</p>\n"}}},
        {"blocks",
         "{{%AUTOESCAPE context=\"HTML\"}}\n{{!block:Header}}\n<h1>H</h1>\n{{!block:Content}}\n<p>C</p>\n",
         {{"", ""}, {"Header", "<h1>H</h1>\n"}, {"Content", "<p>C</p>\n"}}},
        {"skeleton then blocks",
         "{{%AUTOESCAPE context=\"HTML\"}}\n<html>{{>HEADER}}</html>\n{{!block:Page_Controls}}\n<a>x</a>\n"
         "{{!block:TableFooter}}\n<thead></thead>",
         {{"", "<html>{{>HEADER}}</html>\n"}, {"Page_Controls", "<a>x</a>\n"}, {"TableFooter", "<thead></thead>"}}},
        {"marker with blanks and CRLF",
         "{{%AUTOESCAPE context=\"HTML\"}}\r\n  {{!block:Header}}\t\r\n<h1>H</h1>\r\n",
         {{"", ""}, {"Header", "<h1>H</h1>\r\n"}}},
        {"empty block", "{{!block:Scripts}}\n{{!block:Content}}\nC\n", {{"", ""}, {"Scripts", ""}, {"Content", "C\n"}}},
        {"marker at end without newline", "A\n{{!block:Footer}}", {{"", "A\n"}, {"Footer", ""}}},
        {"a marker inside a line is text", "<p>{{!block:Header}}</p>\n", {{"", "<p>{{!block:Header}}</p>\n"}}},
        {"not a marker: bad name",
         "{{!block:Bad Name}}\n{{!block:}}\n{{!block:a-b}}\n",
         {{"", "{{!block:Bad Name}}\n{{!block:}}\n{{!block:a-b}}\n"}}},
        {"other comments are text", "{{!Header}}\n{{! block:Header}}\n", {{"", "{{!Header}}\n{{! block:Header}}\n"}}},
        {"a name given twice keeps its last block",
         "{{!block:Content}}\nA\n{{!block:Content}}\nB\n",
         {{"", ""}, {"Content", "B\n"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitTemplateBlocks(c.text), c.expected) << c.name;
    }
}

TEST(TemplateBlocks, IncludeMarkerName) {
    // An underscore goes between a lower-case letter or digit and the capital after it, and then
    // all letters become capitals: Block2Name gives BLOCK2_NAME. ABC has no such place and
    // Page_Controls already has its underscore, so neither gains one.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Header", "HEADER"},
        {"Content", "CONTENT"},
        {"Scripts", "SCRIPTS"},
        {"Page_Controls", "PAGE_CONTROLS"},
        {"Footer", "FOOTER"},
        {"TableFooter", "TABLE_FOOTER"},
        {"RecentActions", "RECENT_ACTIONS"},
        {"Block2Name", "BLOCK2_NAME"},
        {"ABC", "ABC"},
    };
    for (const auto& [block, marker] : cases) {
        EXPECT_EQ(includeMarkerName(block), marker) << block;
    }
}

TEST(TemplateBlocks, WithAutoescapePragma) {
    EXPECT_EQ(withAutoescapePragma("<p>x</p>\n"), "{{%AUTOESCAPE context=\"HTML\"}}\n<p>x</p>\n");
    EXPECT_EQ(withAutoescapePragma(""), "{{%AUTOESCAPE context=\"HTML\"}}\n");
}

// --- The templates against ctemplate -----------------------------------------------------------

const std::set<std::string> kPageBlocks = {"Header", "Content", "Scripts", "Page_Controls", "Footer"};

bool isBlank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// Registers every part of a template file in the cache under "<path>#<block>" ("<path>" for the
// skeleton), as the renderer does.
void registerTemplateFile(ctemplate::TemplateCache& cache, std::string_view path) {
    const auto blocks = splitTemplateBlocks(fileOrEmpty(path));
    for (const auto& [name, body] : blocks) {
        const std::string key = name.empty() ? std::string(path) : std::string(path) + "#" + name;
        const std::string text = withAutoescapePragma(body);
        // The strip mode is part of what the cache looks a template up by, so it must be the one
        // renderPage expands with. A failed ASSERT leaves this helper only, and the calling test
        // goes on.
        ASSERT_TRUE(cache.StringToTemplateCache(key, text, ctemplate::DO_NOT_STRIP)) << key << " does not parse:\n"
                                                                                     << text;
    }
}

TEST(Templates, LayoutHasTheSkeletonAndTheDefaultBlocks) {
    const auto blocks = splitTemplateBlocks(fileOrEmpty("templates/layout.html"));
    std::set<std::string> names;
    for (const auto& [name, body] : blocks) names.insert(name);
    // The layout offers no Content or Scripts. Content has to come from the page; a page without
    // Scripts just leaves that place empty, as renderPage shows.
    EXPECT_EQ(names, (std::set<std::string>{"", "Header", "Page_Controls", "Footer", "TableFooter"}));

    // The skeleton places the five blocks in their order.
    const std::string& skeleton = blocks.at("");
    std::size_t at = 0;
    for (const char* marker : {"{{>HEADER}}", "{{>CONTENT}}", "{{>SCRIPTS}}", "{{>PAGE_CONTROLS}}", "{{>FOOTER}}"}) {
        // Each search starts at the previous marker, so one that stands too early in the skeleton
        // is not found and the assertion reports it.
        const auto found = skeleton.find(marker, at);
        ASSERT_NE(found, std::string::npos) << marker << " missing or out of order";
        at = found;
    }
    EXPECT_NE(blocks.at("TableFooter").find("colspan=\"99\""), std::string::npos);
}

TEST(Templates, PagesDefineTheirBlocks) {
    const std::pair<const char*, std::set<std::string>> pages[] = {
        {"templates/login.html", {"Header", "Content"}},
        {"templates/index.html", {"Header", "Content"}},
        {"templates/about.html", {"Header", "Content"}},
        {"templates/timelapse.html", {"Header", "Content"}},
    };
    for (const auto& [path, expected] : pages) {
        const auto blocks = splitTemplateBlocks(fileOrEmpty(path));
        std::set<std::string> names;
        for (const auto& [name, body] : blocks) {
            if (!name.empty()) names.insert(name);
        }
        EXPECT_EQ(names, expected) << path;
    }
}

TEST(Templates, EveryTemplateFileParses) {
    for (auto path : htmlTemplates()) {
        SCOPED_TRACE(std::string(path));
        const auto blocks = splitTemplateBlocks(fileOrEmpty(path));
        if (path != "templates/layout.html") {
            // Text before a page's first marker would be dropped without notice.
            EXPECT_TRUE(isBlank(blocks.at(""))) << "text before the first block marker";
            EXPECT_GE(blocks.size(), 2u) << "no blocks";
        }
        if (!path.starts_with("templates/partials/") && path != "templates/layout.html") {
            // A page defines the layout's blocks, and the named templates of its own table rows.
            for (const auto& [name, body] : blocks) {
                if (!name.empty()) {
                    // A misspelt block such as Contents would parse without trouble, but
                    // renderPage would not place it, so names are checked here. Any name ending in
                    // Row is let through.
                    EXPECT_TRUE(kPageBlocks.contains(name) || name.ends_with("Row")) << "unknown block " << name;
                }
            }
        }
        ctemplate::TemplateCache cache;
        registerTemplateFile(cache, path);
    }
}

// Renders layout.html with a page: each block an include dictionary, with the named templates of
// the page chrome (templates/partials/chrome.html) and the layout's TableFooter placed in every
// one. An include dictionary inherits nothing from its parent, so values are set template-global,
// and the sections are shown in every block's dictionary as well (the text of a template-global
// section sees nothing of the block it stands in, such as its TABLE_FOOTER).
std::string renderPage(std::string_view page, bool authenticated, const std::string& version) {
    ctemplate::TemplateCache cache;
    registerTemplateFile(cache, "templates/layout.html");
    registerTemplateFile(cache, "templates/partials/chrome.html");
    registerTemplateFile(cache, page);

    const char* section = authenticated ? "IS_AUTH_USER" : "NOT_AUTH_USER";
    ctemplate::TemplateDictionary dict("page");
    dict.ShowTemplateGlobalSection(section);
    dict.SetTemplateGlobalValue("STATUS_VYRN_VERSION", version);
    dict.SetTemplateGlobalValue("VERSION_LABEL", "Version");
    std::vector<std::pair<std::string, std::string>> named = {{"TABLE_FOOTER", "templates/layout.html#TableFooter"}};
    for (const auto& [name, body] : splitTemplateBlocks(fileOrEmpty("templates/partials/chrome.html"))) {
        if (!name.empty()) named.emplace_back(includeMarkerName(name), "templates/partials/chrome.html#" + name);
    }

    const auto layoutBlocks = splitTemplateBlocks(fileOrEmpty("templates/layout.html"));
    const auto pageBlocks = splitTemplateBlocks(fileOrEmpty(page));
    for (const char* block : {"Header", "Content", "Scripts", "Page_Controls", "Footer"}) {
        std::string key;
        // The page's own block wins over the layout's default. For login.html, Header and Content
        // come from the page, Page_Controls and Footer from the layout, and Scripts exists in
        // neither, so it gets no dictionary and its marker expands to nothing.
        if (pageBlocks.contains(block)) {
            key = std::string(page) + "#" + block;
        } else if (layoutBlocks.contains(block)) {
            key = std::string("templates/layout.html#") + block;
        } else {
            continue;
        }
        auto* include = dict.AddIncludeDictionary(includeMarkerName(block));
        include->SetFilename(key);
        include->ShowSection(section);
        for (const auto& [marker, file] : named) include->AddIncludeDictionary(marker)->SetFilename(file);
    }

    std::string out;
    EXPECT_TRUE(cache.ExpandWithData("templates/layout.html", ctemplate::DO_NOT_STRIP, &dict, nullptr, &out));
    return out;
}

TEST(Templates, LoginPageRendersPerAuthentication) {
    const auto anonymous = renderPage("templates/login.html", false, "v0.6.6-beta");
    EXPECT_NE(anonymous.find("Authentication Required"), std::string::npos);
    EXPECT_NE(anonymous.find("id=\"loginForm\""), std::string::npos);
    EXPECT_NE(anonymous.find("href=\"/login.html?login\""), std::string::npos);
    // The absences matter as much as the matches: showing both sections at once would satisfy the
    // searches above.
    EXPECT_EQ(anonymous.find("Logged In"), std::string::npos);
    EXPECT_EQ(anonymous.find("/login.html?logout"), std::string::npos);
    EXPECT_NE(anonymous.find("Version v0.6.6-beta"), std::string::npos);
    EXPECT_NE(anonymous.find("history.back()"), std::string::npos);

    const auto user = renderPage("templates/login.html", true, "v0.6.6-beta");
    EXPECT_NE(user.find("Logged In"), std::string::npos);
    EXPECT_NE(user.find("Welcome Back!"), std::string::npos);
    EXPECT_NE(user.find("href=\"/login.html?logout\""), std::string::npos);
    EXPECT_EQ(user.find("loginForm"), std::string::npos);
    EXPECT_EQ(user.find("/login.html?login"), std::string::npos);
}

TEST(Templates, ValuesAreEscapedInsideBlocks) {
    // The version is the test value here because renderPage passes it into the page. It must not
    // appear raw, and its angle brackets, ampersand and quote must come out as entities.
    const auto out = renderPage("templates/about.html", false, "<b>&\"");
    EXPECT_EQ(out.find("<b>&\""), std::string::npos);
    EXPECT_NE(out.find("&lt;b&gt;&amp;&quot;"), std::string::npos);
}

TEST(Templates, StaticPagesRenderWhole) {
    for (const char* page : {"templates/index.html", "templates/about.html", "templates/timelapse.html"}) {
        const auto out = renderPage(page, false, "v");
        EXPECT_NE(out.find("<title>Vyrn</title>"), std::string::npos) << page;
        EXPECT_NE(out.find("</html>"), std::string::npos) << page;
        // Every block lands inside the main container.
        const auto main = out.find("<main");
        const auto mainEnd = out.find("</main>");
        // npos is the largest size, so a missing end tag would let the comparison with mainEnd
        // pass.
        ASSERT_NE(main, std::string::npos);
        ASSERT_NE(mainEnd, std::string::npos);
        EXPECT_LT(out.find("Top</a>"), mainEnd) << page;
        EXPECT_GT(out.find("Top</a>"), main) << page;
    }
}

}  // namespace
}  // namespace vyrn::assets
