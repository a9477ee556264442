// An INI file held in memory with the lookup rules of Windows profile files:
// section and key names compared without case, the first match wins, values
// trimmed and stripped of one pair of surrounding quotes. Lines the reader does
// not understand (garbage, keys before any section) are kept verbatim, so a
// rewrite preserves everything it did not change, in its order.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvellum {

using IniEntries = std::vector<std::pair<std::string, std::string>>;

class IniDocument {
  public:
    IniDocument();
    // Never fails: a UTF-8 BOM, CRLF or LF line ends and any bytes are accepted.
    static IniDocument Parse(std::string_view bytes);
    // The file's bytes; keeps the BOM and line-end style of what was parsed.
    std::string serialize() const;

    // The stored value, or nullptr when the section or key is missing.
    const std::string* find(std::string_view section, std::string_view key) const;
    bool hasSection(std::string_view section) const;
    // Keys and values of a section in file order (empty when missing).
    IniEntries sectionEntries(std::string_view section) const;

    // Adds or replaces one key; the section is appended when missing.
    void set(std::string_view section, std::string_view key, std::string_view value);
    void erase(std::string_view section, std::string_view key);
    void eraseSection(std::string_view section);
    // Replaces every line of the section with the given keys (creating it if needed).
    void replaceSection(std::string_view section, const IniEntries& entries);

  private:
    struct Line {
        bool isKey = false;
        std::string key;    // as written in the file
        std::string value;  // trimmed and unquoted
        std::string raw;    // the line without its line end
    };
    struct Section {
        bool isPreamble = false;  // lines before the first header
        std::string name;
        std::string header;
        std::vector<Line> lines;
    };

    Section* findSection(std::string_view name);
    const Section* findSection(std::string_view name) const;
    Section& sectionForWrite(std::string_view name);

    std::vector<Section> sections_;
    bool bom_ = false;
    bool crlf_ = false;
};

// Case-insensitive comparison of section and key names: ASCII and Latin-1 letters.
bool IniNamesEqual(std::string_view a, std::string_view b);

}  // namespace corvellum
