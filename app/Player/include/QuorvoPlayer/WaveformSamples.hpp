#pragma once
// The waveform of a recording for the scrubber's bars: the first channel's
// samples in groups of frames ÷ bucketCount frames, each group's mean
// absolute amplitude divided by 0.05 (so 0.05 or more fills a bar; there is
// no normalisation to the loudest group). Frames after the last whole group
// are dropped, and there are at least `bucketCount` values. The frames are
// those read into a buffer of the file's stated length: the decoded frames,
// at most that length. A file whose decoded audio falls short of its stated
// length (an MP3 states it with the encoder's padding, a file may be cut)
// gets the groups of the frames it holds.
//
// The file is decoded and reduced in a streamed pass, from the decoder's own
// buffers: memory stays at one packet whatever the recording's length. A
// file that falls short is read a second time, unless the groups of its
// decoded frames are those of its stated length.
//
// No values come from a file that cannot be opened or decoded, one without
// frames or with more than an unsigned 32-bit count of them (each writes its
// "[AudioScrubber] ..." line to the console), a bucket count of zero or less,
// or fewer frames than buckets (the scrubber then writes that no buckets were
// generated). Runs on any thread.
//
// The bars are computed once per recording: waveformSamples() keeps them
// beside the audio ("<audio file>.waveform") and reads them from there while
// the audio file is the one they were made from; prepareWaveform() makes
// that file ahead, when a download or a recording has finished.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/foundation/URL.hpp"

namespace quorvo::player {

std::vector<float> generateWaveformSamples(const platform::URL& url, int bucketCount);

/// The bars of the audio file: from the file kept beside it when that file
/// is whole, of this format version, made for `bucketCount` bars and for the
/// audio file as it is now (size and modification time); otherwise computed
/// by generateWaveformSamples() and kept (written whole or not at all; a
/// failure to write leaves the bars computed). Runs on any thread.
std::vector<float> waveformSamples(const platform::URL& url, int bucketCount);

/// Computes and keeps the bars of the audio file on a background queue, for
/// the bar count the scrubber last drew (else that of the large player on
/// this device's screen), unless they are kept already.
void prepareWaveform(const platform::URL& url);

/// The bar count prepareWaveform() uses.
int preparedWaveformBucketCount();
/// Remembers the bar count a scrubber draws (the scrubber calls it).
void rememberWaveformBucketCount(int bucketCount);

/// The file of kept bars beside `audio`: "<audio path>.waveform".
std::string waveformFilePath(const std::string& audioPath);

/// The kept file's format, for what reads it: the bars and what they were
/// made from.
struct KeptWaveform {
    static constexpr std::uint32_t version = 1;
    std::uint32_t bucketCount = 0;
    std::uint64_t audioSize = 0;
    std::int64_t audioModified = 0;  // nanoseconds since the file clock's epoch
    std::vector<float> values;

    std::vector<std::uint8_t> encoded() const;
    /// Nothing for bytes that are not a whole file of this version (wrong
    /// magic or version, cut, extra bytes, a checksum that does not match,
    /// a value that is not a finite number at or above zero).
    static std::optional<KeptWaveform> decode(const std::vector<std::uint8_t>& bytes);
};

}  // namespace quorvo::player
