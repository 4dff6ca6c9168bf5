// Rendering a page: the layout with the blocks a page file defines, from the embedded templates.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "handlers/html_out.hpp"
#include "platform/http.hpp"

namespace ctemplate {
class TemplateDictionary;
}

namespace vyrn::handlers {

// Fills a page's own sections and lists (rows of a table, page modes) from the model. It is
// called for the page's dictionary and again for every block's, because a block's dictionary
// inherits nothing.
using SectionFiller = std::function<void(ctemplate::TemplateDictionary& dict, const HtmlOut& page)>;

// files: paths under the embedded folder, "templates/layout.html" first. A file that does not
// exist or does not parse gives 500 with an empty body.
void renderPage(platform::HttpResponse& response, const std::vector<std::string>& files, const HtmlOut& page,
                const SectionFiller& fillSections = {});

}  // namespace vyrn::handlers
