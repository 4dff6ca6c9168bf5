// The embedded template files as the pages use them: each split into its blocks and parsed into a
// template cache of the registry's own the first time a page needs it, with the named templates of
// the page chrome that each block places. The application keeps one for its life (the files never
// change while it runs); any thread may render with it.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ctemplate {
class TemplateCache;
class TemplateDictionary;
}  // namespace ctemplate

namespace vyrn::handlers {

class TemplateRegistry {
public:
    static constexpr std::string_view kLayout = "templates/layout.html";
    // The blocks of the layout, in order.
    static constexpr std::array<std::string_view, 5> kBlocks = {"Header", "Content", "Scripts", "Page_Controls",
                                                                "Footer"};

    // A named template of the page chrome: the include marker that places it and its registered key.
    struct ChromeTemplate {
        std::string marker;
        std::string key;
    };
    // A template file split into blocks ("" the skeleton), each with the chrome templates its text
    // names, so a page adds only the include dictionaries it uses.
    struct File {
        std::map<std::string, std::vector<const ChromeTemplate*>, std::less<>> blocks;
        bool ok = false;  // embedded, and every block parsed
    };

    // Reads the page chrome's named templates from the embedded files; registers nothing yet.
    TemplateRegistry();
    ~TemplateRegistry();
    TemplateRegistry(const TemplateRegistry&) = delete;
    TemplateRegistry& operator=(const TemplateRegistry&) = delete;

    // The file, registered on first use: "<file>#" is its skeleton's key, "<file>#<Block>" each
    // block's. A file that is not embedded gives a File that is not ok and is not remembered:
    // request targets are any text, and every one kept would stay for good.
    const File& file(std::string_view name);
    // Registers the layout and every partial, which any page may include; false when one does not
    // parse.
    bool registerSharedFiles();
    // Expands the registered template `key` with the dictionary, appending to `out`.
    bool expand(std::string_view key, const ctemplate::TemplateDictionary& dict, std::string& out);

    // How many template files have been registered so far: at most the embedded ones.
    std::size_t registeredFiles() const;

    // "<file>#<block>": the key a block is registered under.
    static std::string blockKey(std::string_view file, std::string_view block);

private:
    // Read from the embedded files at construction; they never change while the program runs.
    const std::vector<ChromeTemplate> chrome_;
    const std::vector<std::string> sharedFiles_;
    std::unique_ptr<ctemplate::TemplateCache> cache_;
    mutable std::mutex mutex_;
    std::map<std::string, File, std::less<>> files_;
};

}  // namespace vyrn::handlers
