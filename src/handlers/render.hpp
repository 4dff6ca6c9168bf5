// Rendering a page: the layout with the blocks a page file defines, from the embedded templates.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "handlers/html_out.hpp"
#include "http/http.hpp"

namespace ctemplate {
class TemplateDictionary;
}

namespace vyrn::handlers {

// Fills a page's own sections and lists (rows of a table, page modes) from the model, for one
// block ("Header", "Content", "Scripts", "Page_Controls", "Footer") of a page file: a block's
// dictionary inherits nothing. A filler fills only the blocks that use its sections, so a long
// list is built once, not once per block.
using SectionFiller =
    std::function<void(ctemplate::TemplateDictionary& dict, const HtmlOut& page, std::string_view block)>;

// files: paths under the embedded folder, "templates/layout.html" first. A file that does not
// exist or does not parse gives 500 with an empty body.
void renderPage(http::HttpResponse& response, const std::vector<std::string>& files, const HtmlOut& page,
                const SectionFiller& fillSections = {});

// How many template files have been registered so far: at most the embedded ones.
std::size_t registeredTemplateFiles();

}  // namespace vyrn::handlers
