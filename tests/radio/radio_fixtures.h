// Directory answers for the radio tests: the recorded WireMock mappings (whose response body is
// a JSON string) and plain fixture files, plus a fetcher that answers from a table and counts.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "radio/radio_fetcher.h"
#include "support/temp_dir.h"

namespace corvellum::test {

inline std::string FixtureText(const std::string& relative) {
    return ReadFile(std::string(CORVELLUM_FIXTURES_DIR) + "/" + relative);
}

// The "body" string of a WireMock mapping, decoded by a reader of its own (not the one under
// test). The recorded bodies use only \" \\ \/ \n \t and \uXXXX below U+D800.
inline std::string WireMockBody(const std::string& relative) {
    const std::string mapping = FixtureText(relative);
    const std::size_t key = mapping.find("\"body\" : \"");
    if (key == std::string::npos) return {};
    std::string out;
    for (std::size_t i = key + 10; i < mapping.size(); ++i) {
        const char c = mapping[i];
        if (c == '"') return out;
        if (c != '\\') {
            out += c;
            continue;
        }
        const char e = mapping[++i];
        if (e == 'n') {
            out += '\n';
        } else if (e == 't') {
            out += '\t';
        } else if (e == 'u') {
            const unsigned v = std::stoul(mapping.substr(i + 1, 4), nullptr, 16);
            i += 4;
            if (v < 0x80) {
                out += static_cast<char>(v);
            } else if (v < 0x800) {
                out += static_cast<char>(0xC0 | (v >> 6));
                out += static_cast<char>(0x80 | (v & 0x3F));
            } else {
                out += static_cast<char>(0xE0 | (v >> 12));
                out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (v & 0x3F));
            }
        } else {
            out += e;
        }
    }
    return {};
}

// Answers each url from a table (a missing url fails) and remembers what was asked.
class TableFetcher : public RadioFetcher {
  public:
    RadioFetchResponse fetch(std::string_view url, std::string_view extraHeaders,
                             RadioFetchKind kind) override {
        asked.emplace_back(url);
        headers.emplace_back(extraHeaders);
        kinds.push_back(kind);
        const auto found = answers.find(std::string(url));
        if (found == answers.end()) return {};
        return found->second;
    }
    void Text(const std::string& url, const std::string& body) {
        answers[url] = {true, body, "text/plain"};
    }
    void Audio(const std::string& url) { answers[url] = {true, "", "audio/mpeg"}; }

    std::map<std::string, RadioFetchResponse> answers;
    std::vector<std::string> asked;
    std::vector<std::string> headers;
    std::vector<RadioFetchKind> kinds;
};

}  // namespace corvellum::test
