#include "handlers/render.hpp"

#include <ctemplate/template.h>

#include <array>
#include <map>
#include <mutex>
#include <set>

#include "assets/embedded_files.hpp"
#include "assets/template_blocks.hpp"
#include "platform/log.hpp"

namespace vyrn::handlers {

namespace {

// The blocks of the layout, in order, with the include marker that places each.
struct Block {
    const char* name;
    const char* marker;
};
constexpr std::array<Block, 5> kBlocks = {{{"Header", "HEADER"},
                                           {"Content", "CONTENT"},
                                           {"Scripts", "SCRIPTS"},
                                           {"Page_Controls", "PAGE_CONTROLS"},
                                           {"Footer", "FOOTER"}}};

// A template file split into blocks and registered with ctemplate once: "<file>#" is the
// skeleton, "<file>#<Block>" each block. Embedded files never change while the program runs.
struct RegisteredFile {
    std::set<std::string> blocks;
    bool ok = false;
};

std::mutex registryMutex;
std::map<std::string, RegisteredFile, std::less<>> registry;

std::string blockKey(std::string_view file, std::string_view block) {
    return std::string(file) + "#" + std::string(block);
}

const RegisteredFile& registerFile(const std::string& file) {
    // A file that is not embedded is not remembered: request targets are any text, and every one
    // kept would stay for good.
    static const RegisteredFile kMissing;
    auto text = assets::embeddedFile(file);
    if (!text) return kMissing;
    std::lock_guard lock(registryMutex);
    auto found = registry.find(file);
    if (found != registry.end()) return found->second;
    RegisteredFile& entry = registry[file];
    entry.ok = true;
    for (const auto& [name, body] : assets::splitTemplateBlocks(*text)) {
        std::string source = assets::withAutoescapePragma(body);
        // Parsed here, so a template with a syntax error is found before any page uses it.
        if (!ctemplate::StringToTemplateCache(blockKey(file, name), source, ctemplate::DO_NOT_STRIP)) {
            entry.ok = false;
            continue;
        }
        if (!name.empty()) entry.blocks.insert(name);
    }
    return entry;
}

void fillDictionary(ctemplate::TemplateDictionary& dict, const HtmlOut& page) {
    dict.ShowSection(page.IsAuthUser ? "IS_AUTH_USER" : "NOT_AUTH_USER");
    dict.SetValue("CONTENT", page.Content);
    dict.SetValue("FILTER", page.Filter);
    const auto& s = page.Status;
    dict.SetValue("STATUS_NX_USERNAME", s.NxUsername);
    dict.SetValue("STATUS_HARDWARE_ID", s.HardwareID);
    dict.SetValue("STATUS_NX_PORT", s.NxPort);
    dict.SetValue("STATUS_VYRN_PORT", s.VYRNPort);
    dict.SetValue("STATUS_DEBUG", s.Debug);
    dict.SetValue("STATUS_RULE_FILTER", s.RuleFilter);
    dict.SetValue("STATUS_NX_STATUS", s.NxStatus);
    dict.SetValue("STATUS_VYRN_VERSION", s.VyrnVersion);
    dict.SetValue("STATUS_RECENT_ACTIONS_LOGGING", s.RecentActionsLogging);
    dict.SetValue("STATUS_MAX_RECENT_ACTIONS", s.MaxRecentActions);
    dict.SetValue("STATUS_ALLOWED_HOSTS", s.AllowedHosts);
    if (!page.ErrorMessage.empty())
        dict.SetValueAndShowSection("ERROR_MESSAGE", page.ErrorMessage, "HAS_ERROR_MESSAGE");
    if (!page.SuccessMessage.empty()) {
        dict.SetValueAndShowSection("SUCCESS_MESSAGE", page.SuccessMessage, "HAS_SUCCESS_MESSAGE");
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

void renderPage(http::HttpResponse& response, const std::vector<std::string>& files, const HtmlOut& page,
                const SectionFiller& fillSections) {
    if (files.empty()) return fail(response);
    // Which file gives each block: the last page file that defines it, else the layout's default.
    std::map<std::string, std::string> source;
    for (const auto& file : files) {
        const RegisteredFile& entry = registerFile(file);
        if (!entry.ok) return fail(response);
        for (const auto& block : entry.blocks) source[block] = file;
    }

    const std::string& layout = files.front();
    bool hasTableFooter = registerFile(layout).blocks.count("TableFooter") != 0;
    // Named templates of the layout that any block may include.
    auto addNamedTemplates = [&](ctemplate::TemplateDictionary* d) {
        if (hasTableFooter) d->AddIncludeDictionary("TABLE_FOOTER")->SetFilename(blockKey(layout, "TableFooter"));
    };

    ctemplate::TemplateDictionary dict("page");
    fillDictionary(dict, page);
    addNamedTemplates(&dict);
    for (const auto& block : kBlocks) {
        auto it = source.find(block.name);
        if (it == source.end()) continue;  // an empty block
        // ctemplate's include dictionaries inherit nothing, so each block gets the page model too.
        auto* include = dict.AddIncludeDictionary(block.marker);
        include->SetFilename(blockKey(it->second, block.name));
        fillDictionary(*include, page);
        if (fillSections && it->second != layout) fillSections(*include, page, block.name);
        addNamedTemplates(include);
    }

    // Sized like this thread's last page, so a long page is not copied again at every doubling.
    thread_local std::size_t lastPageBytes = 0;
    std::string html;
    html.reserve(lastPageBytes);
    if (!ctemplate::ExpandTemplate(blockKey(layout, ""), ctemplate::DO_NOT_STRIP, &dict, &html)) {
        platform::logError("Failed to render page", {{"template", layout}});
        return fail(response);
    }
    response.status = 200;
    response.setHeader("Content-Type", "text/html; charset=utf-8");
    lastPageBytes = html.size();
    response.body = std::move(html);
}

}  // namespace vyrn::handlers
