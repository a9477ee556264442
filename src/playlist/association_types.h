// The file types the player offers to open: the associated extensions and the MIME types
// under which the desktop knows them.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvellum {

// The 49 extensions, dot included.
std::span<const std::string_view> AssociatedExtensions();

// The MIME types a file with this extension is detected as (first the main one); empty for
// an extension not in the list. Several extensions share a type (".mid" and ".midi").
std::span<const std::string_view> MimeTypesForExtension(std::string_view extension);

// Every type of every associated extension, each once, in table order.
std::vector<std::string_view> AllAssociatedMimeTypes();

}  // namespace corvellum
