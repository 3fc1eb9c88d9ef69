// The waveform scrubber: bar count, the streamed reduction of real decoded
// files (first channel only, mean / 0.05, bad files), the drawn bars, the
// value with its haptics and direction, touch routing; the live level
// meter's geometry.
#include <gmock/gmock.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "PlayerTestSupport.hpp"
#include "QuorvoPlayer/AudioScrubber.hpp"
#include "QuorvoPlayer/LiveMeterView.hpp"
#include "QuorvoPlayer/WaveformSamples.hpp"
#include "platform/av/AudioFile.hpp"
#include "platform/uikit/GraphicsContext.hpp"
#include "platform/uikit/UIEffectLog.hpp"

namespace quorvo::player::test {
namespace {

using namespace platform::ui;
using ::testing::ElementsAre;
using ::testing::Each;
using ::testing::FloatNear;

/// Alternating ±amplitude: every sample's absolute value is `amplitude`.
std::vector<float> steady(float amplitude, std::size_t frames) {
    std::vector<float> v(frames);
    // The signs cancel, so a plain mean would be about 0; only a mean of magnitudes gives
    // `amplitude`. For example, steady(0.1, 3) is 0.1, -0.1, 0.1.
    for (std::size_t i = 0; i < frames; ++i) v[i] = (i % 2 ? -amplitude : amplitude);
    return v;
}

/// Where the samples of a WAV file start (after its "data" chunk's header).
std::uintmax_t wavDataOffset(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Searched for instead of assumed at a fixed place, because a WAV file may carry other chunks
    // before its samples.
    const auto at = bytes.find("data");
    EXPECT_NE(at, std::string::npos);
    // The chunk's header is four bytes of name and four of size: "data" found at 36 puts the first
    // sample at 44.
    return at + 8;
}

/// The height of each bar of a drawn path (one subpath per bar).
std::vector<double> barHeights(const BezierPath& path) {
    std::vector<double> heights;
    double top = 0, bottom = 0;
    bool open = false;
    // y grows downwards, so the top is the smallest y and the bottom the largest.
    auto extend = [&](double low, double high) {
        top = std::min(top, low);
        bottom = std::max(bottom, high);
    };
    for (const auto& e : path.elements()) {
        if (e.kind == BezierPath::ElementKind::moveTo) {
            // A moveTo ends the bar before it. The range then restarts at the new point, so no bar
            // inherits its neighbour's extent.
            if (open) heights.push_back(bottom - top);
            open = true;
            top = e.points.back().y;
            bottom = e.points.back().y;
        }
        for (const auto& p : e.points) extend(p.y, p.y);
        // An arc reaches its radius beyond its centre, which its points alone need not show. Arcs
        // of radius 1 centred at 11 and 29 span 10 to 30, a height of 20.
        if (e.kind == BezierPath::ElementKind::arc) extend(e.center.y - e.radius, e.center.y + e.radius);
    }
    // No moveTo follows the last bar, so it is added here; a path without elements gives no
    // heights.
    if (open) heights.push_back(bottom - top);
    return heights;
}

class ScrubberTest : public PlayerTest {
protected:
    // The default width of 299 gives exactly 100 bars, the count that several tests rely on.
    std::shared_ptr<AudioScrubber> scrubber(double width = 299) {
        return place(std::make_shared<AudioScrubber>(), {20, 300, width, 40}, "scrubber");
    }
};

TEST_F(ScrubberTest, TheBarCountFollowsTheWidth) {
    // The pairs follow (width + 1) / 3 rounded down: 299 gives 100, 300 still 100, 302 gives 101,
    // and a width of 1 gives 2 / 3, so none.
    for (auto [width, bars] : {std::pair{299.0, 100}, {300.0, 100}, {302.0, 101}, {2.0, 1}, {1.0, 0}, {0.0, 0}}) {
        auto s = scrubber(width);
        EXPECT_EQ(s->numberOfBuckets(), bars) << width;
        // No file is loaded, so these are the placeholder's bars. A path that is not set counts as
        // one without bars.
        EXPECT_EQ(barHeights(s->elapsedShape->path.value_or(BezierPath())).size(), static_cast<std::size_t>(bars)) << width;
        s->removeFromSuperview();
    }
}

TEST_F(ScrubberTest, TheReductionIsTheFirstChannelsMeanOverAFullBarMeanOfFivePercent) {
    // The first channel is at 0.025 for 4,000 frames and at 0.06 for the rest. Four bars take
    // 2,000 frames each: 0.025 / 0.05 = 0.5 and 0.06 / 0.05 = 1.2, so values may pass 1. Averaging
    // in the second channel's 0.9 would give more than 9.
    auto first = steady(0.025F, 8000);
    const auto quiet = steady(0.06F, 4000);
    std::copy(quiet.begin(), quiet.end(), first.begin() + 4000);
    const auto url = fixture("stereo.wav", PCMAudio::fromPlanes(8000, {first, steady(0.9F, 8000)}), AudioFileFormat::wav);
    const auto values = generateWaveformSamples(url, 4);
    EXPECT_THAT(values, ElementsAre(FloatNear(0.5F, 1e-3F), FloatNear(0.5F, 1e-3F), FloatNear(1.2F, 1e-3F),
                                    FloatNear(1.2F, 1e-3F)));
    // 10 frames and 4 bars: 2 frames a bar, 5 values.
    const auto tiny = fixture("tiny.wav", PCMAudio::fromPlanes(8000, {steady(0.05F, 10)}), AudioFileFormat::wav);
    EXPECT_EQ(generateWaveformSamples(tiny, 4).size(), 5U);
    // Full scale both ways (32,767 and -32,768 in the file) over groups
    // longer than 32,768 frames: every bar is the whole magnitude.
    const auto loud = fixture("full-scale.wav", PCMAudio::fromPlanes(8000, {steady(1.0F, 160000)}), AudioFileFormat::wav);
    // 1.0 / 0.05 = 20. As 16-bit integers, -32,768 has no positive counterpart, and the sum over
    // 80,000 frames would pass the signed 32-bit range.
    EXPECT_THAT(generateWaveformSamples(loud, 2), Each(FloatNear(20.0F, 1e-3F)));

    auto s = scrubber();
    s->drawBuckets({0.5F, 1.2F, 0.0F});
    // The scrubber is 40 points high: 0.5 gives 20, 1.2 would give 48 and is held at 40, and 0
    // still gets the smallest bar of 2.
    EXPECT_THAT(barHeights(*s->elapsedShape->path), ElementsAre(::testing::DoubleNear(20, 1e-6), ::testing::DoubleNear(40, 1e-6), ::testing::DoubleNear(2, 1e-6)));
    // Both shapes draw the same path, so elapsed and remaining bars line up.
    EXPECT_EQ(s->elapsedShape->path, s->remainingShape->path);
}

TEST_F(ScrubberTest, DecodedFilesOfEveryKindReduceAndSilenceDrawsTwoPointBars) {
    const auto speech = speechFixture("speech.m4a", "Hello, this is a recorded call", AudioFileFormat::m4a);
    const auto speechValues = generateWaveformSamples(speech, 50);
    // At least 50, since the reduction can return more values than asked for when the frames do
    // not divide evenly.
    ASSERT_GE(speechValues.size(), 50U);
    // Above 0.5 means that the loudest bar has a mean magnitude over 0.025, so real speech came
    // through the decoder.
    EXPECT_GT(*std::max_element(speechValues.begin(), speechValues.end()), 0.5F);

    const auto silence = fixture("silence.mp3", PCMAudio::silence(2.0, 16000), AudioFileFormat::mp3);
    auto s = scrubber();
    s->load(silence);
    // load() delivers its bars later, so the path is read only once the pending work has run.
    world.runUntilIdle();
    const auto heights = barHeights(*s->elapsedShape->path);
    // An mp3 states its length with the encoder's padding; the last bar ends
    // with the audio, so the count is the scrubber's.
    EXPECT_EQ(heights.size(), 100U);
    EXPECT_THAT(heights, Each(::testing::DoubleNear(2, 1e-6)));
    for (const auto format : {AudioFileFormat::mp3, AudioFileFormat::m4a}) {
        const auto tone = fixture(format == AudioFileFormat::mp3 ? "tone.mp3" : "tone.m4a",
                                  PCMAudio::tone(440, 3.7, 22050, 0.3), format);
        // 3.7 seconds at 22,050 Hz are 81,585 frames: 37 bars divide them evenly at 2,205 each,
        // while 100 bars of 815 leave 85 over. A remainder shorter than a group must not add a
        // bar.
        for (const int bars : {1, 37, 100, 114}) {
            EXPECT_EQ(generateWaveformSamples(tone, bars).size(), static_cast<std::size_t>(bars)) << bars;
        }
    }
}

TEST_F(ScrubberTest, AFileThatStatesMoreFramesThanItHoldsStillGivesEveryBarFromItsAudio) {
    // A WAV header that promises 80,000 frames over 30,000, the first half
    // of those at 0.1 and the second at 0.2: the groups come from the
    // decoded length, five bars of each level.
    auto planes = steady(0.1F, 80000);
    const auto louder = steady(0.2F, 15000);
    // Frames 15,000 to 29,999 become the louder half of what survives the cut; everything after
    // them is cut away.
    std::copy(louder.begin(), louder.end(), planes.begin() + 15000);
    const auto path = world.containerRoot() / "cut.wav";
    platform::av::writeAudioFile(PCMAudio::fromPlanes(8000, {planes}), path, AudioFileFormat::wav);
    // Mono 16-bit frames take two bytes, so this keeps 30,000 of them while the header still
    // states 80,000.
    std::filesystem::resize_file(path, wavDataOffset(path) + 30000 * 2);
    const auto values = generateWaveformSamples(platform::URL::fileURL(path.string()), 10);
    ASSERT_EQ(values.size(), 10U);
    // 30,000 / 10 = 3,000 frames a bar, so the level changes exactly after the fifth: 0.1 / 0.05 =
    // 2 and 0.2 / 0.05 = 4. Groups of 8,000 from the header would fill fewer than four bars.
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], i < 5 ? 2.0F : 4.0F, 1e-3F) << i;
}

TEST_F(ScrubberTest, AnMp3ThatStatesMoreFramesThanItDecodesIsGroupedByItsDecodedFrames) {
    // Three seconds, quiet (0.5 a bar) for two and loud for the last: the
    // stated length counts the encoder's padding, whose groups would carry
    // the loud end into the middle bar.
    // (A sine's mean magnitude is 2/pi of its peak.)
    auto audio = PCMAudio::tone(440, 2.0, 16000, 0.025 * M_PI / 2);
    audio.append(PCMAudio::tone(440, 1.0, 16000, 0.3));
    const auto url = fixture("padded.mp3", audio, AudioFileFormat::mp3);
    // Three seconds at 16,000 Hz are 48,000 frames. The stated length has to be larger, or the
    // test would not reach the case it is for.
    ASSERT_GT(platform::av::AudioFile(url).length(), 48000);
    const auto values = generateWaveformSamples(url, 3);
    ASSERT_EQ(values.size(), 3U);
    EXPECT_NEAR(values[0], 0.5F, 0.05F);
    // This bar is the sensitive one. With a stated length of, say, 49,500 frames, groups of 16,500
    // would end it at 33,000, which is 1,000 frames into the loud part that starts at 32,000.
    EXPECT_NEAR(values[1], 0.5F, 0.05F);
    // 0.3 * 2 / pi is about 0.19, or 3.8 after the division by 0.05; the bound leaves room for
    // encoding loss.
    EXPECT_GT(values[2], 3.0F);

    // The same file cut inside its last frame still gives its bars.
    const auto cut = world.containerRoot() / "cut.mp3";
    std::filesystem::copy_file(url.path(), cut);
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) - 100);
    const auto cutValues = generateWaveformSamples(platform::URL::fileURL(cut.string()), 3);
    ASSERT_EQ(cutValues.size(), 3U);
    EXPECT_NEAR(cutValues[0], 0.5F, 0.05F);
}

TEST_F(ScrubberTest, AWavCutMidFrameKeepsEveryWholeFrameAndOneWithoutAWholeFrameFails) {
    // 16-bit WAVs cut inside a frame: the bars come from the whole frames
    // (the first channel steady at 0.1, so each bar is 2.0).
    struct Case {
        const char* what;
        int channels;
        std::uintmax_t dataBytes;  // kept after the header
        // dataBytes divided by two bytes per channel, rounded down: 10,002 / 4 leaves 2,500 whole
        // frames and two spare bytes.
        std::size_t wholeFrames;
    };
    for (const auto& c : {Case{"mono, one byte into a frame", 1, 8192 + 1, 4096},
                          Case{"stereo, one byte into a frame", 2, 16384 + 1, 4096},
                          Case{"stereo, three bytes into a frame", 2, 16384 + 3, 4096},
                          Case{"stereo, mid-packet", 2, 10002, 2500}}) {
        SCOPED_TRACE(c.what);
        // Channels and byte count together name the file, so no case overwrites another's.
        const auto path = world.containerRoot() / (std::string("cut-") + std::to_string(c.channels) + "-" +
                                                   std::to_string(c.dataBytes) + ".wav");
        // Every channel gets the same samples, so the expected bar is 2.0 for mono and stereo
        // alike.
        std::vector<std::vector<float>> planes(static_cast<std::size_t>(c.channels), steady(0.1F, 80000));
        platform::av::writeAudioFile(PCMAudio::fromPlanes(8000, planes), path, AudioFileFormat::wav);
        std::filesystem::resize_file(path, wavDataOffset(path) + c.dataBytes);
        // The reader itself drops the partial frame, so the reduction below starts from whole
        // frames.
        EXPECT_EQ(PCMAudio::read(path).frameCount(), c.wholeFrames);
        const auto values = generateWaveformSamples(platform::URL::fileURL(path.string()), 10);
        // 4,096 frames give ten groups of 409 with 6 over, and 2,500 give ten of 250; neither adds
        // an eleventh bar.
        ASSERT_EQ(values.size(), 10U);
        EXPECT_THAT(values, Each(FloatNear(2.0F, 1e-3F)));
    }

    // One byte of samples: not a single whole frame, a damaged file.
    const auto path = world.containerRoot() / "one-byte.wav";
    platform::av::writeAudioFile(PCMAudio::fromPlanes(8000, {steady(0.1F, 800)}), path, AudioFileFormat::wav);
    // Half of one 16-bit sample is left, so there is no whole frame to keep and reading has to
    // throw.
    std::filesystem::resize_file(path, wavDataOffset(path) + 1);
    try {
        static_cast<void>(PCMAudio::read(path));
        // Reached only if the read returned; the failure is recorded and the test goes on.
        ADD_FAILURE() << "a file without a whole frame was read";
    } catch (const platform::Error& error) {
        // Checking the code keeps a different platform::Error from passing for this one.
        EXPECT_EQ(error.code(), 1685348671);
    }
    // Cleared so that the line found below comes from this call.
    world.console().clear();
    // Unlike PCMAudio::read, the reduction does not throw to its caller: it gives no bars and
    // leaves a line on the console.
    EXPECT_TRUE(generateWaveformSamples(platform::URL::fileURL(path.string()), 1).empty());
    EXPECT_TRUE(world.console().contains("[AudioScrubber] Failed to generate the samples: The audio data is damaged"));
}

TEST_F(ScrubberTest, TheBarsAreKeptBesideTheFileAndReadWhileTheyMatchIt) {
    const auto url = fixture("kept.wav", PCMAudio::fromPlanes(8000, {steady(0.025F, 8000)}), AudioFileFormat::wav);
    const std::filesystem::path kept = waveformFilePath(url.path());
    // The first request finds nothing kept, so it reduces the audio and writes the result to
    // `kept`.
    const auto computed = waveformSamples(url, 4);
    ASSERT_THAT(computed, Each(FloatNear(0.5F, 1e-3F)));
    ASSERT_TRUE(std::filesystem::exists(kept));
    const auto read = [&] {
        std::ifstream in(kept, std::ios::binary);
        return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {});
    };
    const auto write = [&](const std::vector<std::uint8_t>& bytes) {
        // Truncated on opening, so a shorter content leaves no bytes of the earlier one behind.
        std::ofstream(kept, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    auto stored = KeptWaveform::decode(read());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->bucketCount, 4U);
    EXPECT_EQ(stored->values, computed);

    // Read from the kept file: values it holds come back as they are.
    stored->values = {0.1F, 0.2F, 0.3F, 0.4F};
    write(stored->encoded());
    EXPECT_THAT(waveformSamples(url, 4), ElementsAre(0.1F, 0.2F, 0.3F, 0.4F));

    // Anything else is made again from the audio, and kept in its place.
    const auto good = stored->encoded();
    struct Case {
        const char* what;
        std::function<void()> change;
        int bars;
    };
    // Each case spoils one thing. The NaN goes through encoded(), so the file is well formed and
    // only the value itself gives it away. The replaced audio comes last because it is not put
    // back, and `good` would no longer match it in a later case.
    const std::vector<Case> cases{
        {"another bar count", [] {}, 8},
        {"cut", [&] { write(std::vector<std::uint8_t>(good.begin(), good.end() - 3)); }, 4},
        {"a byte changed", [&] { auto b = good; b[30] ^= 0x40; write(b); }, 4},
        {"extra bytes", [&] { auto b = good; b.push_back(0); write(b); }, 4},
        {"another version", [&] { auto b = good; b[4] = 9; write(b); }, 4},
        {"empty", [&] { write({}); }, 4},
        {"not a number", [&] { auto w = *stored; w.values[1] = std::nanf(""); write(w.encoded()); }, 4},
        {"the audio replaced", [&] {
             // The kept file is restored first, so the audio is the only thing that no longer
             // fits. The new audio has the same level and 8,800 frames, so the correct bars are
             // still 0.5.
             write(good);
             platform::av::writeAudioFile(PCMAudio::fromPlanes(8000, {steady(0.025F, 8800)}), url.path(),
                                          AudioFileFormat::wav);
         }, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        const auto values = waveformSamples(url, c.bars);
        ASSERT_EQ(values.size(), static_cast<std::size_t>(c.bars));
        // The level is steady, so 0.5 is right for any bar count: eight bars of 1,000 frames read
        // the same as four of 2,000.
        EXPECT_THAT(values, Each(FloatNear(0.5F, 1e-3F)));
        const auto again = KeptWaveform::decode(read());
        ASSERT_TRUE(again);
        // The kept file has to hold the fresh bars exactly, not merely some valid content.
        EXPECT_EQ(again->values, values);
        // Puts the planted file back, so that the next case starts from it and not from the bars
        // just made.
        write(good);
    }
}

TEST_F(ScrubberTest, PreparingAWaveformKeepsTheBarsOfTheCountTheScrubberLastDrew) {
    const auto url = fixture("prepared.wav", PCMAudio::fromPlanes(8000, {steady(0.05F, 8000)}), AudioFileFormat::wav);
    auto s = scrubber(299);
    // Another file is loaded first because drawing it sets the count that prepareWaveform uses;
    // that call takes no count of its own.
    s->load(fixture("other.wav", PCMAudio::tone(300, 0.5, 8000, 0.5), AudioFileFormat::wav));
    world.runUntilIdle();
    EXPECT_EQ(preparedWaveformBucketCount(), 100);
    prepareWaveform(url);
    // The preparation runs later too, so its file is read only after the pending work is done.
    world.runUntilIdle();
    std::ifstream in(waveformFilePath(url.path()), std::ios::binary);
    const auto kept = KeptWaveform::decode(std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {}));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->bucketCount, 100U);
    EXPECT_EQ(kept->values.size(), 100U);
    // The audio is steady at 0.05, which is one full bar: 0.05 / 0.05 = 1.0.
    EXPECT_THAT(kept->values, Each(FloatNear(1.0F, 1e-3F)));
}

TEST_F(ScrubberTest, BadFilesGiveNoBarsAndKeepThePlaceholder) {
    std::ofstream(world.containerRoot() / "notes.m4a") << "not audio at all";
    const auto headerCut = fixture("header-cut.wav", PCMAudio::tone(300, 0.5, 8000, 0.5), AudioFileFormat::wav);
    // 30 bytes are less than the 44 of the plainest WAV header, so the cut falls before any
    // sample.
    std::filesystem::resize_file(headerCut.path(), 30);
    struct Case {
        const char* what;
        platform::URL url;
        int bars;
        const char* line;
    };
    // Each case names the console line of its own cause. With 40 frames for 100 bars a group would
    // hold 40 / 100 = 0 frames, so no values come out although the file is readable.
    const std::vector<Case> cases{
        {"not audio", platform::URL::fileURL((world.containerRoot() / "notes.m4a").string()), 100,
         "[AudioScrubber] Failed to generate the samples: "},
        {"missing", platform::URL::fileURL((world.containerRoot() / "none.m4a").string()), 100,
         "[AudioScrubber] Failed to generate the samples: "},
        {"zero frames", fixture("empty.wav", PCMAudio::silence(0, 8000), AudioFileFormat::wav), 100,
         "[AudioScrubber] Failed to initialize AVAudioPCMBuffer"},
        {"cut inside the header", headerCut, 100, "[AudioScrubber] Failed to generate the samples: "},
        {"fewer frames than bars", fixture("short.wav", PCMAudio::fromPlanes(8000, {steady(0.5F, 40)}), AudioFileFormat::wav), 100,
         "[AudioScrubber] Failed to draw buckets because no buckets were generated"},
        {"zero bars", fixture("ok.wav", PCMAudio::tone(300, 0.5, 8000, 0.5), AudioFileFormat::wav), 0,
         "[AudioScrubber] Failed to draw buckets because no buckets were generated"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world.console().clear();
        // The bar count comes from the width, so zero bars are asked for with a width of 0.
        auto s = scrubber(c.bars == 0 ? 0 : 299);
        s->load(c.url);
        world.runUntilIdle();
        EXPECT_TRUE(world.console().contains(c.line)) << ::testing::PrintToString(world.console().texts());
        // Whatever the cause, the scrubber also reports that it had nothing to draw.
        EXPECT_TRUE(world.console().contains("[AudioScrubber] Failed to draw buckets because no buckets were generated"));
        const auto heights = barHeights(s->elapsedShape->path.value_or(BezierPath()));
        // The placeholder stays: as many bars as before the load, and none at zero width.
        EXPECT_EQ(heights.size(), static_cast<std::size_t>(c.bars));
        s->removeFromSuperview();
    }
}

TEST_F(ScrubberTest, DraggingReportsFractionsWithOneHapticAtEachEndReArmedBeyondFivePercent) {
    auto s = scrubber(300);
    std::vector<float> reported;
    s->onValueChanged = [&](float v) { reported.push_back(v); };
    // Counts every impact so far, so the expected numbers below add up over the whole drag.
    const auto taps = [] { return UIEffectLog::records("haptic.impact").size(); };

    // Setting by code never taps, NaN is ignored, values are clamped.
    s->setValue(1, std::nullopt, 0);
    // NaN as the first or the last argument drops the whole call, so the value stays at 1. A value
    // of 3 is clamped to 1 as well.
    s->setValue(NAN, std::nullopt, 1);
    s->setValue(0.5F, std::nullopt, NAN);
    EXPECT_EQ(s->value(), 1.0F);
    s->setValue(3, std::nullopt, 1);
    EXPECT_EQ(s->value(), 1.0F);
    s->setValue(0.5F, std::nullopt, 1);
    EXPECT_EQ(taps(), 0U);
    // Half of 300 points. The thumb then leads at 150 - 11 / 2 = 144.5.
    EXPECT_DOUBLE_EQ(s->constraintContainerElapsedWidth->constant(), 150);
    // The thumb (11 points with its shadow) is centred on the half.
    EXPECT_DOUBLE_EQ(s->constraintThumbLeading->constant(), 144.5);

    // Set by hand, as the thumb's callback is called directly here without a touch; haptics belong
    // to dragging, not to values set by code.
    s->thumb->isDragging = true;
    const auto drag = [&](float v) { s->thumb->onValueChanged(v); };
    drag(1);
    EXPECT_EQ(taps(), 1U);
    // 0.98 is within five percent of the end, so returning to 1 stays silent. 0.9 is further away
    // and re-arms it, which gives the second tap.
    drag(0.98F);
    drag(1);
    EXPECT_EQ(taps(), 1U);
    drag(0.9F);
    drag(1);
    EXPECT_EQ(taps(), 2U);
    // The other end taps on its own, without the drag having to come back to the first.
    drag(0);
    EXPECT_EQ(taps(), 3U);
    EXPECT_EQ(UIEffectLog::records("haptic.impact").back().field("style"), "light");
    EXPECT_EQ(reported.back(), 0.0F);
}

TEST_F(ScrubberTest, ThePanAcrossTheRowMovesTheThumbAndRightToLeftReversesIt) {
    for (bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft);
        auto s = scrubber(300);
        // Set on the thumb, which is where the scrubber takes its direction from.
        if (rightToLeft) s->thumb->semanticContentAttribute = SemanticContentAttribute::forceRightToLeft;
        std::vector<float> reported;
        s->onValueChanged = [&](float v) { reported.push_back(v); };
        // A touch far from the thumb (at 0) but within its height grabs it.
        ui.pan(byId("scrubber"), 30, 0, 1);
        // At least one value from the move and one from the end of the drag, which the last
        // comparison needs.
        ASSERT_GE(reported.size(), 2U);
        EXPECT_FALSE(s->thumb->isDragging);
        // 30 of 300 points are 0.1 from the left edge; read from the right that is 1 - 0.1 = 0.9.
        EXPECT_NEAR(reported.front(), rightToLeft ? 0.9 : 0.1, 0.01);
        // The end of the drag reports its final value twice.
        EXPECT_EQ(reported[reported.size() - 1], reported[reported.size() - 2]);
        s->removeFromSuperview();
    }
}

TEST_F(ScrubberTest, ADisabledOrHiddenScrubberTakesNoTouchesAndGreysItsBars) {
    auto s = scrubber(300);
    s->setEnabled(false);
    EXPECT_TRUE(s->thumb->isHidden());
    EXPECT_FALSE(s->thumb->panGesture->isEnabled());
    // With one colour on both shapes, the bars no longer show how far playback has come.
    EXPECT_EQ(s->elapsedShape->fillColor, s->remainingShape->fillColor);
    const Point middle = s->convert(Point{150, 20}, nullptr);
    EXPECT_EQ(s->hitTest(Point{150, 20}), nullptr);
    s->setEnabled(true);
    // The thumb stands at 0, yet a touch at 150 goes to it: the scrubber passes touches on its row
    // to the thumb.
    EXPECT_EQ(s->hitTest(Point{150, 20}), s->thumb.get());
    s->setAlpha(0);
    // Still enabled, but at zero alpha it takes no touches, as is usual for views.
    EXPECT_EQ(s->hitTest(Point{150, 20}), nullptr);
    (void)middle;
}

TEST_F(PlayerTest, TheLevelMeterScrollsSixPointsPerSampleAtFortyPercentForFullLevel) {
    auto meter = place(std::make_shared<LiveMeterView>(), {0, 100, 300, 100}, "meter");
    EXPECT_EQ(meter->alpha(), 0);
    meter->show();
    // show() fades in, so the alpha is checked only after the animation has ended.
    ui.settle();
    EXPECT_EQ(meter->alpha(), 1);
    EXPECT_EQ(meter->timeLabel->text(), "00:00");
    for (int i = 0; i < 20; ++i) {
        // The first, oldest sample is quiet and the other 19 are full, so the two ends of the
        // drawing can be told apart.
        meter->levels.push_back(i == 0 ? 0.05 : 1.0);
        meter->timeElapsed += 0.05;
    }
    const auto bars = GraphicsContext::display(*meter, meter->bounds()).filledRects();
    ASSERT_EQ(bars.size(), 21U);  // the transparent background first
    // Samples sit six points apart and the newest ends the row: 300 - 20 * 6 = 180 for the oldest
    // and 300 - 6 = 294 for the newest.
    EXPECT_NEAR(bars[1].origin.x, 180, 1e-9);
    EXPECT_NEAR(bars[20].origin.x, 294, 1e-9);
    EXPECT_NEAR(bars[1].size.height, 2, 1e-9);
    // Forty percent of the 100-point height. It is centred, so it starts at (100 - 40) / 2 = 30;
    // the quiet sample gets 0.05 * 40 = 2.
    EXPECT_NEAR(bars[20].size.height, 40, 1e-9);
    EXPECT_NEAR(bars[20].origin.y, 30, 1e-9);
    EXPECT_DOUBLE_EQ(bars[20].size.width, 1.5);

    meter->hide();
    ui.settle();
    EXPECT_EQ(meter->alpha(), 0);
    EXPECT_TRUE(meter->levels.empty());
    // Only the background is left, so the next show() does not begin with old bars.
    EXPECT_EQ(GraphicsContext::display(*meter, meter->bounds()).filledRects().size(), 1U);
}

}  // namespace
}  // namespace quorvo::player::test
