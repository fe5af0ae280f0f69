#pragma once

#include <span>
#include <string_view>

namespace tovrin::production::lineview {

// The page's files, built into the program (generated from web/ and the
// chart library's files at build time).
struct PageFile {
    std::string_view path;  // as requested: /, /line.js, ...
    std::string_view contentType;
    std::string_view bytes;
};
std::span<const PageFile> PageFiles();

}  // namespace tovrin::production::lineview
