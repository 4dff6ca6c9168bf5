// Rendering a page: the layout with the blocks a page file defines, from the embedded templates.
#pragma once

#include <string>
#include <vector>

#include "handlers/html_out.hpp"
#include "platform/http.hpp"

namespace vyrn::handlers {

// files: paths under the embedded folder, "templates/layout.html" first. A file that does not
// exist or does not parse gives 500 with an empty body.
void renderPage(platform::HttpResponse& response, const std::vector<std::string>& files, const HtmlOut& page);

}  // namespace vyrn::handlers
