/*
 * Implements a Source that renders a MIDI file through FluidSynth. open reads and parses the whole
 * file, then builds the settings and synth, and setFont swaps the sound font in at any time. read
 * alternates between sending every event due at the current frame and rendering audio up to the
 * next event's frame, so each event lands on its exact frame. next_ (the next event to send) and
 * position_ (the frames rendered) form the shared cursor. seek resets the synth and replays
 * everything but the note events, so that state matches playing to that point.
 */
#include "engine/midi_source.h"

#include <fluidsynth.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/midi_file.h"

namespace corvellum::engine {

namespace {

// MIDI files are small; a larger file is not one worth reading whole.
constexpr std::uintmax_t kMaxMidiBytes = 64u << 20;

class MidiSource final : public Source {
  public:
    ~MidiSource() override {
        // The synth was created from the settings, so it is deleted first.
        if (synth_) delete_fluid_synth(synth_);
        if (settings_) delete_fluid_settings(settings_);
    }

    bool open(const std::string& path, std::uint32_t flags, std::shared_ptr<SoundFont> font,
              int voices) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        if (ec || !std::filesystem::is_regular_file(path, ec)) return Fail(kErrorFileOpen);
        // Files over the size cap are reported as a form error, not an open error.
        if (size > kMaxMidiBytes) return Fail(kErrorFileForm);
        std::ifstream in(path, std::ios::binary);
        if (!in) return Fail(kErrorFileOpen);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Event frames are computed at the synth's own rate, so read can compare them with
        // position_ directly.
        if (!ParseMidiFile(bytes, kMidiSampleRate, &song_)) return Fail(kErrorFileForm);

        settings_ = new_fluid_settings();
        if (!settings_) return Fail(kErrorMem);
        fluid_settings_setnum(settings_, "synth.sample-rate", kMidiSampleRate);
        // Polyphony is clamped, so 0 becomes 1 and 5000 becomes 1000.
        fluid_settings_setint(settings_, "synth.polyphony", std::clamp(voices, 1, 1000));
        fluid_settings_setint(settings_, "synth.lock-memory", 0);
        synth_ = new_fluid_synth(settings_);
        if (!synth_) return Fail(kErrorMem);
        sinc_ = (flags & kSourceMidiSinc) != 0;
        applyInterpolation();
        setFont(std::move(font));
        return true;
    }

    void setFont(std::shared_ptr<SoundFont> font) {
        // Silence first: sounding voices read samples that the old view may keep alive.
        fluid_synth_all_sounds_off(synth_, -1);
        // Removes fonts at index 0 until none are left. A failed removal breaks the loop rather
        // than repeating forever.
        while (fluid_synth_sfcount(synth_) > 0) {
            fluid_sfont_t* old = fluid_synth_get_sfont(synth_, 0);
            if (!old || fluid_synth_remove_sfont(synth_, old) == FLUID_FAILED) break;
            FreeSoundFontView(old);  // a removed font is ours to free
        }
        font_ = std::move(font);
        // A null font leaves the synth with no font at all.
        if (font_) font_->attachTo(synth_);
        // Each channel reselects its preset from the new font.
        fluid_synth_program_reset(synth_);
        applyInterpolation();
    }

    int sampleRate() const override { return kMidiSampleRate; }
    int channels() const override { return 2; }
    std::int64_t position() const override { return position_; }
    std::int64_t lengthFrames() const override { return song_.lengthFrames; }
    std::string codecName() const override { return "midi"; }
    std::string containerName() const override { return "midi"; }

    int read(float* out, int frames) override {
        // The comma discards Fail's result, so invalid arguments return -1 with the error set.
        if (frames < 0 || (!out && frames > 0)) return Fail(kErrorParam), -1;
        int written = 0;
        while (written < frames && position_ < song_.lengthFrames) {
            dispatchDue();
            std::int64_t until = song_.lengthFrames;
            if (next_ < song_.events.size()) until = std::min(until, song_.events[next_].frame);
            // Renders only up to the next event. At position 100, with the next event at 130 and
            // 64 frames asked, it renders 30, sends the event, then renders 34.
            const int n = int(std::min<std::int64_t>(frames - written, until - position_));
            if (n > 0) {
                float* at = out + std::size_t(written) * 2;
                // Left and right go to the same buffer, at offsets 0 and 1 with stride 2, which
                // interleaves the stereo frames.
                fluid_synth_write_float(synth_, n, at, 0, 2, at, 1, 2);
                written += n;
                position_ += n;
            }
        }
        return written;
    }

    bool seek(std::int64_t frame) override {
        if (frame < 0 || frame > song_.lengthFrames) return Fail(kErrorPosition);
        // Start from a clean synthesiser and replay everything but the notes up to the target,
        // so programs, controllers and bends are as they would be after playing there.
        fluid_synth_system_reset(synth_);
        applyInterpolation();
        next_ = 0;
        // Only events strictly before the target are replayed. Events at the target frame are left
        // for dispatchDue on the next read.
        while (next_ < song_.events.size() && song_.events[next_].frame < frame) {
            const MidiEvent& e = song_.events[next_++];
            const std::uint8_t kind = e.status & 0xF0;
            if (kind != 0x80 && kind != 0x90 && kind != 0xA0) send(e);
        }
        position_ = frame;
        return true;
    }

  private:
    void applyInterpolation() {
        fluid_synth_set_interp_method(synth_, -1,
                                      sinc_ ? FLUID_INTERP_HIGHEST : FLUID_INTERP_DEFAULT);
    }

    void dispatchDue() {
        // Uses <=, so events at the current frame are sent before that frame is rendered.
        while (next_ < song_.events.size() && song_.events[next_].frame <= position_) {
            send(song_.events[next_++]);
        }
    }

    void send(const MidiEvent& e) {
        const int channel = e.status & 0x0F;
        switch (e.status & 0xF0) {
            case 0x80:
                fluid_synth_noteoff(synth_, channel, e.data1);
                break;
            case 0x90:
                // A note-on with velocity 0 is treated as a note-off.
                if (e.data2 == 0) {
                    fluid_synth_noteoff(synth_, channel, e.data1);
                } else {
                    fluid_synth_noteon(synth_, channel, e.data1, e.data2);
                }
                break;
            case 0xA0:
                fluid_synth_key_pressure(synth_, channel, e.data1, e.data2);
                break;
            case 0xB0:
                fluid_synth_cc(synth_, channel, e.data1, e.data2);
                break;
            case 0xC0:
                fluid_synth_program_change(synth_, channel, e.data1);
                break;
            case 0xD0:
                fluid_synth_channel_pressure(synth_, channel, e.data1);
                break;
            case 0xE0:
                // data1 is the low 7 bits and data2 the high 7; 00 40 gives 0x40<<7 = 8192.
                fluid_synth_pitch_bend(synth_, channel, e.data1 | (e.data2 << 7));
                break;
            case 0xF0:
                if (!e.sysex.empty()) {
                    fluid_synth_sysex(synth_, e.sysex.data(), int(e.sysex.size()), nullptr, nullptr,
                                      nullptr, 0);
                }
                break;
        }
    }

    MidiSong song_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    std::shared_ptr<SoundFont> font_;
    bool sinc_ = false;
    // Index into song_.events of the next event not yet sent.
    std::size_t next_ = 0;
    std::int64_t position_ = 0;
};

}  // namespace

bool IsMidiFile(const std::string& pathUtf8) {
    std::ifstream in(pathUtf8, std::ios::binary);
    if (!in) return false;
    std::string head(12, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    // A short file leaves fewer than 12 bytes, and LooksLikeMidi needs all 12 only for the RIFF
    // form.
    head.resize(std::size_t(in.gcount()));
    return LooksLikeMidi(head);
}

std::unique_ptr<Source> OpenMidiSource(const std::string& pathUtf8, std::uint32_t flags,
                                       std::shared_ptr<SoundFont> font, int voices) {
    auto source = std::make_unique<MidiSource>();
    // open has already set the error. Dropping the source here deletes whatever settings or synth
    // it had built.
    if (!source->open(pathUtf8, flags, std::move(font), voices)) return nullptr;
    return source;
}

bool ReplaceMidiSoundFont(Source* source, std::shared_ptr<SoundFont> font) {
    // Only sources that are MidiSource instances are accepted.
    auto* midi = dynamic_cast<MidiSource*>(source);
    if (!midi) return Fail(kErrorHandle);
    midi->setFont(std::move(font));
    return true;
}

}  // namespace corvellum::engine
