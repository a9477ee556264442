#include "podcasts/json_scan.h"

#include <cctype>

namespace corvellum {
namespace {}  // namespace

// The value position after `"key"` and its colon at depth 1 of the object; npos when absent.
std::size_t JsonMemberValue(std::string_view object, std::string_view key) {
    int depth = 0;
    for (std::size_t i = 0; i < object.size(); ++i) {
        const char ch = object[i];
        if (ch == '{' || ch == '[') {
            ++depth;
        } else if (ch == '}' || ch == ']') {
            --depth;
        } else if (ch == '"') {
            const std::size_t end = JsonStringEnd(object, i);
            if (end == std::string_view::npos) return std::string_view::npos;
            std::size_t after = end + 1;
            while (after < object.size() &&
                   std::isspace(static_cast<unsigned char>(object[after]))) {
                ++after;
            }
            const bool isKey = after < object.size() && object[after] == ':';
            if (isKey && depth == 1 && object.substr(i + 1, end - i - 1) == key) {
                ++after;
                while (after < object.size() &&
                       std::isspace(static_cast<unsigned char>(object[after]))) {
                    ++after;
                }
                return after;
            }
            i = end;
        }
    }
    return std::string_view::npos;
}

std::string JsonStringMember(std::string_view object, std::string_view key) {
    const std::size_t at = JsonMemberValue(object, key);
    if (at == std::string_view::npos || at >= object.size() || object[at] != '"') return {};
    const std::size_t end = JsonStringEnd(object, at);
    if (end == std::string_view::npos) return {};
    return DecodeJsonString(object.substr(at + 1, end - at - 1));
}

bool ForEachJsonObjectIn(std::string_view json, std::string_view key,
                         const std::function<void(std::string_view)>& visit) {
    const std::string quoted = "\"" + std::string(key) + "\"";
    const std::size_t at = json.find(quoted);
    if (at == std::string_view::npos) return false;
    const std::size_t open = json.find('[', at);
    if (open == std::string_view::npos) return false;
    int depth = 0;
    std::size_t objectStart = 0;
    for (std::size_t i = open + 1; i < json.size(); ++i) {
        const char ch = json[i];
        if (ch == '"') {
            const std::size_t end = JsonStringEnd(json, i);
            if (end == std::string_view::npos) break;
            i = end;
        } else if (ch == '{' || (ch == '[' && depth > 0)) {
            if (depth == 0) objectStart = i;
            ++depth;
        } else if (ch == '}' || (ch == ']' && depth > 0)) {
            --depth;
            if (depth == 0 && ch == '}') visit(json.substr(objectStart, i - objectStart + 1));
        } else if (ch == ']' && depth == 0) {
            break;
        }
    }
    return true;
}

}  // namespace corvellum
