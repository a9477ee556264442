// The few JSON reading steps the podcast code needs (chapter documents, directory answers),
// done on the text without building a tree: strings are skipped as units, so quotes and braces
// inside them never confuse the walk.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/json_string.h"

namespace corvellum {

// Where the value of member `key` of the object text (braces included) starts, looking only at
// the object's own members; npos when absent.
std::size_t JsonMemberValue(std::string_view object, std::string_view key);

// The member's value when it is a string, decoded; empty otherwise.
std::string JsonStringMember(std::string_view object, std::string_view key);

// Calls visit with the text of every object directly inside the array that follows `"key"`
// (the first such key in the document), in order. False when there is no such array.
bool ForEachJsonObjectIn(std::string_view json, std::string_view key,
                         const std::function<void(std::string_view)>& visit);

}  // namespace corvellum
