#pragma once
// The waveform of a recording for the scrubber's bars: the first channel's
// samples in groups of frames ÷ bucketCount frames, each group's mean
// absolute amplitude divided by 0.05 (so 0.05 or more fills a bar; there is
// no normalisation to the loudest group). Frames after the last whole group
// are dropped, and there are at least `bucketCount` values when the file
// holds as many frames as it states.
//
// The file is decoded and reduced in one streamed pass: memory stays at one
// small buffer whatever the length of the recording.
//
// No values come from a file that cannot be opened or decoded, one without
// frames or with more than an unsigned 32-bit count of them (each writes its
// "[AudioScrubber] ..." line to the console), a bucket count of zero or less,
// or fewer frames than buckets (the scrubber then writes that no buckets were
// generated). Runs on any thread.
#include <vector>

#include "platform/foundation/URL.hpp"

namespace quorvo::player {

std::vector<float> generateWaveformSamples(const platform::URL& url, int bucketCount);

}  // namespace quorvo::player
