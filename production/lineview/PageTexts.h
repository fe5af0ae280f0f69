#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <httplib.h>

namespace tovrin::production::lineview {

// A marked text's English (empty when the catalogue lacks it).
using EnglishOf = std::function<std::string(std::string_view source)>;

// The page's texts in Chinese (the catalogue's source texts) or English, by
// the page's names for them. `language` is zh or en; without it the
// request's Accept-Language decides: zh for a Chinese first choice.
httplib::Server::Handler TextsEndpoint(EnglishOf english);

}  // namespace tovrin::production::lineview
