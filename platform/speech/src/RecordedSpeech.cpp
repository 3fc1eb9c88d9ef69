/*
 * Turns a folder of recordings and its list of what was said into utterances, and runs the
 * command-line decoder over a recording. The corpus choice picks a reference file and a folder;
 * each line of that file ends in an id in brackets, which names the recording, and the text before
 * it becomes the reference once blanks and sentence markers are gone. Lines without a usable id or
 * recording are dropped silently, so a missing corpus gives an empty list.
 */
#include "platform/speech/RecordedSpeech.hpp"

#include "platform/core/Subprocess.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

namespace platform::speech {
namespace {

std::string_view trimmedBlanks(std::string_view text) {
    constexpr std::string_view blanks = " \t\r";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

/// "<s> words said </s> " -> "words said".
std::string trimmedReference(std::string_view text) {
    // Blanks go first, since a marker is recognised only at the very start or end, and again
    // afterwards for those the markers enclosed.
    text = trimmedBlanks(text);
    if (text.starts_with("<s>")) text.remove_prefix(3);
    if (text.ends_with("</s>")) text.remove_suffix(4);
    return std::string(trimmedBlanks(text));
}

}  // namespace

std::vector<RecordedUtterance> readSpeechReferences(const std::filesystem::path& referenceFile,
                                                    const std::filesystem::path& folder) {
    std::vector<RecordedUtterance> utterances;
    std::ifstream in(referenceFile);
    std::string line;
    while (std::getline(in, line)) {
        // The last brackets count, so bracketed words in the text survive: "a (b) c (x1)" gives
        // the id "x1" and the text "a (b) c".
        const auto open = line.rfind('(');
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close <= open + 1) continue;
        std::string id = line.substr(open + 1, close - open - 1);
        // An id such as "../x" would lead out of the folder.
        if (id.find('/') != std::string::npos || id.starts_with('.')) continue;
        auto file = folder / (id + ".wav");
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error)) continue;
        utterances.push_back({std::move(id), std::move(file), trimmedReference(std::string_view(line).substr(0, open))});
    }
    return utterances;
}

std::vector<RecordedUtterance> recordedSpeech(SpeechCorpus corpus, const std::filesystem::path& root) {
    switch (corpus) {
    case SpeechCorpus::librivox:
        return readSpeechReferences(root / "librivox" / "transcription", root / "librivox");
    case SpeechCorpus::cards:
        return readSpeechReferences(root / "cards" / "cards.transcription", root / "cards");
    }
    return {};
}

std::optional<std::string> bareDecoderHypothesis(const std::filesystem::path& wav) {
    // No output at all gives nullopt; a run that printed only blank lines gives an empty string.
    auto output = runCapturingOutput({"pocketsphinx_continuous", "-infile", wav.string(), "-logfn", "/dev/null"});
    if (!output) return std::nullopt;
    std::istringstream lines(*output);
    std::string line, text;
    while (std::getline(lines, line)) {
        const auto words = trimmedBlanks(line);
        if (words.empty()) continue;
        if (!text.empty()) text += ' ';
        text += words;
    }
    return text;
}

}  // namespace platform::speech
