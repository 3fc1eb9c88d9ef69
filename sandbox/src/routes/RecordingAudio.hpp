#pragma once
// The audio files of the recordings: real MP3, M4A and FLAC files in the
// folder "audio" of the sandbox's data directory. The seeded recordings play
// generated clips (a sentence of recorded human speech from Debian's
// pocketsphinx-testdata, so that a transcript holds the words said; without
// it speech from espeak-ng, or a tone pattern; a tone), made on first use
// or, for the program, at its first start, and kept for later runs. Tests
// add recordings of their own files.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "sandbox/Sandbox.hpp"

namespace quorvo::sandbox::appapi {

/// A generated clip and its exact length.
struct AudioClip {
    std::string_view name;
    double duration;
};
inline constexpr AudioClip speechClip{"speech", 8.0};
inline constexpr AudioClip toneClip{"tone", 5.0};

/// The folder of the audio files.
std::filesystem::path audioDirectory(Sandbox& sandbox);

/// Whether the sandbox can serve a file of that type ("mp3", "m4a", "flac").
bool servableFiletype(std::string_view filetype);

/// The file of `clip` in the type's format, generated first when it is one
/// of the generated clips and missing; nothing for an unknown clip or type,
/// or when the file cannot be made (logged).
std::optional<std::filesystem::path> audioFile(Sandbox& sandbox, std::string_view clip, std::string_view filetype);

/// Makes every generated clip in every format that is missing.
void prepareAudio(Sandbox& sandbox);

/// The MIME type served for a file type.
std::string_view audioMimeType(std::string_view filetype);

}  // namespace quorvo::sandbox::appapi
