/*
 * Turns a chapters JSON document into Chapter values. ParseChapters walks the "chapters" array and
 * skips items that are not objects; ReadChapter takes each item's start time and title.
 * LoadChapters fetches the body over HTTP and hands it to ParseChapters.
 */
#include "podcasts/chapters.h"

#include <charconv>
#include <cmath>
#include <string>

#include "common/json.h"

namespace corvellum {
namespace {

Chapter ReadChapter(const JsonValue& object) {
    Chapter chapter;
    double value = -1;
    if (const JsonValue* start = JsonMember(object, "startTime")) {
        if (start->IsNumber()) {
            value = start->GetDouble();
        } else if (start->IsString()) {
            // startTime written as a string ("12.5") appears in the wild too.
            const char* text = start->GetString();
            // When the text is not a number, from_chars leaves value at -1, so the check below
            // keeps the start the Chapter was built with.
            std::from_chars(text, text + start->GetStringLength(), value);
        }
    }
    // Negative, infinite or NaN times are treated like an absent startTime.
    if (std::isfinite(value) && value >= 0) chapter.start = value;
    chapter.title = JsonString(object, "title");
    return chapter;
}

}  // namespace

bool ParseChapters(std::string_view json, std::vector<Chapter>& chapters) {
    chapters.clear();
    JsonDocument doc;
    if (!ParseJson(json, doc)) return false;
    if (const JsonValue* list = JsonArrayMember(doc, "chapters")) {
        for (const JsonValue& object : list->GetArray()) {
            if (object.IsObject()) chapters.push_back(ReadChapter(object));
        }
    }
    return !chapters.empty();
}

bool LoadChapters(std::string_view url, std::vector<Chapter>& chapters, const HttpLimits& limits) {
    chapters.clear();
    if (url.empty()) return false;
    const std::string body = HttpGet(url, nullptr, limits);
    return ParseChapters(body, chapters);
}

}  // namespace corvellum
