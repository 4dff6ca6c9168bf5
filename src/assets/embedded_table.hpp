// The table of embedded files that the build generates (cmake/embed_files.cmake).
// Internal to the assets library; everything else uses embedded_files.hpp.
#pragma once

#include <cstddef>

namespace vyrn::assets::detail {

struct EmbeddedFile {
    const char* path;   // "templates/css/vyrn.css"
    const char* begin;  // first byte of the file
    const char* end;    // one past the last byte; a NUL byte follows that is not counted
};

// Sorted by path (byte order).
extern const EmbeddedFile kEmbeddedFiles[];
extern const std::size_t kEmbeddedFileCount;

}  // namespace vyrn::assets::detail
