#pragma once
// The audio recorder (AVAudioRecorder): records what the microphone hears
// (Microphone.hpp) into a file, on the platform clock: the time that passes
// while it records is the audio it writes. The formats the app asks for are
// MPEG-4 AAC in an M4A file (format 'aac ', 1633772320) and linear PCM in a
// WAV file ('lpcm'); the file is written as the recording goes and is
// complete once `stop()` has run. An M4A is written so that a cut leaves it
// readable: a header that describes the stream, then a fragment for about
// each half second, flushed to the file as soon as it is whole. When the process
// is killed mid-recording, `recoverCutRecording` at the next start keeps
// all of it but the fragment that was being made. Metering gives the average power of the
// samples heard since the previous `updateMeters()` in dBFS (−160 … 0).
//
//   AudioRecorder recorder(path, {.formatID = AudioRecorderSettings::formatMPEG4AAC, .sampleRate = 12000});
//   recorder.isMeteringEnabled = true;
//   recorder.record();  ...  recorder.updateMeters(); recorder.averagePower(0);  ...  recorder.stop();
//
// Creation throws AudioFileError (an unsupported format, a file that cannot
// be created). A failure while writing ends the recording: `stop()` then
// reports false, the partial file is removed and `error()` tells why (a
// full disk: the platform's file error, NSCocoaErrorDomain 640). Main
// thread only.
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/av/AudioFileWriter.hpp"

namespace platform::av {

struct AudioRecorderSettings {
    static constexpr unsigned formatMPEG4AAC = 1633772320;  // 'aac '
    static constexpr unsigned formatLinearPCM = 1819304813; // 'lpcm'
    unsigned formatID = formatMPEG4AAC;
    int sampleRate = 44100;
    int channels = 1;
    /// The encoder quality (0 … 127); 96 is "high".
    int quality = 96;
};

class AudioRecorder {
public:
    AudioRecorder(std::filesystem::path url, AudioRecorderSettings settings);
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    const std::filesystem::path& url() const;
    bool isMeteringEnabled = false;

    /// Starts or resumes; false once stopped, after a write failure or while
    /// the session is interrupted (AudioSession.hpp), which also pauses it.
    bool record();
    /// Keeps what was recorded; `record()` goes on from there.
    void pause();
    /// Ends the recording and completes the file; true when the file is
    /// whole. Later calls answer the same.
    bool stop();
    bool isRecording() const;
    /// The write failure that ended the recording; none while it is well.
    const std::optional<Error>& error() const;
    /// Seconds recorded so far.
    double currentTime() const;

    void updateMeters();
    /// dBFS of the samples heard between the last two `updateMeters()`;
    /// −160 without metering or before the first.
    float averagePower(int channel) const;

    /// An M4A that a recorder was writing when the process ended without
    /// `stop()` (killed): cuts it back to its last whole fragment (what the
    /// cut left of the fragment being written goes) and answers the seconds
    /// of audio it holds, as decoded. A whole file is kept as it is and
    /// answers its length. Nothing when it holds no readable audio: cut
    /// inside its header, before its first fragment was whole, or not a
    /// recording at all (the file is then left as it is). Throws
    /// AudioFileError when the file cannot be read or cut, or the audio
    /// cannot be decoded here at all (the codec is missing): nothing can be
    /// told of it then, and it is left as it is.
    static std::optional<double> recoverCutRecording(const std::filesystem::path& file);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::av
