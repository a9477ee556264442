// Decoding source that renders a Standard MIDI File through FluidSynth at 44100 Hz stereo.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/sound_font.h"
#include "engine/source.h"

namespace corvellum::engine {

constexpr int kMidiSampleRate = 44100;

// True when the file starts like a MIDI file (SMF or RIFF RMID), whatever its extension.
bool IsMidiFile(const std::string& pathUtf8);

// `font` may be null: the source then renders silence. Null with LastError set on failure
// (kErrorFileOpen unreadable, kErrorFileForm not a MIDI file).
std::unique_ptr<Source> OpenMidiSource(const std::string& pathUtf8, std::uint32_t flags,
                                       std::shared_ptr<SoundFont> font, int voices);

// Gives an open MIDI source another font (false with kErrorHandle for other kinds).
bool ReplaceMidiSoundFont(Source* source, std::shared_ptr<SoundFont> font);

}  // namespace corvellum::engine
