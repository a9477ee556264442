#include "common/json.h"

#include <rapidjson/reader.h>

#include "common/utf.h"

namespace corvellum {
namespace {

constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag;

// A read position the handler below can see: the reader works on a copy of a plain string stream,
// so that one's position would stay at the start.
struct TrackedStream {
    using Ch = char;
    explicit TrackedStream(const char* text) : begin(text), at(text) {}
    Ch Peek() const { return *at; }
    Ch Take() { return *at++; }
    std::size_t Tell() const { return static_cast<std::size_t>(at - begin); }
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    std::size_t PutEnd(Ch*) { return 0; }

    const char* begin;
    const char* at;
};

// Follows the nesting of an array document and remembers where its last complete element
// ended, so that a cut answer can be read up to there.
class ElementEnds : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ElementEnds> {
  public:
    explicit ElementEnds(const TrackedStream& stream) : stream_(stream) {}

    bool Default() {
        if (depth_ == 1) Mark();
        return true;
    }
    bool StartObject() { return Start(); }
    bool StartArray() { return Start(); }
    bool EndObject(rapidjson::SizeType) { return End(); }
    bool EndArray(rapidjson::SizeType) { return End(); }

    std::size_t lastEnd() const { return lastEnd_; }

  private:
    bool Start() {
        ++depth_;
        return true;
    }
    bool End() {
        --depth_;
        // The closing bracket is still to be taken when the handler hears of it.
        if (depth_ == 1) {
            const char c = stream_.Peek();
            lastEnd_ = stream_.Tell() + (c == '}' || c == ']' ? 1 : 0);
        }
        return true;
    }
    void Mark() { lastEnd_ = stream_.Tell(); }

    const TrackedStream& stream_;
    int depth_ = 0;
    std::size_t lastEnd_ = 0;
};

}  // namespace

bool ParseJson(std::string_view text, JsonDocument& doc) {
    if (!IsValidUtf8(text)) {
        const std::string clean = ValidUtf8(text);
        doc.Parse<kParseFlags>(clean.data(), clean.size());
    } else {
        doc.Parse<kParseFlags>(text.data(), text.size());
    }
    if (doc.HasParseError()) {
        doc.SetNull();
        return false;
    }
    return true;
}

bool ParseJsonArrayPrefix(std::string_view text, JsonDocument& doc) {
    const std::string clean = IsValidUtf8(text) ? std::string(text) : ValidUtf8(text);
    if (ParseJson(clean, doc)) return doc.IsArray();
    const std::size_t open = clean.find_first_not_of(" \t\r\n");
    if (open == std::string::npos || clean[open] != '[') return false;
    // Find where the last element that closed ended, then read the text up to there as an array.
    TrackedStream stream(clean.c_str());
    ElementEnds ends(stream);
    rapidjson::Reader reader;
    reader.Parse<kParseFlags>(stream, ends);
    std::string prefix =
        ends.lastEnd() > 0 ? clean.substr(0, ends.lastEnd()) : clean.substr(0, open + 1);
    prefix += ']';
    return ParseJson(prefix, doc) && doc.IsArray();
}

const JsonValue* JsonMember(const JsonValue& value, std::string_view key) {
    if (!value.IsObject()) return nullptr;
    const auto it = value.FindMember(
        JsonValue(rapidjson::StringRef(key.data(), static_cast<rapidjson::SizeType>(key.size()))));
    return it == value.MemberEnd() ? nullptr : &it->value;
}

const JsonValue* JsonArrayMember(const JsonValue& value, std::string_view key) {
    const JsonValue* member = JsonMember(value, key);
    return member && member->IsArray() ? member : nullptr;
}

const JsonValue* JsonObjectMember(const JsonValue& value, std::string_view key) {
    const JsonValue* member = JsonMember(value, key);
    return member && member->IsObject() ? member : nullptr;
}

std::string JsonText(const JsonValue& value) {
    if (!value.IsString()) return {};
    const std::string_view raw(value.GetString(), value.GetStringLength());
    std::string out;
    out.reserve(raw.size());
    for (const char c : raw) {
        if (c == '\0') {
            out += "\xEF\xBF\xBD";
        } else {
            out += c;
        }
    }
    // A lone low surrogate escape comes out of the parser as the bytes of a surrogate.
    if (!IsValidUtf8(out)) return ValidUtf8(out);
    return out;
}

std::string JsonString(const JsonValue& value, std::string_view key) {
    const JsonValue* member = JsonMember(value, key);
    return member ? JsonText(*member) : std::string();
}

std::optional<double> JsonNumber(const JsonValue& value, std::string_view key) {
    const JsonValue* member = JsonMember(value, key);
    if (!member || !member->IsNumber()) return std::nullopt;
    return member->GetDouble();
}

}  // namespace corvellum
