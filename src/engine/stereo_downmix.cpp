#include "engine/stereo_downmix.h"

#include <algorithm>
#include <climits>
#include <cmath>

extern "C" {
#include <libavutil/downmix_info.h>
#include <libswresample/swresample.h>
}

namespace corvellum::engine {

namespace {

constexpr double kMinus3Db = 0.70710678118654752;
// The most channels swresample handles (its SWR_CH_MAX).
constexpr int kMaxBuildChannels = 64;

struct Levels {
    double centre = kMinus3Db;
    double surround = kMinus3Db;
    // A stereo listener has no subwoofer: the LFE goes to both sides at the centre's level
    // (swresample spreads it at -3 dB per side) rather than being lost.
    double lfe = 1.0;
    AVMatrixEncoding encoding = AV_MATRIX_ENCODING_NONE;
};

bool Usable(double level) {
    return std::isfinite(level) && level >= 0.0 && level <= 4.0;
}

Levels LevelsOf(const AVFrame* frame) {
    Levels levels;
    if (!frame) return levels;
    const AVFrameSideData* side = av_frame_get_side_data(frame, AV_FRAME_DATA_DOWNMIX_INFO);
    if (!side || side->size < int(sizeof(AVDownmixInfo))) return levels;
    const auto* info = reinterpret_cast<const AVDownmixInfo*>(side->data);
    double centre = info->center_mix_level;
    double surround = info->surround_mix_level;
    if (info->preferred_downmix_type == AV_DOWNMIX_TYPE_LTRT ||
        info->preferred_downmix_type == AV_DOWNMIX_TYPE_DPLII) {
        centre = info->center_mix_level_ltrt;
        surround = info->surround_mix_level_ltrt;
        levels.encoding = info->preferred_downmix_type == AV_DOWNMIX_TYPE_LTRT
                              ? AV_MATRIX_ENCODING_DOLBY
                              : AV_MATRIX_ENCODING_DPLII;
    }
    if (Usable(centre)) levels.centre = centre;
    if (Usable(surround)) levels.surround = surround;
    // A level of 0 is how the metadata says "not given" for the LFE.
    if (Usable(info->lfe_mix_level) && info->lfe_mix_level > 0.0) levels.lfe = info->lfe_mix_level;
    return levels;
}

bool Build(const AVChannelLayout& layout, const Levels& levels, std::vector<double>* matrix) {
    const int n = layout.nb_channels;
    if (n > kMaxBuildChannels) return false;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // swresample may touch every cell of a full-size matrix whatever the layouts, so it gets one
    // of its own largest size and only the cells that matter are kept.
    std::vector<double> full(std::size_t(kMaxBuildChannels) * kMaxBuildChannels, 0.0);
    // INT_MAX: no normalisation here, it is done below the same way for every path.
    if (swr_build_matrix2(&layout, &stereo, levels.centre, levels.surround, levels.lfe, INT_MAX,
                          1.0, full.data(), kMaxBuildChannels, levels.encoding, nullptr) != 0) {
        return false;
    }
    matrix->assign(std::size_t(2) * n, 0.0);
    for (int row = 0; row < 2; ++row) {
        for (int c = 0; c < n; ++c) {
            (*matrix)[std::size_t(row) * n + c] = full[std::size_t(row) * kMaxBuildChannels + c];
        }
    }
    return true;
}

}  // namespace

std::vector<double> StereoDownmixMatrix(const AVChannelLayout& layout, const AVFrame* frame) {
    const int n = layout.nb_channels;
    if (n <= 0) return {};
    if (n == 1) return {1.0, 1.0};
    std::vector<double> matrix;
    const Levels levels = LevelsOf(frame);
    bool built = layout.order == AV_CHANNEL_ORDER_NATIVE && Build(layout, levels, &matrix);
    if (!built) {
        // No speaker positions (a plain WAV, say): the usual layout for that many channels.
        AVChannelLayout usual{};
        av_channel_layout_default(&usual, n);
        built = usual.order == AV_CHANNEL_ORDER_NATIVE && Build(usual, levels, &matrix);
        av_channel_layout_uninit(&usual);
    }
    if (!built) {
        // Nothing known at all: the first two channels are left and right, the rest go to both.
        matrix.assign(std::size_t(2) * n, 0.0);
        matrix[0] = matrix[std::size_t(n) + 1] = 1.0;
        for (int c = 2; c < n; ++c) matrix[c] = matrix[std::size_t(n) + c] = kMinus3Db;
    }
    double loudest = 0.0;
    for (int row = 0; row < 2; ++row) {
        double sum = 0.0;
        for (int c = 0; c < n; ++c) sum += std::fabs(matrix[std::size_t(row) * n + c]);
        loudest = std::max(loudest, sum);
    }
    if (loudest > 1.0) {
        for (double& m : matrix) m /= loudest;
    }
    return matrix;
}

bool IsStereoIdentity(const std::vector<double>& matrix) {
    return matrix.size() == 4 && matrix[0] == 1.0 && matrix[1] == 0.0 && matrix[2] == 0.0 &&
           matrix[3] == 1.0;
}

}  // namespace corvellum::engine
