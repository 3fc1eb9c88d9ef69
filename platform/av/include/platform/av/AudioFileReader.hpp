#pragma once
// Decodes an audio file (any format FFmpeg reads: MP3, M4A/AAC, FLAC, WAV)
// into mono 16-bit PCM at a chosen rate, the form speech recognition takes.
// Channels are mixed down and the rate converted with FFmpeg's resampler.
//
//   PCMAudio pcm = decodeAudioFile(path, 16000);
//
// A file that cannot be opened, holds no audio stream or cannot be decoded
// throws AudioFileError; a file with an audio stream but no samples gives
// empty PCM. At most `maxSeconds` of audio are decoded (the rest is left),
// so a long file costs bounded memory.
#include <filesystem>

#include "platform/av/AudioFileWriter.hpp"
#include "platform/av/PCMAudio.hpp"

namespace platform::av {

PCMAudio decodeAudioFile(const std::filesystem::path& path, int sampleRate = 16000, double maxSeconds = 4 * 3600.0);

}  // namespace platform::av
