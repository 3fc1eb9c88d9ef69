#pragma once
// Shared pieces of the codec module's own sources.
#include <string>

#include "CodecModule.hpp"

namespace platform::av::codec {

/// FFmpeg's own log lines stay out of the console: failures reach callers
/// as typed errors instead. Idempotent.
void silenceFFmpegLog();

/// FFmpeg's text for an error code.
std::string ffmpegText(int code);

std::expected<std::unique_ptr<Decoder>, Failure> openDecoder(const std::filesystem::path& path);
std::vector<std::int16_t> decodeMono(const std::filesystem::path& path, int sampleRate, std::size_t maxFrames);
std::unique_ptr<Encoder> makeEncoder(const std::filesystem::path& path, int format, int sampleRate, int channels,
                                     int bitRate, bool streamable);

}  // namespace platform::av::codec
