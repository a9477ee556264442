// Standard MIDI File reader: the events of every track merged in time order, with each event's
// frame at a given sample rate after the tempo map. Damaged or truncated tracks keep what was
// read before the damage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvellum::engine {

struct MidiEvent {
    std::int64_t frame = 0;
    std::uint8_t status = 0;  // channel message status, or 0xF0 for a system exclusive message
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    std::string sysex;  // body of a system exclusive message, without F0 and the closing F7
};

struct MidiSong {
    std::vector<MidiEvent> events;
    std::int64_t lengthFrames = 0;  // to the last event or end-of-track mark
    bool damaged = false;           // a track ended before its end-of-track mark
};

// "MThd" at the start, or a RIFF "RMID" file.
bool LooksLikeMidi(const std::string& head);
// False when the bytes are not a Standard MIDI File (or hold no track at all).
bool ParseMidiFile(const std::string& bytes, int sampleRate, MidiSong* song);

}  // namespace corvellum::engine
