// Local paths as "file://" URIs, the form a copied-files clipboard carries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvellum {

// "file://" + the path with every byte outside the unreserved set and "/" percent-encoded.
std::string FileUriFromPath(std::string_view path);

// A "text/uri-list": one URI per line, CR LF ends.
std::string UriListFromPaths(const std::vector<std::string>& paths);

}  // namespace corvellum
