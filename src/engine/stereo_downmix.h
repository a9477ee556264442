// The matrix that folds a decoded frame's channel layout to the stereo every later stage works
// in: speakers by their real positions (centre, LFE, side and back), at the levels the stream's
// own downmix metadata asks for when it has any.
#pragma once

#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

namespace corvellum::engine {

// Row-major, two rows (left, right) of layout.nb_channels coefficients each. `frame` (may be
// null) supplies the downmix side data. No row sums above 1, so full-scale input never exceeds
// full scale; mono goes to both sides at full level; stereo is the identity.
std::vector<double> StereoDownmixMatrix(const AVChannelLayout& layout, const AVFrame* frame);

// True when the matrix passes both sides through untouched.
bool IsStereoIdentity(const std::vector<double>& matrix);

}  // namespace corvellum::engine
