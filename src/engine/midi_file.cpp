/*
 * Parses a Standard MIDI File, bare or wrapped in a RIFF RMID file, into a MidiSong of events
 * stamped with audio frames. ParseMidiFile unwraps RMID, checks the MThd header and hands each
 * MTrk chunk to ReadTrack through a bounded TrackReader. ReadTrack appends events tagged with
 * their absolute tick and a sequence number shared across tracks, and records tempo changes in one
 * tick-keyed map. Once all tracks are read, events are sorted by tick and then by sequence, and a
 * stateful lambda turns ticks into seconds by walking the tempo map forward. A damaged track keeps
 * its events, and only the damaged flag records the damage.
 */
#include "engine/midi_file.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace corvellum::engine {

namespace {

constexpr std::uint32_t kDefaultTempo = 500000;  // microseconds per quarter note (120 bpm)

// Big-endian read for SMF chunk lengths; the caller keeps at + 3 in range.
std::uint32_t Be32(const std::string& b, std::size_t at) {
    return (std::uint32_t(std::uint8_t(b[at])) << 24) |
           (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}

// Little-endian read, for RIFF chunk lengths.
std::uint32_t Le32(const std::string& b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) | (std::uint32_t(std::uint8_t(b[at + 1])) << 8) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 3])) << 24);
}

struct RawEvent {
    // Absolute tick within its own track; all tracks count from 0.
    std::uint64_t tick;
    std::uint32_t order;  // keeps the file's order for events at the same tick
    MidiEvent event;
};

// A cursor over the range [begin, end) of a shared byte string. Every read checks against end_, so
// a track never reads past its chunk. It holds a reference, so the bytes must outlive it.
class TrackReader {
  public:
    TrackReader(const std::string& bytes, std::size_t begin, std::size_t end)
        : b_(bytes), at_(begin), end_(end) {}
    bool done() const { return at_ >= end_; }
    bool byte(std::uint8_t* v) {
        if (at_ >= end_) return false;
        *v = std::uint8_t(b_[at_++]);
        return true;
    }
    // MIDI variable-length quantity: 7 bits per byte, with the high bit set while more bytes
    // follow. For example, 81 00 gives (1<<7)|0 = 128.
    bool varLen(std::uint32_t* v) {
        *v = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t c;
            if (!byte(&c)) return false;
            *v = (*v << 7) | (c & 0x7f);
            if (!(c & 0x80)) return true;
        }
        return false;  // longer than the format allows
    }
    bool bytes(std::uint32_t n, std::string* out) {
        // Compared as a remainder rather than at_ + n, which cannot wrap for a huge n.
        if (n > end_ - at_) return false;
        out->assign(b_, at_, n);
        at_ += n;
        return true;
    }

  private:
    const std::string& b_;
    std::size_t at_;
    std::size_t end_;
};

// Reads one track; false when it broke off before its end-of-track mark.
bool ReadTrack(TrackReader reader, std::vector<RawEvent>* events,
               std::map<std::uint64_t, std::uint32_t>* tempos, std::uint64_t* lastTick,
               std::uint32_t* order) {
    std::uint64_t tick = 0;
    // Running status; 0 means there is none, so a data byte in status position is an error.
    std::uint8_t running = 0;
    while (!reader.done()) {
        std::uint32_t delta;
        if (!reader.varLen(&delta)) return false;
        tick += delta;
        std::uint8_t status;
        if (!reader.byte(&status)) return false;
        *lastTick = std::max(*lastTick, tick);
        if (status == 0xFF) {
            std::uint8_t type;
            std::uint32_t len;
            std::string data;
            if (!reader.byte(&type) || !reader.varLen(&len) || !reader.bytes(len, &data)) {
                return false;
            }
            // 0x2F is end-of-track, the only clean way out.
            if (type == 0x2F) return true;
            // 0x51 sets the tempo in microseconds per quarter note. It is keyed by tick, so a
            // later change at the same tick, from any track, overwrites an earlier one. A zero
            // tempo is ignored, and every other meta event is dropped.
            if (type == 0x51 && data.size() == 3) {
                const std::uint32_t tempo = (std::uint32_t(std::uint8_t(data[0])) << 16) |
                                            (std::uint32_t(std::uint8_t(data[1])) << 8) |
                                            std::uint8_t(data[2]);
                if (tempo > 0) (*tempos)[tick] = tempo;
            }
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            std::uint32_t len;
            std::string data;
            if (!reader.varLen(&len) || !reader.bytes(len, &data)) return false;
            // Only F0 messages are kept; the body of an F7 escape packet is consumed and
            // discarded. Sysex cancels running status.
            if (status == 0xF0) {
                if (!data.empty() && std::uint8_t(data.back()) == 0xF7) data.pop_back();
                MidiEvent e;
                e.status = 0xF0;
                e.sysex = std::move(data);
                events->push_back(RawEvent{tick, (*order)++, std::move(e)});
            }
            running = 0;
            continue;
        }
        MidiEvent e;
        // A new status byte becomes the running status, and the first data byte follows it.
        // Otherwise the byte just read is itself data1 under the running status.
        if (status & 0x80) {
            if (status >= 0xF0) return false;  // system common messages do not belong in a file
            running = status;
            e.status = status;
            if (!reader.byte(&e.data1)) return false;
        } else {
            if (!running) return false;  // data without a status
            e.status = running;
            e.data1 = status;
        }
        const std::uint8_t kind = e.status & 0xF0;
        // Program change (C0) and channel pressure (D0) carry one data byte; all other channel
        // messages carry two.
        if (kind != 0xC0 && kind != 0xD0 && !reader.byte(&e.data2)) return false;
        e.data1 &= 0x7f;
        e.data2 &= 0x7f;
        events->push_back(RawEvent{tick, (*order)++, std::move(e)});
    }
    return false;  // ran out of bytes without an end-of-track mark
}

}  // namespace

bool LooksLikeMidi(const std::string& head) {
    if (head.rfind("MThd", 0) == 0) return true;
    return head.size() >= 12 && head.rfind("RIFF", 0) == 0 && head.compare(8, 4, "RMID") == 0;
}

bool ParseMidiFile(const std::string& input, int sampleRate, MidiSong* song) {
    std::string bytes = input;
    // RIFF chunks start at offset 12. Each has an 8-byte header (id and little-endian length), and
    // its body is padded to an even size, so a chunk of length 5 advances 8 + 5 + 1 = 14. With no
    // data chunk, bytes end up empty and fail the check below.
    if (bytes.rfind("RIFF", 0) == 0) {
        // RMID: the SMF is the "data" chunk.
        std::size_t at = 12;
        std::string smf;
        while (at + 8 <= bytes.size()) {
            const std::uint32_t len = Le32(bytes, at + 4);
            if (bytes.compare(at, 4, "data") == 0) {
                smf = bytes.substr(at + 8, std::min<std::size_t>(len, bytes.size() - at - 8));
                break;
            }
            at += 8 + std::size_t(len) + (len & 1);
        }
        bytes = std::move(smf);
    }
    // 14 bytes is the 8-byte chunk header plus the 6 bytes of format, track count and division.
    if (bytes.size() < 14 || bytes.compare(0, 4, "MThd") != 0) return false;
    const std::uint32_t headerLen = Be32(bytes, 4);
    // This keeps the header within the bytes. With headerLen at least 6, the reads at offsets 10
    // and 12 are in range.
    if (headerLen < 6 || headerLen > bytes.size() - 8) return false;
    const auto u16 = [&](std::size_t at) {
        return std::uint16_t((std::uint8_t(bytes[at]) << 8) | std::uint8_t(bytes[at + 1]));
    };
    const std::uint16_t tracks = u16(10);
    const std::uint16_t division = u16(12);
    if (division == 0) return false;

    std::vector<RawEvent> events;
    std::map<std::uint64_t, std::uint32_t> tempos;
    std::uint64_t lastTick = 0;
    std::uint32_t order = 0;
    int tracksRead = 0;
    bool damaged = false;
    std::size_t at = 8 + headerLen;
    // Chunks other than MTrk are stepped over without counting. The loop stops at the declared
    // track count or when the bytes run out.
    while (tracksRead < tracks && at + 8 <= bytes.size()) {
        const std::uint32_t len = Be32(bytes, at + 4);
        const std::size_t begin = at + 8;
        // A truncated chunk is cut to the bytes that remain, and the next chunk is looked for at
        // its end.
        const std::size_t end = begin + std::min<std::size_t>(len, bytes.size() - begin);
        if (bytes.compare(at, 4, "MTrk") == 0) {
            if (!ReadTrack(TrackReader(bytes, begin, end), &events, &tempos, &lastTick, &order)) {
                damaged = true;
            }
            ++tracksRead;
        }
        at = end;
    }
    if (tracksRead == 0) return false;
    if (tracksRead < tracks) damaged = true;

    // The order number is shared across tracks, so at one tick track 0's events come before track
    // 1's.
    std::stable_sort(events.begin(), events.end(), [](const RawEvent& a, const RawEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    // Tick -> seconds: SMPTE divisions tick at a fixed rate; metrical ones follow the tempo map.
    auto seconds = [&, tempoAt = tempos.begin(), tempoTick = std::uint64_t(0), tempoSeconds = 0.0,
                    tempo = kDefaultTempo](std::uint64_t tick) mutable {
        if (division & 0x8000) {
            // With the top bit set, the high byte is minus the frames per second and the low byte
            // is ticks per frame. 0xE728 gives 25 fps × 40 = 1000 ticks per second.
            const int fps = -static_cast<std::int8_t>(division >> 8);
            const int perFrame = division & 0xff;
            return fps > 0 && perFrame > 0 ? double(tick) / (double(fps) * perFrame) : 0.0;
        }
        // Adds up the seconds of every tempo segment passed. At division 480, the default tempo
        // until a change to 250000 at tick 960 gives tick 1440 = 960·0.5/480 + 480·0.25/480 = 1.25
        // s.
        while (tempoAt != tempos.end() && tempoAt->first <= tick) {
            tempoSeconds += double(tempoAt->first - tempoTick) * tempo / 1e6 / division;
            tempoTick = tempoAt->first;
            tempo = tempoAt->second;
            ++tempoAt;
        }
        return tempoSeconds + double(tick - tempoTick) * tempo / 1e6 / division;
    };
    song->events.clear();
    song->events.reserve(events.size());
    for (auto& raw : events) {
        raw.event.frame = std::llround(seconds(raw.tick) * sampleRate);
        song->events.push_back(std::move(raw.event));
    }
    // Measured to lastTick, so a trailing end-of-track delta lengthens the song past its last
    // note.
    song->lengthFrames = std::llround(seconds(lastTick) * sampleRate);
    song->damaged = damaged;
    return true;
}

}  // namespace corvellum::engine
