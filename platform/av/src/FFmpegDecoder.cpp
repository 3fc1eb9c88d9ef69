/*
 * Wraps the codec module's decoder for the rest of the audio layer, turning each codec::Failure
 * into an Error with the same status code and text. open() must succeed first, as it loads the
 * module and supplies the decoder the other calls forward to.
 */
#include "FFmpegDecoder.hpp"

namespace platform::av::detail {
namespace {

Error fromFailure(const codec::Failure& failure) { return audioError(failure.status, failure.description); }

}  // namespace

Error audioError(long code, const std::string& description) {
    return Error("NSOSStatusErrorDomain", code, {{std::string(NSLocalizedDescriptionKey), JSONNode(description)}});
}

FFmpegDecoder::FFmpegDecoder(std::unique_ptr<codec::Decoder> decoder) : d_(std::move(decoder)) {}
FFmpegDecoder::~FFmpegDecoder() = default;

std::expected<std::unique_ptr<FFmpegDecoder>, Error> FFmpegDecoder::open(const std::filesystem::path& path) {
    auto module = codec::module();
    // A module that did not load has no status of its own, so its reason travels under the
    // unspecified code.
    if (!module) return std::unexpected(audioError(status::unspecified, module.error()));
    auto decoder = (*module)->openDecoder(path);
    if (!decoder) return std::unexpected(fromFailure(decoder.error()));
    return std::unique_ptr<FFmpegDecoder>(new FFmpegDecoder(std::move(*decoder)));
}

std::expected<FFmpegDecoder::Step, Error> FFmpegDecoder::next(const Sink& sink) {
    auto more = d_->next(sink);
    if (!more) return std::unexpected(fromFailure(more.error()));
    // Step::frames means only that the stream goes on; the sink may not have been called, so
    // callers loop until Step::end.
    return *more ? Step::frames : Step::end;
}

std::expected<FFmpegDecoder::Step, Error> FFmpegDecoder::nextInt16(const Int16Sink& sink) {
    auto more = d_->nextInt16(sink);
    if (!more) return std::unexpected(fromFailure(more.error()));
    return *more ? Step::frames : Step::end;
}

std::expected<void, Error> FFmpegDecoder::seek(double seconds) {
    auto moved = d_->seek(seconds);
    if (!moved) return std::unexpected(fromFailure(moved.error()));
    return {};
}

}  // namespace platform::av::detail
