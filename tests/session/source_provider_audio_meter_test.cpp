// The audio meter adapter a provider reads the mix through: the folding of a meter to
// one value per kind, a running graph's input and master meters read through it, and the
// adapter a provider session receives from the catalog, reading the level of the tone
// the provider itself plays.

#include "support/described_provider_instance.h"

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/audio/AudioMeter.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/SourceProviderAudioMeterSource.h"
#include "tests/audio/support/AudioTestBlocks.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace OrvexSessionTest;
using namespace std::chrono_literals;
namespace A = Orvex::Native::Audio;
namespace P = Orvex::Native::Runtime::Providers;
using Runtime::SourceProviderAudioMeterSource;

// Polls on the calling thread until the condition holds or ten seconds have passed. The condition
// runs many times and may have effects: the tests below feed one block of sound per call, and can
// change captured variables without a lock.
bool WaitFor(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end)
    {
        if (done())
        {
            return true;
        }
        std::this_thread::sleep_for(2ms);
    }
    // One last look after the deadline, for a condition that came true while the thread slept past
    // it.
    return done();
}

// Builds a measured channel from the four values the folding reads. The remaining levels are set
// to misleading ones.
A::AudioMeterChannelSnapshot Channel(float peakDb, float rmsDb, float peakPercent, bool muted = false)
{
    A::AudioMeterChannelSnapshot channel;
    channel.peakDb = peakDb;
    channel.rmsDb = rmsDb;
    channel.peakPercent = peakPercent;
    channel.muted = muted;
    // Fields the folding must not read.
    channel.peakHoldDb = 6.0f;
    // The highest peak a row expects is 3 dB, so a folding that picked up one of these fields
    // would show itself with 6 dB.
    channel.inputPeakDb = 6.0f;
    channel.rmsPercent = 100.0f;
    channel.peakHoldPercent = 100.0f;
    return channel;
}

// A channel as the mix names it before its first quantum: every number 0, zones not
// computed.
A::AudioMeterChannelSnapshot NotComputed()
{
    // Taken literally, 0 dB is full scale, the opposite of silence. The folding has to tell this
    // record from a measured one, or a new meter would flash at the top.
    return A::AudioMeterChannelSnapshot{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, false, false};
}

// Runs each row through PopulateMeterSnapshot, which reduces any number of channels to one peak,
// one level, one percent and one muted flag.
TEST(SourceProviderAudioMeter, FoldsEachKindToItsLoudestChannel)
{
    // Comparisons with NaN are false, so a careless maximum depends on the order of the channels.
    // The NaN channel therefore stands first in its row, where it could stick as the starting
    // value.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::vector<A::AudioMeterChannelSnapshot> channels;
        float peakDb;
        // Expected from the channels' rmsDb, which the provider's record calls level.
        float levelDb;
        float peakPercent;
        bool muted;
    };
    // Each value is folded by itself. In the second row the peak of -6 and the 90 percent come
    // from the first channel, the level of -9 from the other. Decibels stop at a floor of -120 but
    // have no ceiling at 0, so 3 dB stays 3 dB, while percents are held between 0 and 100: 130
    // becomes 100 and -5 becomes 0.
    const Case cases[] = {
        {"no channels read as silence", {}, -120.0f, -120.0f, 0.0f, false},
        {"peak and level each from their loudest channel",
         {Channel(-6.0f, -20.0f, 90.0f), Channel(-12.0f, -9.0f, 80.0f)},
         -6.0f,
         -9.0f,
         90.0f,
         false},
        {"one muted channel mutes the meter",
         {Channel(-30.0f, -40.0f, 50.0f), Channel(-30.0f, -40.0f, 50.0f, true)},
         -30.0f,
         -40.0f,
         50.0f,
         true},
        {"levels below the floor stay at the floor", {Channel(-200.0f, -150.0f, 0.0f)}, -120.0f, -120.0f, 0.0f, false},
        {"a percent above the scale is clamped", {Channel(3.0f, 0.0f, 130.0f)}, 3.0f, 0.0f, 100.0f, false},
        {"a percent below the scale is clamped", {Channel(-70.0f, -80.0f, -5.0f)}, -70.0f, -80.0f, 0.0f, false},
        {"a channel reading NaN is passed over",
         {Channel(nan, nan, nan), Channel(-10.0f, -14.0f, 83.0f)},
         -10.0f,
         -14.0f,
         83.0f,
         false},
        {"a meter the mix has not computed yet reads as silence",
         {NotComputed(), NotComputed()},
         -120.0f,
         -120.0f,
         0.0f,
         false},
        {"an uncomputed channel beside a measured one",
         {NotComputed(), Channel(-18.0f, -24.0f, 70.0f)},
         -18.0f,
         -24.0f,
         70.0f,
         false},
    };
    for (const Case& c : cases)
    {
        A::AudioMeterSnapshot meter;
        meter.identity = L"mic";
        // Position 4800 and tick count 10 are checked below, which shows that the meter's clock is
        // carried over into the provider's record.
        meter.clock = Orvex::Tests::Audio::Clock(4800, 48000, 10);
        meter.channels = c.channels;
        meter.muted = true; // the folding reads the channels' flags, not this one

        // A record left from an earlier read is reset first.
        P::SourceProviderAudioMeterSnapshot out;
        out.meterId = L"stale";
        // Louder than any row expects, so a folding that took its maximum against the old value
        // would keep 12 dB and fail.
        out.peakDb = 12.0f;
        out.levelDb = 12.0f;
        out.peakPercent = 100.0f;
        out.muted = true;
        SourceProviderAudioMeterSource::PopulateMeterSnapshot(meter, out);

        EXPECT_EQ(out.meterId, L"mic") << c.name;
        EXPECT_EQ(out.clock.position.value, 4800) << c.name;
        EXPECT_EQ(out.clock.tickCount, 10u) << c.name;
        EXPECT_EQ(out.clock.running, 1u) << c.name;
        EXPECT_FLOAT_EQ(out.peakDb, c.peakDb) << c.name;
        EXPECT_FLOAT_EQ(out.levelDb, c.levelDb) << c.name;
        EXPECT_FLOAT_EQ(out.peakPercent, c.peakPercent) << c.name;
        EXPECT_EQ(out.muted, c.muted) << c.name;
    }
}

// Interleaved stereo sine samples of the given amplitude, 1 kHz at 48 kHz.
std::vector<float> Tone(std::size_t frames, float amplitude, std::size_t& phase)
{
    std::vector<float> samples;
    samples.reserve(frames * 2);
    // The phase lives with the caller and runs on from block to block, so the sine continues
    // without a jump, which would add a click to the measured signal. One cycle takes 48 frames,
    // so a block of 480 holds ten whole cycles and reaches the full amplitude.
    for (std::size_t f = 0; f < frames; ++f, ++phase)
    {
        const float value =
            amplitude *
            static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(phase) / 48000.0));
        // Pushed twice, once for each channel, so the result holds two samples per frame.
        samples.push_back(value);
        samples.push_back(value);
    }
    return samples;
}

TEST(SourceProviderAudioMeter, ReadsARunningGraphsInputAndMasterMeters)
{
    A::AudioGraphSession graph;
    // The adapter works on the graph it is given by pointer. Declared after the graph, it is
    // destroyed before it.
    const SourceProviderAudioMeterSource meters(&graph);
    P::SourceProviderAudioMeterSnapshot out;
    EXPECT_FALSE(meters.TryGetInputMeter(L"tone", out)) << "a stopped graph has no inputs";

    graph.Start(Orvex::Tests::Audio::GraphConfig());
    graph.RegisterInput(Orvex::Tests::Audio::Input(L"tone", Orvex::Tests::Audio::GraphConfig(), 8));

    // A tone at half scale (-6 dBFS) fed at the pace the mix takes it.
    std::size_t phase = 0;
    std::uint64_t sequence = 0;
    P::SourceProviderAudioMeterSnapshot input;
    P::SourceProviderAudioMeterSnapshot master;
    // Each turn submits one block and then reads both meters. It ends once the input and the
    // master have passed -7 dB in the same turn, so the checks below work on the values of that
    // turn.
    const bool heard = WaitFor(
        [&]
        {
            const std::vector<float> samples = Tone(480, 0.5f, phase);
            // Blocks are numbered from 1 and start where the one before ended: the third has
            // position 960 and sequence 3.
            OrvexRuntimeAudioBlockView block = Orvex::Tests::Audio::FloatBlock(
                samples, 2, 48000, static_cast<std::int64_t>(sequence * 480), sequence + 1);
            // 960 frames are 20 ms at 48 kHz, the length of two blocks.
            block.targetLatencyFrames = 960;
            // Counted before the submit, so a block the graph throws on leaves a gap in the
            // numbering and its number is not used again.
            ++sequence;
            try
            {
                // A refused block is dropped and the next turn brings another. Only the meters
                // decide whether the test passes.
                graph.SubmitInputBlock(L"tone", block, nullptr);
            }
            catch (const A::AudioException&)
            {
            }
            // A block holds 10 ms of sound, but a turn sleeps about 5 ms here and 2 ms in WaitFor,
            // so the feed can run ahead of the mix and now and then be refused.
            std::this_thread::sleep_for(5ms);
            // Half scale is 20 * log10(0.5), about -6.02 dB. The bound of -7 here and the one of
            // -5 below enclose it.
            return meters.TryGetInputMeter(L"tone", input) && input.peakDb > -7.0f &&
                   meters.TryGetMasterMeter(master) && master.peakDb > -7.0f;
        });
    ASSERT_TRUE(heard) << "input " << input.peakDb << " dB, master " << master.peakDb << " dB";

    EXPECT_EQ(input.meterId, L"tone");
    EXPECT_LT(input.peakDb, -5.0f);
    // The RMS of a sine lies about 3 dB under its peak, here near -9 dB. The wide bound leaves
    // room for a smoothed level that is still rising.
    EXPECT_GT(input.levelDb, -20.0f) << "a steady tone's smoothed level";
    EXPECT_LE(input.levelDb, input.peakDb);
    // The percent scale runs evenly from -60 dB at 0 to 0 dB at 100, so a peak of -6.02 dB gives
    // about 89.97 percent.
    EXPECT_NEAR(input.peakPercent, (input.peakDb + 60.0f) * 100.0f / 60.0f, 0.01f);
    EXPECT_FALSE(input.muted);
    EXPECT_EQ(master.meterId, L"Master");
    EXPECT_LT(master.peakDb, -5.0f);
    EXPECT_GT(master.clock.tickCount, 0u) << "the master meter carries the mix clock";

    // The input goes on being fed while it is muted, and only the flag is waited for, not a fall
    // of the level.
    graph.SetInputMuted(L"tone", true);
    EXPECT_TRUE(WaitFor(
        [&]
        {
            // Phase and sequence carry on from the first wait, so the input sees the same stream
            // continue and no restart at position 0.
            const std::vector<float> samples = Tone(480, 0.5f, phase);
            OrvexRuntimeAudioBlockView block = Orvex::Tests::Audio::FloatBlock(
                samples, 2, 48000, static_cast<std::int64_t>(sequence * 480), sequence + 1);
            block.targetLatencyFrames = 960;
            ++sequence;
            try
            {
                graph.SubmitInputBlock(L"tone", block, nullptr);
            }
            catch (const A::AudioException&)
            {
            }
            std::this_thread::sleep_for(5ms);
            return meters.TryGetInputMeter(L"tone", input) && input.muted;
        }))
        << "a muted input reads as muted";

    // An id nobody registered and an empty id both simply find nothing. Neither one throws.
    EXPECT_FALSE(meters.TryGetInputMeter(L"nobody", out));
    EXPECT_FALSE(meters.TryGetInputMeter(L"", out));
    graph.Stop();
    // The input was never removed by hand: stopping the graph is enough to make its meter
    // unreadable.
    EXPECT_FALSE(meters.TryGetInputMeter(L"tone", out));
}

// An adapter without a graph answers false to both reads and leaves the caller's record as it was,
// which the kept id shows.
TEST(SourceProviderAudioMeter, WithoutAGraphEveryReadIsEmpty)
{
    const SourceProviderAudioMeterSource meters(nullptr);
    P::SourceProviderAudioMeterSnapshot out;
    out.meterId = L"kept";
    EXPECT_FALSE(meters.TryGetInputMeter(L"tone", out));
    EXPECT_FALSE(meters.TryGetMasterMeter(out));
    EXPECT_EQ(out.meterId, L"kept");
}

// What the catalog handed the provider it created.
struct Handed
{
    // CreateProvider writes the fields under this lock, and the tests take it to check the number
    // of creations and pick up the pointers.
    std::mutex mutex;
    // Both pointers are borrowed from the provider session, so the tests use them only until they
    // close the preview they came from.
    Runtime::Av::IRuntimeAudioSink* audioSink = nullptr;
    const P::ISourceProviderAudioMeterSource* meters = nullptr;
    int creates = 0;
};

// A provider that plays nothing by itself. It records what the catalog hands it at creation, and
// the test then plays through that sink and reads those meters in its place. Key, kind and
// capabilities are parameters, so one class can serve as an audio-only or as an audio and video
// provider.
class MeterReadingFactory final : public P::ISourceProviderFactory
{
public:
    explicit MeterReadingFactory(std::shared_ptr<Handed> handed, std::wstring key = L"MeterReader",
                                 std::uint32_t kind = kAudioKind,
                                 std::uint32_t capabilities = P::kSourceProviderProducesAudio)
        : handed_(std::move(handed)), key_(std::move(key)), kind_(kind), capabilities_(capabilities)
    {
    }
    P::SourceProviderCatalogEntry DescribeProvider() const override
    {
        P::SourceProviderCatalogEntry entry;
        entry.providerKey = key_;
        entry.sourceTypeValue = kind_;
        entry.capabilities = capabilities_;
        entry.audioDeliveryFlags = 2; // stereo
        // Follows the capability bit, so an audio-only provider does not announce a video
        // delivery.
        entry.videoDeliveryFlags = (capabilities_ & P::kSourceProviderProducesVideo) != 0 ? 1 : 0;
        return entry;
    }
    P::SourceProviderResult ValidateSettings(const P::SourceProviderCreateContext&) const override { return {}; }
    std::unique_ptr<P::ISourceProviderInstance> CreateProvider(const P::SourceProviderCreateContext& context) override
    {
        std::lock_guard lock(handed_->mutex);
        handed_->audioSink = context.audioSink;
        handed_->meters = context.audioMeterSource;
        // Counted so that a test can tell that opening the preview made exactly one provider. A
        // second creation would have replaced the pointers recorded above.
        ++handed_->creates;
        return std::make_unique<Instance>(context.source);
    }

    // The tests give the same value when they open a preview by kind, so the request agrees with
    // the registered entry.
    static constexpr std::uint32_t kAudioKind = 40;

private:
    // Accepts every call and does nothing, since only what was handed over at creation matters
    // here.
    class Instance final : public ProviderTestDoubles::DescribedInstance
    {
    public:
        using DescribedInstance::DescribedInstance;
        P::SourceProviderResult Activate() override { return {}; }
        P::SourceProviderResult Deactivate() override { return {}; }
        P::SourceProviderResult UpdateSettings(const P::SourceProviderSettings&,
                                               const P::SourceProviderRuntimeRenderContext&) override
        {
            return {};
        }
        P::SourceProviderResult Destroy() override { return {}; }
    };

    // Shared with the test, so the record stays valid whichever of the factory and the test lets
    // go of it first.
    std::shared_ptr<Handed> handed_;
    std::wstring key_;
    std::uint32_t kind_;
    std::uint32_t capabilities_;
};

TEST(SourceProviderAudioMeter, AProviderSessionReceivesTheMetersAndReadsItsOwnLevel)
{
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    // Set before the session is built, so data paths taken from this variable end up in the
    // temporary folder.
    environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
    auto session = std::make_unique<Runtime::ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder)});
    ASSERT_NE(session->AudioGraph(), nullptr);
    ASSERT_NE(session->SourceProviders(), nullptr);
    auto handed = std::make_shared<Handed>();
    // The provider has to be registered before the preview is opened, because the preview asks for
    // it by its key.
    ASSERT_TRUE(
        session->SourceProviders()->RegisterProvider(std::make_shared<MeterReadingFactory>(handed)).Succeeded());

    ASSERT_TRUE(
        session->OpenAudioSourcePreviewSource(L"reader", L"MeterReader", MeterReadingFactory::kAudioKind, L"", {})
            .Succeeded());
    {
        std::lock_guard lock(handed->mutex);
        ASSERT_EQ(handed->creates, 1);
        ASSERT_NE(handed->meters, nullptr) << "the provider session gets the meter adapter";
        ASSERT_NE(handed->audioSink, nullptr);
    }

    P::SourceProviderAudioMeterSnapshot before;
    // The input exists as soon as the preview is open. Before the first block its meter can be
    // read and stands at the floor.
    ASSERT_TRUE(handed->meters->TryGetInputMeter(L"reader", before));
    EXPECT_FLOAT_EQ(before.peakDb, -120.0f) << "nothing has played yet";

    // The provider plays a tone at a quarter of full scale (-12 dBFS) into its own input
    // and reads that input's meter back; the preview plays only on the monitor, so the
    // master stays silent.
    std::size_t phase = 0;
    std::uint64_t sequence = 0;
    P::SourceProviderAudioMeterSnapshot level;
    const bool heard = WaitFor(
        [&]
        {
            const std::vector<float> samples = Tone(480, 0.25f, phase);
            const OrvexRuntimeAudioBlockView block = Orvex::Tests::Audio::FloatBlock(
                samples, 2, 48000, static_cast<std::int64_t>(sequence * 480), sequence + 1);
            ++sequence;
            handed->audioSink->SubmitAudioBlock(block, nullptr);
            // A quarter of full scale is 20 * log10(0.25), about -12.04 dB, which lies between the
            // bound of -13 here and -11 below.
            return handed->meters->TryGetInputMeter(L"reader", level) && level.peakDb > -13.0f;
        });
    ASSERT_TRUE(heard) << level.peakDb << " dB";
    EXPECT_EQ(level.meterId, L"reader");
    EXPECT_LT(level.peakDb, -11.0f);
    P::SourceProviderAudioMeterSnapshot master;
    ASSERT_TRUE(handed->meters->TryGetMasterMeter(master));
    EXPECT_EQ(master.meterId, L"Master");
    EXPECT_LT(master.peakDb, -60.0f);

    ASSERT_TRUE(session->CloseAudioSourcePreviewSource(L"reader").Succeeded());
    // Comes after the preview is closed, and nothing handed over by that session is touched any
    // more.
    session->BeginDestroy();
}

// Plays a -12 dBFS tone into `sink` until `reads` sees it.
bool PlayUntilHeard(Runtime::Av::IRuntimeAudioSink& sink, const std::function<bool()>& reads)
{
    // Position and phase start anew with each call, so a second call on the same sink would repeat
    // sequence numbers it has already had.
    std::size_t phase = 0;
    std::uint64_t sequence = 0;
    return WaitFor(
        [&]
        {
            const std::vector<float> samples = Tone(480, 0.25f, phase);
            const OrvexRuntimeAudioBlockView block = Orvex::Tests::Audio::FloatBlock(
                samples, 2, 48000, static_cast<std::int64_t>(sequence * 480), sequence + 1);
            ++sequence;
            sink.SubmitAudioBlock(block, nullptr);
            // Runs after the submit on the same thread, so the condition may write to the caller's
            // records without a lock.
            return reads();
        });
}

// Builds a fresh session for each preview test and lets the test register providers that record
// what they are handed.
class SourceProviderAudioMeterPreviews : public testing::Test
{
protected:
    void SetUp() override
    {
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        session_ = std::make_unique<Runtime::ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)});
        // A fatal failure in SetUp skips the test body, so the tests can use both without checking
        // them again.
        ASSERT_NE(session_->AudioGraph(), nullptr);
        ASSERT_NE(session_->SourceProviders(), nullptr);
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp failed, and the session may then never have been made.
        if (session_)
        {
            session_->BeginDestroy();
        }
    }

    std::shared_ptr<Handed> Register(const std::wstring& key, std::uint32_t capabilities)
    {
        auto handed = std::make_shared<Handed>();
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
        // function that returns one.
        EXPECT_TRUE(session_->SourceProviders()
                        ->RegisterProvider(std::make_shared<MeterReadingFactory>(
                            handed, key, MeterReadingFactory::kAudioKind, capabilities))
                        .Succeeded());
        return handed;
    }

    // Declared before the session, so the folder and the environment are still in place while the
    // session is destroyed.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    std::unique_ptr<Runtime::ApplicationSession> session_;
};

// A source preview is measured by its own preview meter, never by the mix: its provider
// reads the mix's inputs and master through the adapter it receives, but finds no input
// under its own id however much it plays.
TEST_F(SourceProviderAudioMeterPreviews, ASourcePreviewsProviderReadsTheMixButIsNoInputOfIt)
{
    // Two providers for two kinds of preview: the first is opened as an audio source and becomes
    // an input of the mix, the second as a source preview and must not.
    const std::shared_ptr<Handed> tone = Register(L"MeterReader", P::kSourceProviderProducesAudio);
    const std::shared_ptr<Handed> look =
        Register(L"MeterLook", P::kSourceProviderProducesAudio | P::kSourceProviderProducesVideo);
    ASSERT_TRUE(
        session_->OpenAudioSourcePreviewSource(L"tone", L"MeterReader", MeterReadingFactory::kAudioKind, L"", {})
            .Succeeded());
    ASSERT_TRUE(
        session_->OpenSourceProviderPreviewSource(L"look", L"MeterLook", MeterReadingFactory::kAudioKind, L"Look", {})
            .Succeeded());
    const P::ISourceProviderAudioMeterSource* meters = nullptr;
    Runtime::Av::IRuntimeAudioSink* ownSink = nullptr;
    {
        // The pointers are copied out under the lock and used without it afterwards, while the
        // preview stays open.
        std::lock_guard lock(look->mutex);
        ASSERT_EQ(look->creates, 1);
        meters = look->meters;
        ownSink = look->audioSink;
    }
    ASSERT_NE(meters, nullptr) << "the source preview's provider gets the meter adapter";
    ASSERT_NE(ownSink, nullptr);
    ASSERT_NE(meters, tone->meters) << "each provider session has an adapter of its own";

    P::SourceProviderAudioMeterSnapshot level;
    // The sound goes in through the first provider's sink and is read through the second one's
    // adapter, so an adapter is not limited to the session it was handed to.
    ASSERT_TRUE(PlayUntilHeard(*tone->audioSink,
                               [&] { return meters->TryGetInputMeter(L"tone", level) && level.peakDb > -13.0f; }))
        << level.peakDb << " dB";
    EXPECT_EQ(level.meterId, L"tone");
    EXPECT_LT(level.peakDb, -11.0f);

    // Half a second of the preview's own tone, read after every block.
    P::SourceProviderAudioMeterSnapshot own;
    // Stays in place only if none of the failed reads below writes to the record.
    own.meterId = L"kept";
    std::size_t phase = 0;
    // 50 blocks of 480 frames are 24000 frames. The sleep of 10 ms matches the length of a block,
    // so they arrive at about the pace of real sound.
    for (std::uint64_t sequence = 0; sequence < 50; ++sequence)
    {
        const std::vector<float> samples = Tone(480, 0.25f, phase);
        ownSink->SubmitAudioBlock(
            Orvex::Tests::Audio::FloatBlock(samples, 2, 48000, static_cast<std::int64_t>(sequence * 480), sequence + 1),
            nullptr);
        // Checked on every turn and not just at the end, so an input that shows up for a moment
        // only is also caught.
        ASSERT_FALSE(meters->TryGetInputMeter(L"look", own)) << "the preview became an input of the mix";
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(own.meterId, L"kept");
    P::SourceProviderAudioMeterSnapshot master;
    ASSERT_TRUE(meters->TryGetMasterMeter(master));
    EXPECT_LT(master.peakDb, -60.0f) << "neither preview reaches the master";

    ASSERT_TRUE(session_->CloseSourceProviderPreviewSource(L"look").Succeeded());
    ASSERT_TRUE(session_->CloseAudioSourcePreviewSource(L"tone").Succeeded());
}

// A media preview's sound is an input of the mix under the preview id, heard on the
// preview monitor only: the playing provider reads its own level there.
TEST_F(SourceProviderAudioMeterPreviews, AMediaPreviewsProviderReadsItsOwnInputsLevel)
{
    // The media previews play through the "Video" provider; this one stands in for it.
    (void)session_->SourceProviders()->UnregisterProvider(L"Video");
    // OpenMediaPreviewSource is given neither a key nor a kind, so the provider has to be
    // registered under this key before the call.
    const std::shared_ptr<Handed> player =
        Register(L"Video", P::kSourceProviderProducesAudio | P::kSourceProviderProducesVideo);
    const std::filesystem::path clip = folder_.Path() / "clip.mp4";
    // The stream is a temporary, closed at the end of the statement, so the file is complete on
    // disk before the preview is opened.
    std::ofstream(clip) << "not decoded by the stand-in";
    ASSERT_TRUE(session_->OpenMediaPreviewSource(L"clip-preview", clip.wstring(), false, false).Succeeded());
    const P::ISourceProviderAudioMeterSource* meters = nullptr;
    Runtime::Av::IRuntimeAudioSink* sink = nullptr;
    {
        std::lock_guard lock(player->mutex);
        // Also shows that the preview really went to the provider registered above, without which
        // the pointers would still be null.
        ASSERT_EQ(player->creates, 1);
        meters = player->meters;
        sink = player->audioSink;
    }
    ASSERT_NE(meters, nullptr) << "the media preview's provider gets the meter adapter";
    ASSERT_NE(sink, nullptr);

    P::SourceProviderAudioMeterSnapshot level;
    // The meter is asked for by the preview's id, not by the provider's key "Video".
    ASSERT_TRUE(PlayUntilHeard(*sink, [&]
                               { return meters->TryGetInputMeter(L"clip-preview", level) && level.peakDb > -13.0f; }))
        << level.peakDb << " dB";
    EXPECT_EQ(level.meterId, L"clip-preview");
    EXPECT_LT(level.peakDb, -11.0f);
    P::SourceProviderAudioMeterSnapshot master;
    ASSERT_TRUE(meters->TryGetMasterMeter(master));
    EXPECT_LT(master.peakDb, -60.0f) << "a media preview is heard on the monitor only";

    ASSERT_TRUE(session_->CloseMediaPreviewSource(L"clip-preview").Succeeded());
}

} // namespace
