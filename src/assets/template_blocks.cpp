/*
 * Cuts a template text into blocks in one pass over its lines, and builds the registered text and
 * include name of a block. markerName decides whether a line switches blocks; splitTemplateBlocks
 * appends other lines to the string of the current block. Lines are handled as views into the
 * caller's text and copied when appended, so the results do not depend on that text afterwards.
 */
#include "assets/template_blocks.hpp"

#include <optional>

namespace vyrn::assets {

namespace {

constexpr std::string_view kMarkerOpen = "{{!block:";
constexpr std::string_view kMarkerClose = "}}";

bool isAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
bool isAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool isNameChar(char c) { return isAsciiLower(c) || isAsciiUpper(c) || isAsciiDigit(c) || c == '_'; }

std::string_view trimBlanks(std::string_view s) {
    // "\r" counts as a blank so that a marker line ending in "\r\n" is still recognised.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// The block name when the line (without its "\n") is a marker line.
std::optional<std::string_view> markerName(std::string_view line) {
    line = trimBlanks(line);
    if (!line.starts_with(kMarkerOpen) || !line.ends_with(kMarkerClose)) {
        return std::nullopt;
    }
    line.remove_prefix(kMarkerOpen.size());
    line.remove_suffix(kMarkerClose.size());
    // A nameless "{{!block:}}" stays ordinary text; taken as a marker it would select the key ""
    // and clear the skeleton.
    if (line.empty()) {
        return std::nullopt;
    }
    for (char c : line) {
        if (!isNameChar(c)) return std::nullopt;
    }
    return line;
}

}  // namespace

std::map<std::string, std::string> splitTemplateBlocks(std::string_view text) {
    if (text.starts_with(kAutoescapePragma)) {
        const auto eol = text.find('\n');
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    }

    std::map<std::string, std::string> blocks;
    // Adding keys to a std::map does not move its existing values, so this pointer stays valid
    // while blocks are added.
    std::string* current = &blocks[""];
    while (!text.empty()) {
        const auto eol = text.find('\n');
        const auto lineLength = eol == std::string_view::npos ? text.size() : eol + 1;
        const auto line = text.substr(0, lineLength);
        text.remove_prefix(lineLength);

        const auto withoutNewline = line.ends_with('\n') ? line.substr(0, line.size() - 1) : line;
        if (const auto name = markerName(withoutNewline)) {
            current = &blocks[std::string(*name)];
            current->clear();
        } else {
            current->append(line);
        }
    }
    return blocks;
}

std::string withAutoescapePragma(std::string_view body) {
    std::string text;
    text.reserve(kAutoescapePragma.size() + 1 + body.size());
    text.append(kAutoescapePragma);
    text.push_back('\n');
    text.append(body);
    return text;
}

std::string includeMarkerName(std::string_view blockName) {
    std::string name;
    name.reserve(blockName.size() + 4);
    for (std::size_t i = 0; i < blockName.size(); ++i) {
        const char c = blockName[i];
        // Looks at the previous character of the input: in "TableFooter" the "F" follows "e" and
        // gets a "_", in "Page_Controls" the "C" follows "_" and gets none.
        if (i > 0 && isAsciiUpper(c) && (isAsciiLower(blockName[i - 1]) || isAsciiDigit(blockName[i - 1]))) {
            name.push_back('_');
        }
        name.push_back(isAsciiLower(c) ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return name;
}

}  // namespace vyrn::assets
