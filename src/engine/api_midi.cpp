// SoundFonts, the MIDI voice limit and MIDI sources, by handle.
#include <algorithm>
#include <atomic>

#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/midi_source.h"
#include "engine/registry.h"
#include "engine/sound_font.h"

namespace corvellum::engine {

namespace {

// Atomic so SetMidiVoices and CreateMidiSource may run on different threads without a lock.
std::atomic<int> g_midiVoices{128};

std::shared_ptr<SoundFont> FindFont(Handle font) {
    Entry e;
    if (!FindEntry(font, &e)) return nullptr;
    if (!e.font) SetLastError(kErrorHandle);
    return e.font;
}

}  // namespace

Handle LoadSoundFont(const std::string& pathUtf8) {
    auto font = LoadSharedSoundFont(pathUtf8);
    // The loader has already set LastError.
    if (!font) return 0;
    Entry e;
    e.font = std::move(font);
    return RegisterEntry(std::move(e));
}

bool FreeSoundFont(Handle font) {
    Entry e;
    if (!FindEntry(font, &e)) return false;
    if (!e.font) return Fail(kErrorHandle);
    // Sources and the default that use the font keep it until they let go.
    RemoveEntry(font, &e);
    return true;
}

bool SetDefaultSoundFont(Handle font) {
    // Handle 0 is not looked up; it clears the default so later MIDI sources use the system font.
    if (font == 0) {
        SetDefaultSoundFontObject(nullptr);
        return true;
    }
    auto object = FindFont(font);
    if (!object) return false;
    SetDefaultSoundFontObject(std::move(object));
    return true;
}

bool SetSourceSoundFont(Handle sourceOrStream, Handle font) {
    // The font is resolved first, so an invalid font fails before the target handle is examined.
    auto object = FindFont(font);
    if (!object) return false;
    Entry e;
    if (!FindEntry(sourceOrStream, &e)) return false;
    std::shared_ptr<SourceObject> source = e.stream ? e.stream->source() : e.source;
    // A procedure stream has no source, and neither has a font or encoder handle.
    if (!source) return Fail(kErrorHandle);
    std::lock_guard lock(source->mutex);
    return ReplaceMidiSoundFont(source->source.get(), std::move(object));
}

void SetMidiVoices(int voices) {
    // Out-of-range input is clamped, not rejected: 0 becomes 1 and 5000 becomes 1000.
    g_midiVoices.store(std::clamp(voices, 1, 1000));
}

int MidiVoices() {
    return g_midiVoices.load();
}

Handle CreateMidiSource(const std::string& pathUtf8, std::uint32_t flags) {
    // The default font and the voice limit are read once here; later changes affect only sources
    // opened afterwards.
    auto source = OpenMidiSource(pathUtf8, flags, DefaultSoundFont(), MidiVoices());
    if (!source) return 0;
    Entry e;
    e.source = MakeSourceObject(std::move(source));
    return RegisterEntry(std::move(e));
}

}  // namespace corvellum::engine
