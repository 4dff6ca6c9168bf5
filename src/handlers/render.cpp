/*
 * Builds one ctemplate dictionary tree per page and expands it into the response body. The root
 * dictionary belongs to the layout's own text. Under it goes one include dictionary per block,
 * taken from the page's file or else from the layout, and under those the chrome templates each
 * block names. Values set template-global on the root reach all of them, while a page's own data
 * goes only into the dictionary its filler receives. Output is collected in a local string and
 * moved into the response once expansion succeeds.
 */
#include "handlers/render.hpp"

#include <ctemplate/template.h>

#include "assets/template_blocks.hpp"
#include "platform/log.hpp"

namespace vyrn::handlers {

namespace {

using ChromeList = std::vector<const TemplateRegistry::ChromeTemplate*>;

void includeChrome(ctemplate::TemplateDictionary& dict, const ChromeList& named) {
    for (const auto* chrome : named) dict.AddIncludeDictionary(chrome->marker)->SetFilename(chrome->key);
}

// Template-global values reach every block, every section within one and every included template.
// A section shown template-global does too, but its text then sees nothing of the block it stands in
// (neither the block's values nor its rows), so a block's dictionary shows the login state itself.
void setCommonValues(ctemplate::TemplateDictionary& dict, const PageChrome& chrome, const PageCommon& common) {
    if (!chrome.title.empty()) dict.ShowTemplateGlobalSection("HAS_PAGE_HEADER");
    dict.SetTemplateGlobalValue("PAGE_TITLE", std::string(chrome.title));
    dict.SetTemplateGlobalValue("PAGE_LEAD", std::string(chrome.lead));
    dict.SetTemplateGlobalValue("PAGE_ICON", std::string(chrome.icon));
    dict.SetTemplateGlobalValue("LOGIN_FOR", std::string(chrome.loginFor));
    dict.SetTemplateGlobalValue("VERSION_LABEL", std::string(chrome.versionLabel));
    dict.SetTemplateGlobalValue("STATUS_VYRN_VERSION", common.version);
    dict.ShowTemplateGlobalSection(common.isAuthUser ? "IS_AUTH_USER" : "NOT_AUTH_USER");
    if (!common.errorMessage.empty()) {
        dict.SetTemplateGlobalValue("ERROR_MESSAGE", common.errorMessage);
        dict.ShowTemplateGlobalSection("HAS_ERROR_MESSAGE");
    }
    if (!common.successMessage.empty()) {
        dict.SetTemplateGlobalValue("SUCCESS_MESSAGE", common.successMessage);
        dict.ShowTemplateGlobalSection("HAS_SUCCESS_MESSAGE");
    }
}

// Replaces the whole response, so headers set before rendering began are dropped along with any
// body.
void fail(http::HttpResponse& response) {
    response = http::HttpResponse{};
    response.status = 500;
}

}  // namespace

// Each call adds another include dictionary, so calling it three times with one marker prints the
// template three times, in call order; table rows are built this way. The returned reference
// belongs to `dict` and is valid only as long as that is.
ctemplate::TemplateDictionary& includeNamedTemplate(TemplateRegistry& templates, ctemplate::TemplateDictionary& dict,
                                                    std::string_view file, std::string_view block,
                                                    std::string_view marker) {
    auto* include = dict.AddIncludeDictionary(marker.empty() ? assets::includeMarkerName(block) : std::string(marker));
    include->SetFilename(TemplateRegistry::blockKey(file, block));
    const TemplateRegistry::File& registered = templates.file(file);
    if (auto found = registered.blocks.find(block); found != registered.blocks.end()) {
        includeChrome(*include, found->second);
    }
    return *include;
}

void renderPage(http::HttpResponse& response, TemplateRegistry& templates, const PageChrome& chrome,
                const PageCommon& common, const ContentFiller& fill) {
    constexpr std::string_view kLayout = TemplateRegistry::kLayout;
    if (!templates.registerSharedFiles()) return fail(response);
    const TemplateRegistry::File& layout = templates.file(kLayout);
    const TemplateRegistry::File& page = templates.file(chrome.file);
    if (!page.ok) return fail(response);

    ctemplate::TemplateDictionary dict("page");
    setCommonValues(dict, chrome, common);
    // The empty block name stands for the layout's text outside its blocks, the same template that
    // is expanded at the end.
    includeChrome(dict, layout.blocks.at(""));
    const char* loginState = common.isAuthUser ? "IS_AUTH_USER" : "NOT_AUTH_USER";
    for (auto block : TemplateRegistry::kBlocks) {
        // The page's block, else the layout's default.
        bool own = page.blocks.contains(block) && chrome.file != kLayout;
        // The key set below must come from the same file as this source. A page defining only
        // "Content" gets that block under its own key and the others under the layout's.
        const TemplateRegistry::File& source = own ? page : layout;
        auto found = source.blocks.find(block);
        // With no include dictionary added, the block's marker expands to nothing.
        if (found == source.blocks.end()) continue;  // an empty block
        auto* include = dict.AddIncludeDictionary(assets::includeMarkerName(block));
        include->SetFilename(TemplateRegistry::blockKey(own ? chrome.file : kLayout, block));
        include->ShowSection(loginState);
        includeChrome(*include, found->second);
        // The filler is skipped when the layout's default Content is used, since its values belong
        // to the page's own block.
        if (own && block == "Content" && fill) fill(*include);
    }

    // Sized like this thread's last page, so a long page is not copied again at every doubling.
    thread_local std::size_t lastPageBytes = 0;
    std::string html;
    // Zero on a thread's first page, which reserves nothing.
    html.reserve(lastPageBytes);
    if (!templates.expand(TemplateRegistry::blockKey(kLayout, ""), dict, html)) {
        platform::logError("Failed to render page", {{"template", std::string(kLayout)}});
        return fail(response);
    }
    response.status = 200;
    response.setHeader("Content-Type", "text/html; charset=utf-8");
    // Read before the move, which leaves the string's size unspecified.
    lastPageBytes = html.size();
    response.body = std::move(html);
}

}  // namespace vyrn::handlers
