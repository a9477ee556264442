/*
 * Parses INI text into sections of lines, answers lookups by section and key, edits lines in place
 * and writes the text back. Every line keeps its raw text. Only key lines inside a named section
 * also carry a parsed key and value, and set rewrites raw text and value together so serialize and
 * find stay in agreement. Names are cleaned (CleanSectionName, CleanKeyName) for lookups and
 * writes alike and compared with IniNamesEqual. The list of sections starts with a preamble that
 * no name ever matches.
 */
#include "settings/ini_document.h"

#include <algorithm>

namespace corvellum {

namespace {

// Blank characters for trimming; '\n' is absent because Parse has already split lines on it.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Windows strips one pair of matching quotes around a value.
std::string_view Unquote(std::string_view v) {
    // Only one pair is removed, and only when both ends hold the same quote character: 'x' becomes
    // x, while "x' is kept whole.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

// Reads one code point for folding; returns 0 on a malformed byte (compared as-is).
char32_t FoldCodePoint(std::string_view s, std::size_t& i) {
    // In ASCII only A..Z fold, by adding 32 ('A' 65 becomes 'a' 97).
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    }
    // A two-byte UTF-8 sequence (lead 110xxxxx, continuation 10xxxxxx) decodes to a code point
    // below U+0800. For example, bytes C3 89 give 0xC9 (É), which folds to 0xE9 (é).
    if ((c & 0xE0) == 0xC0 && i + 1 < s.size() &&
        (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
        char32_t cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
        i += 2;
        // Latin-1 capitals (except the multiplication sign) fold to small letters.
        if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) cp += 0x20;
        return cp;
    }
    // Any other byte, including each byte of a three- or four-byte sequence, is consumed alone and
    // mapped above U+10FFFF, so it can only match the identical byte.
    ++i;
    return 0x110000 + c;  // outside Unicode: never equal to a folded letter
}

// Section names cannot hold a line end or "]"; key names a line end or "=",
// nor start with "[" (the reader would take the line for a header).
std::string CleanSectionName(std::string_view name) {
    std::string out(Trim(name));
    for (char& c : out) {
        // Characters are replaced rather than dropped, so a]b becomes a_b and still names one
        // section.
        if (c == '\n' || c == '\r' || c == ']') c = '_';
    }
    return out;
}

std::string CleanKeyName(std::string_view key) {
    std::string out(Trim(key));
    for (char& c : out) {
        if (c == '\n' || c == '\r' || c == '=') c = '_';
    }
    // Only the first character matters here; a '[' later in the key cannot make the line a header.
    if (!out.empty() && out.front() == '[') out.front() = '_';
    return out;
}

// A value is one line; quotes keep surrounding blanks and quote pairs intact on reading.
std::string EncodeValue(std::string_view value) {
    std::string v(value);
    for (char& c : v) {
        // Line ends become spaces so one value cannot split into extra lines.
        if (c == '\n' || c == '\r') c = ' ';
    }
    // Quotes are added when trimming or Unquote would change the value on reading. For example,
    // 'x' is written wrapped in double quotes and reads back as 'x'.
    bool needsQuotes =
        !v.empty() && (IsBlank(v.front()) || IsBlank(v.back()) || Unquote(v).size() != v.size());
    return needsQuotes ? "\"" + v + "\"" : v;
}

}  // namespace

bool IniNamesEqual(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    // Folding works per code point, so equal names may differ in byte length. Both names must be
    // fully consumed, so "ab" does not equal "abc".
    while (i < a.size() && j < b.size()) {
        if (FoldCodePoint(a, i) != FoldCodePoint(b, j)) return false;
    }
    return i == a.size() && j == b.size();
}

IniDocument::IniDocument() {
    // Lines before the first header live here, so sections_ is never empty.
    Section preamble;
    preamble.isPreamble = true;
    sections_.push_back(std::move(preamble));
}

IniDocument IniDocument::Parse(std::string_view bytes) {
    IniDocument doc;
    // The BOM is remembered so serialize writes it back.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        doc.bom_ = true;
        bytes.remove_prefix(3);
    }

    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // A final line without '\n' is still read, and a trailing '\n' adds no empty line.
        std::size_t end = bytes.find('\n', pos);
        std::string_view line =
            bytes.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? bytes.size() : end + 1;
        // A single CRLF line is enough to set crlf_; serialize then ends every line with CRLF.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
            doc.crlf_ = true;
        }
        std::string_view t = Trim(line);
        // For a header, the name runs to the first ']' (or, without one, to the line end) and is
        // trimmed. The whole raw line is kept as the header, so any text after ']' is preserved.
        if (!t.empty() && t.front() == '[') {
            std::string_view name = t.substr(1);
            std::size_t close = name.find(']');
            if (close != std::string_view::npos) name = name.substr(0, close);
            Section section;
            section.name = std::string(Trim(name));
            section.header = std::string(line);
            doc.sections_.push_back(std::move(section));
            continue;
        }
        Line l;
        l.raw = std::string(line);
        std::size_t eq = t.find('=');
        // A line starting with '=', and any line in the preamble, stays raw text only and is never
        // found by key.
        if (eq != std::string_view::npos && eq > 0 && !doc.sections_.back().isPreamble) {
            std::string_view key = Trim(t.substr(0, eq));
            if (!key.empty()) {
                l.isKey = true;
                l.key = std::string(key);
                // Only the first '=' splits, so "a = b = c" gives key a and value "b = c".
                l.value = std::string(Unquote(Trim(t.substr(eq + 1))));
            }
        }
        doc.sections_.back().lines.push_back(std::move(l));
    }
    return doc;
}

std::string IniDocument::serialize() const {
    // Every line gets a line end, including the last, so a file that lacked a final newline gains
    // one.
    const char* eol = crlf_ ? "\r\n" : "\n";
    std::string out = bom_ ? "\xEF\xBB\xBF" : "";
    for (const Section& s : sections_) {
        if (!s.isPreamble) out.append(s.header).append(eol);
        for (const Line& l : s.lines) out.append(l.raw).append(eol);
    }
    return out;
}

IniDocument::Section* IniDocument::findSection(std::string_view name) {
    // Delegates to the const overload and casts the const away, which the non-const this permits.
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

const IniDocument::Section* IniDocument::findSection(std::string_view name) const {
    std::string clean = CleanSectionName(name);
    for (const Section& s : sections_) {
        // The first match wins; a later section with the same name is ignored by lookups and
        // writes.
        if (!s.isPreamble && IniNamesEqual(s.name, clean)) return &s;
    }
    return nullptr;
}

IniDocument::Section& IniDocument::sectionForWrite(std::string_view name) {
    if (Section* s = findSection(name)) return *s;
    // Keep a blank line between the previous content and the new section.
    Section& last = sections_.back();
    // Content means any named section or a non-empty preamble. A blank line is added when that
    // last section has no lines or ends on a non-blank one, so an empty document gets the new
    // header on its first line.
    bool hasContent = !last.isPreamble || !last.lines.empty();
    if (hasContent && (last.lines.empty() || !Trim(last.lines.back().raw).empty())) {
        last.lines.push_back(Line{});
    }
    std::string clean = CleanSectionName(name);
    Section section;
    section.name = clean;
    section.header = "[" + clean + "]";
    // push_back may reallocate sections_, so Section pointers or references taken before a new
    // section is created must not be used afterwards.
    sections_.push_back(std::move(section));
    return sections_.back();
}

const std::string* IniDocument::find(std::string_view section, std::string_view key) const {
    const Section* s = findSection(section);
    if (!s) return nullptr;
    std::string clean = CleanKeyName(key);
    for (const Line& l : s->lines) {
        // The first matching key wins, as with sections.
        if (l.isKey && IniNamesEqual(l.key, clean)) return &l.value;
    }
    return nullptr;
}

bool IniDocument::hasSection(std::string_view section) const {
    return findSection(section) != nullptr;
}

IniEntries IniDocument::sectionEntries(std::string_view section) const {
    IniEntries out;
    if (const Section* s = findSection(section)) {
        for (const Line& l : s->lines) {
            if (l.isKey) out.emplace_back(l.key, l.value);
        }
    }
    return out;
}

void IniDocument::set(std::string_view section, std::string_view key, std::string_view value) {
    std::string cleanKey = CleanKeyName(key);
    // An empty or all-blank key writes nothing, and no section is created.
    if (cleanKey.empty()) return;
    Section& s = sectionForWrite(section);
    std::string encoded = EncodeValue(value);
    for (Line& l : s.lines) {
        if (l.isKey && IniNamesEqual(l.key, cleanKey)) {
            // The stored value is what Parse would read from the new raw line. The key keeps its
            // existing spelling from the file.
            l.value = std::string(Unquote(Trim(encoded)));
            l.raw = l.key + "=" + encoded;
            return;
        }
    }
    // After the section's last non-blank line, so blank separators stay before the next header.
    auto insertAt = s.lines.end();
    while (insertAt != s.lines.begin() && Trim(std::prev(insertAt)->raw).empty()) --insertAt;
    // The new line goes before any trailing blank lines. For example, lines "a=1" and a blank
    // become "a=1", "b=2", blank.
    s.lines.insert(insertAt, Line{.isKey = true,
                                  .key = cleanKey,
                                  .value = std::string(Unquote(Trim(encoded))),
                                  .raw = cleanKey + "=" + encoded});
}

void IniDocument::erase(std::string_view section, std::string_view key) {
    Section* s = findSection(section);
    if (!s) return;
    std::string clean = CleanKeyName(key);
    // Every copy goes, or a duplicate further down would take the deleted key's place.
    std::erase_if(s->lines, [&](const Line& l) { return l.isKey && IniNamesEqual(l.key, clean); });
}

void IniDocument::eraseSection(std::string_view section) {
    std::string clean = CleanSectionName(section);
    // Removes every section with that name, not only the first.
    std::erase_if(sections_,
                  [&](const Section& s) { return !s.isPreamble && IniNamesEqual(s.name, clean); });
}

void IniDocument::replaceSection(std::string_view section, const IniEntries& entries) {
    Section& s = sectionForWrite(section);
    // Old lines, comments included, are dropped first. Each set call then finds s again by name,
    // since s is the first match, and appends the entry. A key repeated in entries keeps its last
    // value.
    s.lines.clear();
    for (const auto& [key, value] : entries) set(section, key, value);
    // A separator before whatever header follows.
    if (&s != &sections_.back()) s.lines.push_back(Line{});
}

}  // namespace corvellum
