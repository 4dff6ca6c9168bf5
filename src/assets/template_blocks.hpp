// How a page template file is cut into the named templates that the renderer registers.
//
// A template file starts with the auto-escape pragma line. Marker lines, which are template
// comments of the form {{!block:Name}} alone on their line, split the rest into blocks:
//
//   {{%AUTOESCAPE context="HTML"}}
//   <!DOCTYPE html> ... {{>HEADER}} ... {{>CONTENT}} ...     <- skeleton (layout.html only)
//   {{!block:Header}}
//   <h1>...</h1>                                              <- block "Header"
//   {{!block:Content}}
//   ...                                                       <- block "Content"
//
// Each block is registered as a template of its own, with the pragma put back in front
// (withAutoescapePragma), and placed by the layout's include marker for that name
// (includeMarkerName: "Page_Controls" is {{>PAGE_CONTROLS}}, "TableFooter" is {{>TABLE_FOOTER}}).
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace vyrn::assets {

// The first line of every template file.
inline constexpr std::string_view kAutoescapePragma = "{{%AUTOESCAPE context=\"HTML\"}}";

// Splits a template file. The key "" holds the text before the first marker line (the layout's
// skeleton; ignored for pages), always present, possibly empty; each marker's name ("Header",
// "Content", "Scripts", "Page_Controls", "Footer", "TableFooter", ...) holds the text between its
// marker line and the next one. The leading pragma line and the marker lines themselves (with their
// line endings) are left out; everything else is kept byte for byte. A marker line may carry spaces
// or tabs around the marker; a name is one or more ASCII letters, digits or "_". A name given twice
// keeps its last block.
std::map<std::string, std::string> splitTemplateBlocks(std::string_view text);

// The text to register for a block: the pragma line, then the block.
std::string withAutoescapePragma(std::string_view body);

// The include-marker name for a block name: upper case, with "_" between a lower-case letter or
// digit and the upper-case letter that follows it. "Content" -> "CONTENT",
// "Page_Controls" -> "PAGE_CONTROLS", "TableFooter" -> "TABLE_FOOTER".
std::string includeMarkerName(std::string_view blockName);

}  // namespace vyrn::assets
