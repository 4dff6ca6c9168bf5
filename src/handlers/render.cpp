#include "handlers/render.hpp"

#include <ctemplate/template.h>

#include <array>
#include <map>
#include <mutex>
#include <vector>

#include "assets/embedded_files.hpp"
#include "assets/template_blocks.hpp"
#include "platform/log.hpp"

namespace vyrn::handlers {

namespace {

constexpr std::string_view kLayout = "templates/layout.html";
constexpr std::string_view kPartials = "templates/partials/";

// The blocks of the layout, in order.
constexpr std::array<std::string_view, 5> kBlocks = {"Header", "Content", "Scripts", "Page_Controls", "Footer"};

bool isPageBlock(std::string_view name) {
    for (auto block : kBlocks) {
        if (block == name) return true;
    }
    return false;
}

// The files whose named templates read only the common values: the page chrome. Each is placed
// wherever a block names it, with an empty dictionary of its own.
constexpr std::array<std::string_view, 2> kChromeFiles = {kLayout, "templates/partials/chrome.html"};

std::string blockKey(std::string_view file, std::string_view block) {
    return std::string(file) + "#" + std::string(block);
}

// A named template of the page chrome: the include marker that places it and its registered key.
struct ChromeTemplate {
    std::string marker;
    std::string key;
};

// Read from the embedded files, which never change while the program runs.
const std::vector<ChromeTemplate>& chromeTemplates() {
    static const std::vector<ChromeTemplate> templates = [] {
        std::vector<ChromeTemplate> found;
        for (auto file : kChromeFiles) {
            auto text = assets::embeddedFile(file);
            if (!text) continue;
            for (const auto& [name, body] : assets::splitTemplateBlocks(*text)) {
                if (name.empty() || isPageBlock(name)) continue;
                found.push_back({assets::includeMarkerName(name), blockKey(file, name)});
            }
        }
        return found;
    }();
    return templates;
}

// The chrome templates a block's text names, so a page adds only the include dictionaries it uses.
std::vector<const ChromeTemplate*> chromeNamedIn(std::string_view text) {
    std::vector<const ChromeTemplate*> named;
    for (const auto& chrome : chromeTemplates()) {
        if (text.find("{{>" + chrome.marker + "}}") != std::string_view::npos) named.push_back(&chrome);
    }
    return named;
}

// A template file split into blocks and registered with ctemplate once: "<file>#" is the skeleton,
// "<file>#<Block>" each block.
struct RegisteredFile {
    std::map<std::string, std::vector<const ChromeTemplate*>, std::less<>> blocks;  // "" too
    bool ok = false;
};

std::mutex registryMutex;
std::map<std::string, RegisteredFile, std::less<>> registry;

const RegisteredFile& registerFile(std::string_view file) {
    // A file that is not embedded is not remembered: request targets are any text, and every one
    // kept would stay for good.
    static const RegisteredFile kMissing;
    auto text = assets::embeddedFile(file);
    if (!text) return kMissing;
    std::lock_guard lock(registryMutex);
    auto found = registry.find(file);
    if (found != registry.end()) return found->second;
    RegisteredFile& entry = registry[std::string(file)];
    entry.ok = true;
    for (const auto& [name, body] : assets::splitTemplateBlocks(*text)) {
        std::string source = assets::withAutoescapePragma(body);
        // Parsed here, so a template with a syntax error is found before any page uses it.
        if (!ctemplate::StringToTemplateCache(blockKey(file, name), source, ctemplate::DO_NOT_STRIP)) {
            entry.ok = false;
            continue;
        }
        entry.blocks[name] = chromeNamedIn(body);
    }
    return entry;
}

// The layout and every partial, which any page may include.
bool registerSharedFiles() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> shared{std::string(kLayout)};
        for (auto path : assets::embeddedPaths()) {
            if (path.starts_with(kPartials) && path.ends_with(".html")) shared.emplace_back(path);
        }
        return shared;
    }();
    bool ok = true;
    for (const auto& file : files) ok = registerFile(file).ok && ok;
    return ok;
}

void includeChrome(ctemplate::TemplateDictionary& dict, const std::vector<const ChromeTemplate*>& named) {
    for (const ChromeTemplate* chrome : named) dict.AddIncludeDictionary(chrome->marker)->SetFilename(chrome->key);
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

void fail(http::HttpResponse& response) {
    response = http::HttpResponse{};
    response.status = 500;
}

}  // namespace

std::size_t registeredTemplateFiles() {
    std::lock_guard lock(registryMutex);
    return registry.size();
}

ctemplate::TemplateDictionary& includeNamedTemplate(ctemplate::TemplateDictionary& dict, std::string_view file,
                                                    std::string_view block, std::string_view marker) {
    auto* include = dict.AddIncludeDictionary(marker.empty() ? assets::includeMarkerName(block) : std::string(marker));
    include->SetFilename(blockKey(file, block));
    const RegisteredFile& registered = registerFile(file);
    if (auto found = registered.blocks.find(block); found != registered.blocks.end()) {
        includeChrome(*include, found->second);
    }
    return *include;
}

void renderPage(http::HttpResponse& response, const PageChrome& chrome, const PageCommon& common,
                const ContentFiller& fill) {
    if (!registerSharedFiles()) return fail(response);
    const RegisteredFile& layout = registerFile(kLayout);
    const RegisteredFile& page = registerFile(chrome.file);
    if (!page.ok) return fail(response);

    ctemplate::TemplateDictionary dict("page");
    setCommonValues(dict, chrome, common);
    includeChrome(dict, layout.blocks.at(""));
    const char* loginState = common.isAuthUser ? "IS_AUTH_USER" : "NOT_AUTH_USER";
    for (auto block : kBlocks) {
        // The page's block, else the layout's default.
        bool own = page.blocks.contains(block) && chrome.file != kLayout;
        const RegisteredFile& source = own ? page : layout;
        auto found = source.blocks.find(block);
        if (found == source.blocks.end()) continue;  // an empty block
        auto* include = dict.AddIncludeDictionary(assets::includeMarkerName(block));
        include->SetFilename(blockKey(own ? chrome.file : kLayout, block));
        include->ShowSection(loginState);
        includeChrome(*include, found->second);
        if (own && block == "Content" && fill) fill(*include);
    }

    // Sized like this thread's last page, so a long page is not copied again at every doubling.
    thread_local std::size_t lastPageBytes = 0;
    std::string html;
    html.reserve(lastPageBytes);
    if (!ctemplate::ExpandTemplate(blockKey(kLayout, ""), ctemplate::DO_NOT_STRIP, &dict, &html)) {
        platform::logError("Failed to render page", {{"template", std::string(kLayout)}});
        return fail(response);
    }
    response.status = 200;
    response.setHeader("Content-Type", "text/html; charset=utf-8");
    lastPageBytes = html.size();
    response.body = std::move(html);
}

}  // namespace vyrn::handlers
