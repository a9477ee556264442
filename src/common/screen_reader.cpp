/*
 * Turns the `[Speech] Output` setting's text into a SpeechOutput and back. Text that names no
 * known choice parses as kSpeech, so the three valid values round-trip.
 */
#include "common/screen_reader.h"

namespace corvellum {

SpeechOutput ParseSpeechOutput(std::string_view text) {
    // Written by hand as often as by the dialog: case and surrounding blanks do not matter.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // Lowercases ASCII letters of the trimmed text one at a time and compares them with a
    // lowercase word, so " Both " gives kBoth.
    auto same = [text](std::string_view word) {
        if (text.size() != word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i) {
            char c = text[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != word[i]) return false;
        }
        return true;
    };
    if (same("screen-reader")) return SpeechOutput::kScreenReader;
    if (same("both")) return SpeechOutput::kBoth;
    return SpeechOutput::kSpeech;
}

const char* SpeechOutputText(SpeechOutput output) {
    switch (output) {
        case SpeechOutput::kScreenReader:
            return "screen-reader";
        case SpeechOutput::kBoth:
            return "both";
        case SpeechOutput::kSpeech:
            // kSpeech, and any value outside the enum, falls through to "speech".
            break;
    }
    return "speech";
}

}  // namespace corvellum
