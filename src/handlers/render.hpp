// Rendering a page: the layout with the blocks of the page's template file and the shared parts
// (templates/partials/), from the embedded templates as a TemplateRegistry holds them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "handlers/template_registry.hpp"
#include "http/http.hpp"

namespace ctemplate {
class TemplateDictionary;
}

namespace vyrn::handlers {

// A page's row for the shared parts: its template file and what the header and the login prompt
// of the page chrome (templates/partials/chrome.html) say on it. A page without the shared header
// leaves the texts empty.
struct PageChrome {
    std::string_view file = {};                 // "templates/timers.html"
    std::string_view title = {};                // the header's heading
    std::string_view lead = {};                 // the line under the heading
    std::string_view icon = {};                 // the Bootstrap icon beside them, without "bi-": "stopwatch"
    std::string_view loginFor = {};             // what the login is for, after "Please Login": "to manage timers"
    std::string_view versionLabel = "Version";  // the footer's word before the version
};

// What every page shows besides its own data.
struct PageCommon {
    bool isAuthUser = false;     // a VMS administrator is logged in: the menu, the login prompt
    std::string version;         // the program's version, in the footer
    std::string errorMessage;    // the alerts; empty for none
    std::string successMessage;  // the alerts; empty for none
};

// Fills the page's own values, sections and lists into the dictionary of its Content block.
using ContentFiller = std::function<void(ctemplate::TemplateDictionary& content)>;

// Renders templates/layout.html with the blocks the page's file defines (the layout's defaults for
// the others), from the registry's templates. The common values are set once for every block and
// shared part; a named template of the page chrome is placed wherever a block names it. A page
// file that is not embedded, or a template that does not parse, gives 500 with an empty body.
void renderPage(http::HttpResponse& response, TemplateRegistry& templates, const PageChrome& chrome,
                const PageCommon& common, const ContentFiller& fill = {});

// The same for a page's view model, whose `common` member is the common part, and a filler of its
// Content from the model (which places the registry's named templates it shows).
template <class Page>
void renderPage(http::HttpResponse& response, TemplateRegistry& templates, const PageChrome& chrome, const Page& page,
                void (*fill)(TemplateRegistry& templates, ctemplate::TemplateDictionary& content, const Page& page)) {
    renderPage(response, templates, chrome, page.common,
               [&](ctemplate::TemplateDictionary& content) { fill(templates, content, page); });
}

// Places the named template `block` of a template file (a partial's, or a page's own table row) at
// its include marker in `dict` (includeMarkerName of the block, unless `marker` names another), for
// the text of `dict` or of any section within it, and returns the template's own dictionary to
// fill: an included template sees nothing of the page's but the common values. The page chrome it
// names is placed in it as in a block. For a page being rendered with the same registry.
ctemplate::TemplateDictionary& includeNamedTemplate(TemplateRegistry& templates, ctemplate::TemplateDictionary& dict,
                                                    std::string_view file, std::string_view block,
                                                    std::string_view marker = {});

}  // namespace vyrn::handlers
