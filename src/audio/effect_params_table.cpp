/*
 * Holds the fixed rows of the 38 effect parameters, indexed by id, and gives out a row pointer
 * only for an id inside the table.
 */
#include "audio/effect_params_table.h"

namespace corvellum {

namespace {

// The row position is the id: 0..3 are the stream parameters, then the groups follow the DSP
// effect indexes 0..7 in ascending order. The columns follow EffectParamRow: name, unit, minimum,
// maximum, step, default, group and key. Group 0 holds the rows of all three reverb algorithms, so
// Freeverb, DX8 and I3DL2 share one switch. Ids 33 and 34 are 0/1 choices that the text code
// speaks as words. Volume's maximum of 4 is lowered to 1 elsewhere when AllowAmplify is off.
constexpr EffectParamRow kRows[kEffectParamCount] = {
    {"Volume", "%", 0, 4, 0.02f, 1, kGroupStream, "Volume"},
    {"Pitch", " semitones", -12, 12, 1, 0, kGroupStream, "Pitch"},
    {"Tempo", "%", -75, 200, 5, 0, kGroupStream, "Tempo"},
    {"Rate", "x", 0.25f, 4, 0.01f, 1, kGroupStream, "Rate"},
    {"Reverb Mix", "%", 0, 100, 5, 30, 0, "ReverbMix"},
    {"Reverb Room", "%", 0, 100, 5, 50, 0, "ReverbRoom"},
    {"Reverb Damp", "%", 0, 100, 5, 50, 0, "ReverbDamp"},
    {"DX8 Reverb Time", "ms", 1, 3000, 100, 1000, 0, "DX8ReverbTime"},
    {"DX8 HF Ratio", "", 0.001f, 0.999f, 0.1f, 0.5f, 0, "DX8ReverbHFRatio"},
    {"DX8 Reverb Mix", "dB", -96, 0, 3, -10, 0, "DX8ReverbMix"},
    {"I3DL2 Room", "mB", -10000, 0, 500, -1000, 0, "I3DL2Room"},
    {"I3DL2 Decay", "s", 0.1f, 20, 0.5f, 1.49f, 0, "I3DL2DecayTime"},
    {"I3DL2 Diffusion", "%", 0, 100, 5, 100, 0, "I3DL2Diffusion"},
    {"I3DL2 Density", "%", 0, 100, 5, 100, 0, "I3DL2Density"},
    {"Echo Delay", "ms", 10, 2000, 50, 300, 1, "EchoDelay"},
    {"Echo Feedback", "%", 0, 90, 5, 40, 1, "EchoFeedback"},
    {"Echo Mix", "%", 0, 100, 5, 30, 1, "EchoMix"},
    {"EQ Preamp", "dB", -15, 0, 1, 0, 2, "EQPreamp"},
    {"EQ Bass", "dB", -15, 15, 1, 0, 2, "EQBass"},
    {"EQ Mid", "dB", -15, 15, 1, 0, 2, "EQMid"},
    {"EQ Treble", "dB", -15, 15, 1, 0, 2, "EQTreble"},
    {"Comp Threshold", "dB", -60, 0, 3, -20, 3, "CompThreshold"},
    {"Comp Ratio", ":1", 1, 20, 1, 4, 3, "CompRatio"},
    {"Comp Attack", "ms", 0.01f, 500, 10, 20, 3, "CompAttack"},
    {"Comp Release", "ms", 10, 2000, 50, 200, 3, "CompRelease"},
    {"Comp Gain", "dB", -20, 20, 1, 0, 3, "CompGain"},
    {"Stereo Width", "%", 0, 200, 10, 100, 4, "StereoWidth"},
    {"Center Cancel", "%", -100, 100, 10, 0, 5, "CenterCancel"},
    {"Conv Mix", "%", 0, 100, 5, 50, 6, "ConvolutionMix"},
    {"Conv Gain", "dB", -20, 20, 1, 0, 6, "ConvolutionGain"},
    {"3D Blend", "%", 0, 100, 5, 100, 7, "SpatialBlend"},
    {"3D Width", " deg", 15, 90, 5, 45, 7, "SpatialWidth"},
    {"3D Rotation", " deg", -180, 180, 5, 0, 7, "SpatialRotation"},
    {"3D Mode", "", 0, 1, 1, 0, 7, "SpatialMode"},
    {"3D Rear Speaker", "", 0, 1, 1, 1, 7, "SpatialRearCenter"},
    {"3D Listener X", "", -50, 50, 1, 0, 7, "SpatialX"},
    {"3D Listener Y", "", -50, 50, 1, 0, 7, "SpatialY"},
    {"3D Listener Z", "", -50, 50, 1, 0, 7, "SpatialZ"},
};

}  // namespace

const EffectParamRow* EffectParamRowOf(int id) {
    // -1 or 38 yields null, and the callers shown here check for that before reading a row.
    return id >= 0 && id < kEffectParamCount ? &kRows[id] : nullptr;
}

}  // namespace corvellum
