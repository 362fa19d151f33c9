/*
 * Tests person segmentation without drawing anything: finding the assets, the checks an
 * interpreter makes on its runtime and model, and the queue that hands tensors to a background
 * worker. A frame passes ReadyForInput, then Submit, and its mask comes back once through
 * TakeResult, while busy, failed and closed are read from the state that Shared returns. The asset
 * directory is process-wide, so a test has to set it before it submits a job. The catalogue test
 * runs in child processes because it needs a catalogue built under a chosen directory.
 */
#include "shader-filters/SelfieSegmentation.h"
#include "tests/shader_filters/support/TfLiteModelBuilder.h"
#include "tests/shader_filters/support/TfLiteRuntime.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

using namespace Orvex::ShaderFilters;
using namespace Orvex::ShaderFilters::SelfieSegmentation;
using namespace Orvex::Tests::ShaderFilters;
using Orvex::Tests::TemporaryFolder;

namespace
{

// Binary mode keeps the bytes as given, and the stream closes on return, so the file is complete
// before its path is used. An empty vector still creates a file, of length 0.
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A segmentation asset folder with the runtime and, unless told otherwise, the model.
struct AssetFolder
{
    // copy_file throws when its source is missing, so a broken test setup stops the test instead
    // of looking like an asset left out on purpose.
    explicit AssetFolder(bool runtime = true, bool model = true)
    {
        if (runtime)
        {
            std::filesystem::copy_file(ORVEX_TEST_TFLITE_RUNTIME, folder.Path() / kRuntimeFileName);
        }
        if (model)
        {
            std::filesystem::copy_file(ORVEX_TEST_SELFIE_MODEL, folder.Path() / kModelFileName);
        }
    }
    // The path is formed whether or not the file was copied, so it can also name the file that is
    // absent.
    std::string Runtime() const { return (folder.Path() / kRuntimeFileName).string(); }
    std::string Model() const { return (folder.Path() / kModelFileName).string(); }
    TemporaryFolder folder;
};

// The message of the std::exception the construction throws, or "" when none; the
// category is kept apart.
std::pair<std::string, bool> ConstructionError(const std::string& runtime, const std::string& model)
{
    try
    {
        SelfieInterpreter interpreter(runtime, model);
        return {"", false};
    }
    catch (const std::invalid_argument& error)
    {
        // This handler has to come before the one for std::exception, which would also catch
        // std::invalid_argument and lose the flag.
        return {error.what(), true};
    }
    catch (const std::exception& error)
    {
        return {error.what(), false};
    }
}

// The rectangle is half open and must not be empty, since its area is the divisor. The mask is
// stored row by row, 256 values each: x 96, y 40 is element 40 * 256 + 96 = 10336.
double Mean(const Mask& mask, int x0, int y0, int x1, int y1)
{
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            sum += mask[static_cast<std::size_t>(y * 256 + x)];
    return sum / ((x1 - x0) * (y1 - y0));
}

OrvexFilterProviderVisualFrame FrameWithSequence(std::uint64_t sequence)
{
    OrvexFilterProviderVisualFrame frame{};
    frame.sourceSequence = sequence;
    return frame;
}

ShaderFilterState StateWithQuality(float quality)
{
    ShaderFilterState state;
    state.uniforms.effectParameters[0][0] = quality;
    return state;
}

// Waits (generously) until the queue has a result or has failed.
std::unique_ptr<Mask> WaitForResult(InferenceQueue& queue)
{
    // Null means either a failure or a timeout; a caller that cares which has to look at the
    // failed flag afterwards.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (auto result = queue.TakeResult())
        {
            return result;
        }
        // A failed queue delivers nothing more, so waiting out the 60 seconds would only slow the
        // test. The result is asked for first, so a mask that is already out is still returned.
        if (queue.Shared()->failed)
        {
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return nullptr;
}

// Submits, retrying while another queue's job still holds the worker's slot.
bool SubmitWithin(InferenceQueue& queue, InputTensor& tensor)
{
    // The limit covers refusals of every kind, so a queue that can never accept costs a minute and
    // then gives false instead of hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (queue.Submit(tensor))
        {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace

TEST(SelfieSegmentation, TheAssetsAreAvailableOnlyWithBothFiles)
{
    const AssetFolder both;
    SetAssetDirectory(both.folder.Path().string());
    EXPECT_TRUE(AssetsAvailable());
    EXPECT_EQ(AssetPaths().first, both.Runtime());
    EXPECT_EQ(AssetPaths().second, both.Model());
    // The files are left out one at a time, so a check that looked at only one of them would pass
    // one case and fail the other.
    const AssetFolder noModel(true, false);
    SetAssetDirectory(noModel.folder.Path().string());
    EXPECT_FALSE(AssetsAvailable());
    const AssetFolder noRuntime(false, true);
    SetAssetDirectory(noRuntime.folder.Path().string());
    EXPECT_FALSE(AssetsAvailable());
    SetAssetDirectory("");
    EXPECT_FALSE(AssetsAvailable());
    EXPECT_EQ(AssetPaths().first, "");
}

TEST(SelfieSegmentation, TheInterpreterRefusesModelsOutsideTheTensorContract)
{
    const AssetFolder assets;
    TemporaryFolder models;
    const auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes)
    {
        WriteBytes(models.Path() / name, bytes);
        return (models.Path() / name).string();
    };
    const std::vector<std::int32_t> picture{1, 256, 256, 3};
    const std::vector<std::int32_t> mask{1, 256, 256, 1};
    // The flag defaults to false because only the relative runtime path is expected to raise
    // std::invalid_argument.
    struct Case
    {
        std::string runtime;
        std::string model;
        std::string message;
        bool invalidArgument = false;
    };
    // The cases get further into construction one after another: the path, loading the runtime,
    // finding a model, reading it, then its tensors. The 64 garbage bytes are not empty, so they
    // get past the availability message and fail later. The small model has one input and one
    // output like the real one, but 4 x 4 pictures, so it reaches the message about dimensions.
    const std::vector<Case> cases = {
        {"libtensorflowlite_c.so", assets.Model(), "The inference runtime path must be absolute.", true},
        {(models.Path() / "missing.so").string(), assets.Model(), "The offline inference runtime could not load."},
        {assets.Runtime(), write("empty.tflite", {}), "The person segmentation model is unavailable."},
        {assets.Runtime(), (models.Path() / "absent.tflite").string(), "The person segmentation model is unavailable."},
        {assets.Runtime(), write("garbage.tflite", std::vector<std::uint8_t>(64, 0xEE)),
         "Offline person segmentation could not initialize."},
        {assets.Runtime(),
         write("two_inputs.tflite",
               TestModel({{picture}, {picture}, {picture}, {mask}}, {{0, {0, 1}, {2}}, {14, {2}, {3}}}, {0, 1}, {3})),
         "The person segmentation model could not initialize."},
        {assets.Runtime(), write("half_input.tflite", TestModel({{picture, 1}, {picture}}, {{14, {0}, {1}}}, {0}, {1})),
         "The person segmentation model could not initialize."},
        {assets.Runtime(),
         write("small_input.tflite", TestModel({{{1, 4, 4, 3}}, {{1, 4, 4, 3}}}, {{14, {0}, {1}}}, {0}, {1})),
         "The person segmentation model dimensions are incompatible."},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.model);
        const auto [message, invalid] = ConstructionError(entry.runtime, entry.model);
        EXPECT_EQ(message, entry.message);
        EXPECT_EQ(invalid, entry.invalidArgument);
    }
    // A model of more than 4 MiB is refused before it is read.
    std::vector<std::uint8_t> large = ReadBytes(assets.Model());
    // 4 MiB is 4 * 1024 * 1024 = 4194304 bytes, so this is one byte too many. The file still
    // begins with the real model, which loads below at its own size, so the length is what
    // differs.
    large.resize(4194305, 0);
    EXPECT_EQ(ConstructionError(assets.Runtime(), write("large.tflite", large)).first,
              "The person segmentation model is unavailable.");
    // The control case: the untouched pair constructs without an error.
    EXPECT_EQ(ConstructionError(assets.Runtime(), assets.Model()).first, "");
}

TEST(SelfieSegmentation, FramesArePacedByQualityAndNeverSentTwice)
{
    // Times are passed in, so nothing here sleeps. A call that returns true counts as a sent frame
    // and restarts the interval even though no tensor is submitted; a refused call leaves the
    // interval as it was.
    InferenceQueue queue;
    const auto start = std::chrono::steady_clock::now();
    const auto at = [&](int milliseconds) { return start + std::chrono::milliseconds(milliseconds); };
    const ShaderFilterState performance = StateWithQuality(1);
    EXPECT_TRUE(queue.ReadyForInput(FrameWithSequence(7), performance, at(0)));
    // The same source picture is not sent again, however late.
    EXPECT_FALSE(queue.ReadyForInput(FrameWithSequence(7), performance, at(5000)));
    // Performance waits 125 ms between frames.
    EXPECT_FALSE(queue.ReadyForInput(FrameWithSequence(8), performance, at(124)));
    EXPECT_TRUE(queue.ReadyForInput(FrameWithSequence(8), performance, at(125)));
    // High waits 33 ms; a sequence of 0 never blocks a frame.
    const ShaderFilterState high = StateWithQuality(3);
    EXPECT_TRUE(queue.ReadyForInput(FrameWithSequence(0), high, at(158)));
    EXPECT_FALSE(queue.ReadyForInput(FrameWithSequence(0), high, at(190)));
    EXPECT_TRUE(queue.ReadyForInput(FrameWithSequence(0), high, at(191)));
    // A slow inference stretches the interval to three times its duration.
    queue.Shared()->lastInferenceMilliseconds = 100;
    // The last accepted frame was at 191 and three times 100 is 300, so the next one is due at
    // 491.
    EXPECT_FALSE(queue.ReadyForInput(FrameWithSequence(9), high, at(490)));
    EXPECT_TRUE(queue.ReadyForInput(FrameWithSequence(9), high, at(491)));
    // A busy or failed queue takes no frame.
    queue.Shared()->busy = true;
    // Sequence 10 is new and the interval has long passed, which leaves the busy flag as the only
    // ground for refusal.
    EXPECT_FALSE(queue.ReadyForInput(FrameWithSequence(10), high, at(5000)));
    queue.Shared()->busy = false;
    queue.Shared()->failed = true;
    EXPECT_FALSE(queue.ReadyForInput(FrameWithSequence(10), high, at(6000)));
}

TEST(SelfieSegmentation, TheWorkerReturnsTheMaskOfASubmittedFrame)
{
    const AssetFolder assets;
    SetAssetDirectory(assets.folder.Path().string());
    InferenceQueue queue;
    const std::vector<float> portrait = PortraitTensor();
    // The copy below trusts this size; a longer portrait would write past the end of the tensor.
    ASSERT_EQ(portrait.size(), kInputFloats);
    // At 256 x 256 x 3 floats the tensor takes 768 KiB, so it is kept off the stack.
    auto tensor = std::make_unique<InputTensor>();
    std::copy(portrait.begin(), portrait.end(), tensor->begin());
    ASSERT_TRUE(SubmitWithin(queue, *tensor));
    const std::unique_ptr<Mask> mask = WaitForResult(queue);
    ASSERT_TRUE(mask);
    EXPECT_GT(Mean(*mask, 96, 40, 128, 72), 0.9);
    EXPECT_LT(Mean(*mask, 0, 0, 8, 8), 0.1);
    EXPECT_FALSE(queue.TakeResult()) << "a result is taken once";
    // The job is done once its result is out; the queue takes frames again.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (queue.Shared()->busy && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(queue.Shared()->busy);
    SetAssetDirectory("");
}

TEST(SelfieSegmentation, AMissingModelFailsTheQueueForGood)
{
    const AssetFolder runtimeOnly(true, false);
    SetAssetDirectory(runtimeOnly.folder.Path().string());
    InferenceQueue queue;
    auto tensor = std::make_unique<InputTensor>();
    tensor->fill(0.5F);
    // The job is accepted although the model is missing; the failure shows up later, in the shared
    // state.
    ASSERT_TRUE(SubmitWithin(queue, *tensor));
    EXPECT_FALSE(WaitForResult(queue));
    EXPECT_TRUE(queue.Shared()->failed);
    // Sequence 3 was not offered before and no earlier frame started an interval, so pacing cannot
    // explain this refusal.
    EXPECT_FALSE(queue.ReadyForInput(FrameWithSequence(3), StateWithQuality(3)));
    SetAssetDirectory("");
}

TEST(SelfieSegmentation, DestroyingAQueueWhileItsJobRunsDropsTheResult)
{
    const AssetFolder assets;
    SetAssetDirectory(assets.folder.Path().string());
    std::shared_ptr<InferenceQueue::State> shared;
    {
        InferenceQueue queue;
        auto tensor = std::make_unique<InputTensor>();
        tensor->fill(0.25F);
        ASSERT_TRUE(SubmitWithin(queue, *tensor));
        // This reference keeps the state alive after the queue is gone, so the test can watch the
        // worker finish with it.
        shared = queue.Shared();
        ASSERT_TRUE(shared->busy);
    }
    EXPECT_TRUE(shared->closed);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (shared->busy && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(shared->busy);
    // The worker shares this state, so the result is read under its mutex.
    std::lock_guard lock(shared->mutex);
    EXPECT_FALSE(shared->result);
    SetAssetDirectory("");
}

namespace
{

// In a fresh process: the implemented catalogue built with this asset folder; exits
// with 0 when it offers the removal effect with one filter more than without it, 1
// when it leaves it out, 2 when the definition itself went missing.
[[noreturn]] void BuildCatalogueWith(const std::string& folder)
{
    // The directory has to be set before the catalogue is asked for, because the catalogue depends
    // on the assets found at that time.
    SetAssetDirectory(folder);
    const auto& implemented = ImplementedCatalog();
    const bool offered =
        std::any_of(implemented.begin(), implemented.end(),
                    [](const ShaderFilterDefinition* d) { return d->id == u"orvex_ai_background_removal"; });
    if (FindShaderFilterDefinition(u"orvex_ai_background_removal") == nullptr)
    {
        // _Exit skips static destructors and exit handlers, so nothing at shutdown can replace the
        // exit code.
        std::_Exit(2);
    }
    std::_Exit(offered ? 0 : 1);
}

} // namespace

TEST(SelfieSegmentation, TheCatalogueOffersTheRemovalOnlyWithItsAssets)
{
    // In this style the child runs the test binary anew instead of only forking, so it inherits
    // neither a catalogue built by an earlier test nor a worker thread caught halfway through a
    // job.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const AssetFolder both;
    const AssetFolder noModel(true, false);
    EXPECT_EXIT(BuildCatalogueWith(both.folder.Path().string()), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(BuildCatalogueWith(noModel.folder.Path().string()), testing::ExitedWithCode(1), "");
    EXPECT_EXIT(BuildCatalogueWith(""), testing::ExitedWithCode(1), "");
}
