/*
 * Builds the where-am-I summary by collecting each part that applies, in a fixed order, and
 * joining the parts with ", ". It also spells a text out character by character for the second
 * press. Numbers go through Number, which drops trailing zeros and uses a comma as the decimal
 * mark in French. Neutral hides tempo, pitch and rate when they sit at their resting values.
 * DoublePress tells a second press within a second apart from a first one.
 */
#include "shell/where_am_i.h"

#include <cmath>
#include <cstdio>

#include "common/time_text.h"
#include "i18n/translate.h"

namespace corvellum {

namespace {

// Formats into a 256-byte buffer from the translated pattern, so the arguments must match that
// pattern's conversions.
template <typename... Args>
std::string Printf(const char* key, Args... args) {
    char text[256];
    std::snprintf(text, sizeof text, Translate(key).c_str(), args...);
    return text;
}

// One decimal at most, with the language's decimal mark: "1.25" reads "1,25" in French.
std::string Number(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string out = text;
    // Trailing zeros are trimmed only when there is a decimal point: Number(1.50, 2) gives "1.5",
    // Number(1.00, 2) gives "1", and Number(10, 0) keeps "10".
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    if (CurrentLanguage() == "fr") {
        for (char& c : out) {
            if (c == '.') c = ',';
        }
    }
    return out;
}

std::string Signed(double value, int decimals) {
    std::string number = Number(value, decimals);
    // A negative value already carries its minus sign from snprintf, and zero gets no sign.
    return value > 0 ? "+" + number : number;
}

bool Neutral(double value, double neutral) {
    // Values within 0.005 of the neutral value count as neutral, so a rate of 1.004 is not
    // mentioned.
    return std::fabs(value - neutral) < 0.005;
}

const char* CharacterName(char c) {
    switch (c) {
        case ' ':
            return "space";
        case '/':
            return "slash";
        case '\\':
            return "backslash";
        case '.':
            return "dot";
        case ':':
            return "colon";
        case '-':
            return "dash";
        case '_':
            return "underscore";
        case '?':
            return "question mark";
        case '&':
            return "ampersand";
        case '=':
            return "equals";
        default:
            return nullptr;
    }
}

}  // namespace

std::string WhereAmIText(const WhereAmIInputs& in) {
    std::vector<std::string> parts;
    switch (in.state) {
        case WhereState::kPlaying:
            parts.push_back(Translate("Playing"));
            break;
        case WhereState::kPaused:
            parts.push_back(Translate("Paused"));
            break;
        case WhereState::kStopped:
            parts.push_back(Translate("Stopped"));
            break;
    }
    if (!in.title.empty()) parts.push_back(in.title);
    if (in.live) {
        parts.push_back(Translate("live"));
    } else if (!in.title.empty() && in.total > 0) {
        parts.push_back(
            Printf("%s of %s", FormatTime(in.elapsed).c_str(), FormatTime(in.total).c_str()));
    }
    if (in.track > 0 && in.trackCount > 0) {
        parts.push_back(Printf("track %d of %d", in.track, in.trackCount));
    }
    if (!in.chapter.empty()) parts.push_back(in.chapter);
    if (!Neutral(in.tempoPercent, 0)) {
        parts.push_back(Printf("tempo %s%%", Signed(in.tempoPercent, 0).c_str()));
    }
    if (!Neutral(in.pitchSemitones, 0)) {
        parts.push_back(Printf("pitch %s semitones", Signed(in.pitchSemitones, 1).c_str()));
    }
    if (!Neutral(in.rate, 1.0)) parts.push_back(Printf("rate %s", Number(in.rate, 2).c_str()));
    if (!in.effectsOn.empty()) {
        std::string list;
        for (const std::string& name : in.effectsOn) {
            if (!list.empty()) list += ", ";
            list += name;
        }
        parts.push_back(Printf("effects: %s", list.c_str()));
    }
    if (in.recording) parts.push_back(Translate("recording"));
    // Sleeping at the end of the track takes precedence over a minute count. A count of 0 still
    // uses the plural pattern, and only negative counts leave the part out.
    if (in.sleepAtTrackEnd) {
        parts.push_back(Translate("sleep timer at end of track"));
    } else if (in.sleepMinutes == 1) {
        parts.push_back(Translate("sleep timer 1 minute"));
    } else if (in.sleepMinutes >= 0) {
        parts.push_back(Printf("sleep timer %d minutes", in.sleepMinutes));
    }
    std::string joined;
    for (const std::string& part : parts) {
        if (!joined.empty()) joined += ", ";
        joined += part;
    }
    return joined;
}

std::string SpelledOut(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        // One whole UTF-8 sequence per character: the lead byte and its continuation bytes.
        std::size_t end = i + 1;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        if (!out.empty()) out += ' ';
        // Only single-byte characters are looked up, so multi-byte characters are copied whole:
        // "a/é" becomes "a slash é".
        const char* name = end == i + 1 ? CharacterName(text[i]) : nullptr;
        if (name) {
            out += Translate(name);
        } else {
            out.append(text.substr(i, end - i));
        }
        i = end;
    }
    return out;
}

bool DoublePress::press(std::uint64_t nowMs) {
    // A press within 1000 ms of an armed first press completes the pair and disarms. Presses at 0,
    // 800 and 1500 ms therefore give false, true, false. A time earlier than the last press counts
    // as a first press.
    const bool second = armed_ && nowMs >= lastMs_ && nowMs - lastMs_ <= kWindowMs;
    armed_ = !second;
    lastMs_ = nowMs;
    return second;
}

}  // namespace corvellum
