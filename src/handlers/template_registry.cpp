#include "handlers/template_registry.hpp"

#include <ctemplate/template.h>
#include <ctemplate/template_cache.h>

#include "assets/embedded_files.hpp"
#include "assets/template_blocks.hpp"

namespace vyrn::handlers {

namespace {

constexpr std::string_view kPartials = "templates/partials/";

// The files whose named templates read only the common values: the page chrome. Each is placed
// wherever a block names it, with an empty dictionary of its own.
constexpr std::array<std::string_view, 2> kChromeFiles = {TemplateRegistry::kLayout, "templates/partials/chrome.html"};

bool isPageBlock(std::string_view name) {
    for (auto block : TemplateRegistry::kBlocks) {
        if (block == name) return true;
    }
    return false;
}

std::vector<TemplateRegistry::ChromeTemplate> chromeTemplatesOfEmbeddedFiles() {
    std::vector<TemplateRegistry::ChromeTemplate> found;
    for (auto file : kChromeFiles) {
        auto text = assets::embeddedFile(file);
        if (!text) continue;
        for (const auto& [name, body] : assets::splitTemplateBlocks(*text)) {
            if (name.empty() || isPageBlock(name)) continue;
            found.push_back({assets::includeMarkerName(name), TemplateRegistry::blockKey(file, name)});
        }
    }
    return found;
}

// The layout and every partial, which any page may include.
std::vector<std::string> sharedFilesOfEmbeddedFiles() {
    std::vector<std::string> shared{std::string(TemplateRegistry::kLayout)};
    for (auto path : assets::embeddedPaths()) {
        if (path.starts_with(kPartials) && path.ends_with(".html")) shared.emplace_back(path);
    }
    return shared;
}

// The chrome templates a block's text names.
std::vector<const TemplateRegistry::ChromeTemplate*> chromeNamedIn(
    const std::vector<TemplateRegistry::ChromeTemplate>& chrome, std::string_view text) {
    std::vector<const TemplateRegistry::ChromeTemplate*> named;
    for (const auto& part : chrome) {
        if (text.find("{{>" + part.marker + "}}") != std::string_view::npos) named.push_back(&part);
    }
    return named;
}

}  // namespace

TemplateRegistry::TemplateRegistry()
    : chrome_(chromeTemplatesOfEmbeddedFiles()),
      sharedFiles_(sharedFilesOfEmbeddedFiles()),
      cache_(std::make_unique<ctemplate::TemplateCache>()) {}

TemplateRegistry::~TemplateRegistry() = default;

std::string TemplateRegistry::blockKey(std::string_view file, std::string_view block) {
    return std::string(file) + "#" + std::string(block);
}

const TemplateRegistry::File& TemplateRegistry::file(std::string_view name) {
    static const File kMissing;
    auto text = assets::embeddedFile(name);
    if (!text) return kMissing;
    std::lock_guard lock(mutex_);
    auto found = files_.find(name);
    if (found != files_.end()) return found->second;
    File& entry = files_[std::string(name)];
    entry.ok = true;
    for (const auto& [block, body] : assets::splitTemplateBlocks(*text)) {
        std::string source = assets::withAutoescapePragma(body);
        // Parsed here, so a template with a syntax error is found before any page uses it.
        if (!cache_->StringToTemplateCache(blockKey(name, block), source, ctemplate::DO_NOT_STRIP)) {
            entry.ok = false;
            continue;
        }
        entry.blocks[block] = chromeNamedIn(chrome_, body);
    }
    return entry;
}

bool TemplateRegistry::registerSharedFiles() {
    bool ok = true;
    for (const auto& shared : sharedFiles_) ok = file(shared).ok && ok;
    return ok;
}

bool TemplateRegistry::expand(std::string_view key, const ctemplate::TemplateDictionary& dict, std::string& out) {
    return cache_->ExpandWithData(std::string(key), ctemplate::DO_NOT_STRIP, &dict, nullptr, &out);
}

std::size_t TemplateRegistry::registeredFiles() const {
    std::lock_guard lock(mutex_);
    return files_.size();
}

}  // namespace vyrn::handlers
