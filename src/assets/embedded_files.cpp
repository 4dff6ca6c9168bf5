/*
 * Finds a file by binary search, so the table must be sorted by path in byte order; the listing
 * walks the same table in that order, and both hand out views of the table's data without copying.
 */
#include "assets/embedded_files.hpp"

#include <algorithm>

#include "assets/embedded_table.hpp"

namespace vyrn::assets {

namespace {

const detail::EmbeddedFile* tableBegin() { return detail::kEmbeddedFiles; }
const detail::EmbeddedFile* tableEnd() { return detail::kEmbeddedFiles + detail::kEmbeddedFileCount; }

}  // namespace

std::optional<std::string_view> embeddedFile(std::string_view path) {
    const auto* it = std::lower_bound(
        tableBegin(), tableEnd(), path,
        [](const detail::EmbeddedFile& file, std::string_view wanted) { return std::string_view(file.path) < wanted; });
    // lower_bound gives the first path not below the wanted one, so a miss can land on a
    // neighbour.
    if (it == tableEnd() || std::string_view(it->path) != path) {
        return std::nullopt;
    }
    return std::string_view(it->begin, static_cast<std::size_t>(it->end - it->begin));
}

std::vector<std::string_view> embeddedPaths() {
    std::vector<std::string_view> paths;
    paths.reserve(detail::kEmbeddedFileCount);
    for (const auto* it = tableBegin(); it != tableEnd(); ++it) {
        paths.emplace_back(it->path);
    }
    return paths;
}

}  // namespace vyrn::assets
