/*
 * Drives provider filter instances through the registry: creating, updating, processing, moving
 * and destroying audio and visual ones. A test copies a module into the provider folder, loads it,
 * and only then creates an instance, because creation looks among loaded filters. Results are
 * checked from two sides: the host side through samples, validity and exception texts, and the
 * module side through exported tp_ symbols that record what the module received. Those symbols can
 * be read only while the library is mapped, so the scope of each mapping object matters wherever a
 * test also checks that the library has gone.
 */
#include "tests/core/providers/provider_test_support.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace ProviderTestSupport;

// Turns the outcome of a call into a string that can be compared: the message of an Error, or an
// empty string when nothing was thrown. An exception of another standard type gets a prefix, so
// the right text under the wrong type still fails the comparison. The Error handler has to stay
// first, since the std::exception handler would otherwise catch it too.
template <typename Error, typename Call> std::string Failure(Call&& call)
{
    try
    {
        call();
    }
    catch (const Error& error)
    {
        return error.what();
    }
    catch (const std::exception& other)
    {
        return std::string("other error: ") + other.what();
    }
    return "";
}

FilterProviderParameterValue Number(const wchar_t* id, double value)
{
    FilterProviderParameterValue parameter;
    parameter.parameterId = id;
    parameter.kind = FilterProviderValueKind::Number;
    parameter.numberValue = value;
    return parameter;
}

FilterProviderParameterValue Boolean(const wchar_t* id, bool value)
{
    FilterProviderParameterValue parameter;
    parameter.parameterId = id;
    parameter.kind = FilterProviderValueKind::Boolean;
    parameter.booleanValue = value;
    return parameter;
}

// Takes the kind as a raw integer because several host kinds can carry text. The audio test passes
// 5 and expects the module to see the plain text kind of the interface.
FilterProviderParameterValue Text(const wchar_t* id, const wchar_t* value, std::int32_t kind)
{
    FilterProviderParameterValue parameter;
    parameter.parameterId = id;
    parameter.kind = static_cast<FilterProviderValueKind>(kind);
    parameter.textValue = value;
    return parameter;
}

class FilterProviderInstances : public ProviderFixture
{
protected:
    // The width and height arguments become filter parameters, not the input size, which stays
    // 1920 by 1080. The test module answers geometry queries from them, so the defaults give 64 by
    // 32, packed as height in the upper 32 bits and width in the lower.
    FilterProviderVisualInstanceConfig VisualConfig(double width = 64, double height = 32) const
    {
        FilterProviderVisualInstanceConfig config;
        config.filterId = L"test_visual";
        config.filterNodeId = L"node-1";
        // Each position holds a different value, so swapped fields show up in the record the
        // module receives. The fifth value has both 32-bit halves set, which exposes a truncation
        // to 32 bits.
        config.frame = {1920, 1080, 1, 5, 0x0000000900000007ULL, 42};
        config.gpu = SyntheticGpuContext();
        config.parameters = {Number(L"width", width), Number(L"height", height)};
        return config;
    }

    // Builds a frame that passes validation, so a test can spoil one field and know which rule
    // refused it. The texture pointers are made-up distinct addresses that may be compared but
    // must not be dereferenced.
    static FilterProviderVisualFrame Frame()
    {
        FilterProviderVisualFrame frame;
        frame.gpu = SyntheticGpuContext();
        frame.inputTexture = reinterpret_cast<void*>(0x10);
        frame.inputTextureView = reinterpret_cast<void*>(0x11);
        frame.outputTexture = reinterpret_cast<void*>(0x12);
        frame.outputTextureView = reinterpret_cast<void*>(0x13);
        frame.width = 1920;
        frame.height = 1080;
        frame.pixelFormat = 1;
        frame.inputFlags = 4;
        frame.sourceSequence = 9;
        frame.resourceGeneration = 42;
        frame.frameIndex = 77;
        frame.timeSeconds = 1.5;
        // The two levels sit on the ends of the accepted range 0 to 1, so an accepted frame also
        // shows that both ends are inclusive.
        frame.audioLevels[0] = 1.0F;
        frame.audioLevels[1] = 0.0F;
        // This single region is what the module later counts as one face bound.
        frame.regions = {{0.0F, 0.0F, 1.0F, 1.0F}};
        return frame;
    }

    // Builds an auxiliary texture that is acceptable as long as the slot name is not empty and not
    // used twice in the same frame. The refusal cases start from it and break one field.
    static FilterProviderAuxiliaryTexture Texture(const wchar_t* slot)
    {
        FilterProviderAuxiliaryTexture texture;
        texture.slotName = slot;
        texture.texture = reinterpret_cast<void*>(0x20);
        texture.textureView = reinterpret_cast<void*>(0x21);
        texture.width = 640;
        texture.height = 360;
        texture.pixelFormat = 1;
        texture.colorSpace = 3;
        texture.transferFunction = 4;
        texture.sequence = 5;
        return texture;
    }
};

// Follows one audio instance through creation, processing, two updates and a failing call, reusing
// the same sample buffer to show that processing writes in place.
TEST_F(FilterProviderInstances, AudioInstancesProcessInPlaceAndSendTheInterfaceValueKinds)
{
    const fs::path module = AddModule("audio_gain", "gain.so");
    Load();
    FilterProviderAudioInstance instance = Registry().CreateAudioInstance(
        L"test_gain", L"node-1", 48000, 2, 480,
        {Number(L"gain", 2.0), Boolean(L"bypass", true), Text(L"mode", L"hard", 5)});
    ASSERT_TRUE(instance.Valid());
    // The latency comes from the module, not from the 480-frame block size passed at creation.
    EXPECT_EQ(instance.LatencyFrames(), 7U);
    {
        const MappedModule mapped(module);
        EXPECT_EQ(mapped.Value<unsigned>("tp_last_value_count"), 3U);
        // The symbol is the start of an array, so taking the address of its first element gives
        // access to the kinds in the order the parameters were passed.
        const unsigned* kinds = &mapped.Value<unsigned>("tp_last_value_kinds");
        EXPECT_EQ(kinds[0], ORVEX_FILTER_PROVIDER_VALUE_NUMBER);
        EXPECT_EQ(kinds[1], ORVEX_FILTER_PROVIDER_VALUE_BOOLEAN);
        EXPECT_EQ(kinds[2], ORVEX_FILTER_PROVIDER_VALUE_TEXT);
        EXPECT_EQ(mapped.Value<unsigned>("tp_last_latency"), 7U);
    }

    // Two frames of two channels make four samples. With a gain of 2, 0.25 becomes 0.5 and -0.5
    // becomes -1. The bypass value is there for its kind only and does not stop the gain.
    std::vector<float> samples = {0.25F, -0.5F, 1.0F, 0.0F};
    FilterProviderAudioBlock block{samples.data(), 2, 2, 48000, 1};
    Registry().ProcessAudio(instance, block);
    EXPECT_EQ(samples, (std::vector<float>{0.5F, -1.0F, 2.0F, 0.0F}));

    // The buffer still holds the doubled samples, so a gain of 0.5 brings back the starting
    // values: 0.5 becomes 0.25 and 2 becomes 1. The factors are powers of two, which keeps the
    // exact float comparison valid.
    Registry().UpdateAudioInstance(instance, L"node-1", 48000, 2, 480, {Number(L"gain", 0.5)});
    Registry().ProcessAudio(instance, block);
    EXPECT_EQ(samples, (std::vector<float>{0.25F, -0.5F, 1.0F, 0.0F}));

    // A failing provider status reaches the caller with its message, non-ASCII as "?".
    Registry().UpdateAudioInstance(instance, L"node-1", 48000, 2, 480, {Number(L"gain", 0.0)});
    // The update to a gain of 0 is accepted; the error appears only when a block is processed.
    EXPECT_EQ(Failure<std::runtime_error>([&] { Registry().ProcessAudio(instance, block); }), "Gain ?chou?.");
}

// Creation must fail for a filter that is merely listed, belongs to the other domain, is built in,
// or is unknown, and these cases share one message per domain.
TEST_F(FilterProviderInstances, CreationFindsOnlyLoadedFiltersOfItsDomain)
{
    AddModule("audio_gain", "gain.so");
    AddModule("visual", "visual.so");
    const auto createAudio = [&](const wchar_t* id) {
        return Failure<std::runtime_error>([&] { Registry().CreateAudioInstance(id, L"n", 48000, 2, 480, {}); });
    };
    // Discovery lists the filter but closes its module, so nothing can be created until loading
    // has run.
    Discover();
    EXPECT_EQ(createAudio(L"test_gain"), "Audio filter provider is not loaded.");
    Load();
    EXPECT_EQ(createAudio(L"test_visual"), "Audio filter provider is not loaded.");
    EXPECT_EQ(createAudio(std::wstring(kMaskerFilterKind).c_str()), "Audio filter provider is not loaded.");
    EXPECT_EQ(createAudio(L"missing"), "Audio filter provider is not loaded.");
    // An empty string means that creation succeeded. The new instance is a temporary and is
    // destroyed at once.
    EXPECT_EQ(createAudio(L"test_gain"), "");

    FilterProviderVisualInstanceConfig config = VisualConfig();
    config.filterId = L"test_gain";
    EXPECT_EQ(Failure<std::runtime_error>([&] { Registry().CreateVisualInstance(config); }),
              "Visual filter provider is not loaded.");
    // Without an instance the geometry query has to find a loaded visual filter by its id, and it
    // reports a failed search with a message of its own.
    EXPECT_EQ(Failure<std::runtime_error>([&] { Registry().GetVisualOutputGeometry(config, nullptr); }),
              "Visual filter geometry is unavailable.");
}

// A success status alone is not enough: without a handle there is nothing to process or destroy
// later, so creation has to throw. The expected text is the general one.
TEST_F(FilterProviderInstances, StatusZeroWithoutAHandleFails)
{
    AddModule("null_handle", "null.so");
    Load();
    EXPECT_EQ(Failure<std::runtime_error>(
                  [&] { Registry().CreateAudioInstance(L"test_null_handle", L"n", 48000, 2, 480, {}); }),
              "Native filter provider operation failed.");
}

// Compares the records that arrive in the module with the host structures they were built from,
// for creation, for a frame with one auxiliary texture, and for a geometry query.
TEST_F(FilterProviderInstances, VisualInstancesReceiveTheHostRecordsUnchanged)
{
    const fs::path module = AddModule("visual", "visual.so");
    Load();
    const FilterProviderVisualInstanceConfig config = VisualConfig();
    FilterProviderVisualInstance instance = Registry().CreateVisualInstance(config);
    ASSERT_TRUE(instance.Valid());
    EXPECT_EQ(instance.FilterId(), L"test_visual");
    const MappedModule mapped(module);
    OrvexFilterProviderVisualInstanceConfig seen{};
    // The module exports the record as raw bytes. Copying them into a typed local avoids reading a
    // byte buffer through an unrelated type and keeps a snapshot that later calls cannot change.
    std::memcpy(&seen, &mapped.Value<unsigned char>("tp_last_config"), sizeof(seen));
    // The size field is part of the binary interface, so a change in the record's layout makes
    // this fixed number fail.
    EXPECT_EQ(seen.size, 184U);
    EXPECT_EQ(seen.inputWidth, 1920U);
    EXPECT_EQ(seen.inputHeight, 1080U);
    EXPECT_EQ(seen.pixelFormat, 1U);
    EXPECT_EQ(seen.colorSpace, 5U);
    EXPECT_EQ(seen.transferFunction, 0x0000000900000007ULL);
    EXPECT_EQ(seen.resourceGeneration, 42U);
    EXPECT_EQ(std::memcmp(&seen.gpu, &config.gpu, sizeof(seen.gpu)), 0);
    EXPECT_EQ(seen.valueCount, 2U);

    FilterProviderVisualFrame frame = Frame();
    frame.auxiliaryTextures = {Texture(L"mask")};
    Registry().ProcessVisual(instance, frame);
    OrvexFilterProviderVisualFrame record{};
    std::memcpy(&record, &mapped.Value<unsigned char>("tp_last_frame"), sizeof(record));
    EXPECT_EQ(record.size, 248U);
    EXPECT_EQ(std::memcmp(&record.gpu, &frame.gpu, sizeof(record.gpu)), 0);
    EXPECT_EQ(record.inputTexture, frame.inputTexture);
    EXPECT_EQ(record.outputTextureView, frame.outputTextureView);
    EXPECT_EQ(record.inputWidth, 1920U);
    EXPECT_EQ(record.inputFlags, 4U);
    EXPECT_EQ(record.sourceSequence, 9U);
    EXPECT_EQ(record.resourceGeneration, 42U);
    EXPECT_EQ(record.frameIndex, 77U);
    EXPECT_EQ(record.timeSeconds, 1.5);
    EXPECT_EQ(record.audioLevels[0], 1.0F);
    EXPECT_EQ(record.auxiliaryTextureCount, 1U);
    EXPECT_EQ(record.faceBoundCount, 1U);
    OrvexFilterProviderVisualTextureBinding binding{};
    std::memcpy(&binding, &mapped.Value<unsigned char>("tp_last_binding"), sizeof(binding));
    EXPECT_EQ(binding.size, 64U);
    EXPECT_EQ(binding.texture, reinterpret_cast<void*>(0x20));
    EXPECT_EQ(binding.textureView, reinterpret_cast<void*>(0x21));
    EXPECT_EQ(binding.width, 640U);
    EXPECT_EQ(binding.height, 360U);
    EXPECT_EQ(binding.pixelFormat, 1U);
    EXPECT_EQ(binding.colorSpace, 3U);
    EXPECT_EQ(binding.transferFunction, 4U);
    // The reserved field must arrive as zero and not as leftover memory.
    EXPECT_EQ(binding.reserved2, 0U);
    EXPECT_EQ(binding.sequence, 5U);

    // The geometry query carries neither the GPU context nor the resource generation.
    EXPECT_EQ(Registry().GetVisualOutputGeometry(config, &instance), (32ULL << 32) | 64ULL);
    // The geometry query made the module record a new configuration, so the bytes must be copied
    // again; the old snapshot would still show generation 42.
    std::memcpy(&seen, &mapped.Value<unsigned char>("tp_last_config"), sizeof(seen));
    EXPECT_EQ(seen.resourceGeneration, 0U);
    EXPECT_EQ(seen.gpu.size, 0U);
    EXPECT_EQ(seen.transferFunction, 0x0000000900000007ULL);
}

// Each side must be from 1 to 16384, both ends included, whatever the module returns. The refused
// cases break one side at a time, so both sides are known to be checked.
TEST_F(FilterProviderInstances, OutputGeometryMustLieWithinTheTextureLimits)
{
    AddModule("visual", "visual.so");
    Load();
    struct Case
    {
        double width;
        double height;
        bool accepted;
    };
    for (const Case item : {Case{16384, 16384, true}, Case{1, 1, true}, Case{16385, 10, false},
                            Case{10, 16385, false}, Case{0, 10, false}, Case{10, 0, false}})
    {
        // The null instance makes the query use the loaded provider directly, so no instance has
        // to be created for each size.
        const std::string failure = Failure<std::runtime_error>(
            [&] { Registry().GetVisualOutputGeometry(VisualConfig(item.width, item.height), nullptr); });
        EXPECT_EQ(failure, item.accepted ? "" : "Visual filter output geometry is invalid.")
            << item.width << "x" << item.height;
    }
    FilterProviderVisualInstance instance = Registry().CreateVisualInstance(VisualConfig());
    FilterProviderVisualInstanceConfig other = VisualConfig();
    // When an instance is passed, its filter must be the one named in the configuration. Here the
    // instance belongs to test_visual, so the query is refused.
    other.filterId = L"test_other";
    EXPECT_EQ(Failure<std::runtime_error>([&] { Registry().GetVisualOutputGeometry(other, &instance); }),
              "Visual filter geometry instance is invalid.");
}

// Bad frames raise std::invalid_argument, unlike the std::runtime_error used for provider
// failures. Asking for that exact type makes the other one show up as a prefixed text.
TEST_F(FilterProviderInstances, RefusesFramesTheRendererMustNotSend)
{
    AddModule("visual", "visual.so");
    Load();
    FilterProviderVisualInstance instance = Registry().CreateVisualInstance(VisualConfig());
    // NaN compares false with both ends of a range, so a check written as below 0 or above 1 would
    // let it pass. The case for it guards against that.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        // A plain function pointer accepts only lambdas that capture nothing, which is why the NaN
        // is handed in as an argument.
        void (*change)(FilterProviderVisualFrame&, float);
        const char* message;
    };
    const std::vector<Case> cases = {
        {"three textures",
         [](FilterProviderVisualFrame& f, float) { f.auxiliaryTextures = {Texture(L"a"), Texture(L"b"), Texture(L"c")}; },
         ""},
        {"four textures",
         [](FilterProviderVisualFrame& f, float) {
             // Three textures are accepted in the case before, so this fourth one marks the limit
             // exactly.
             f.auxiliaryTextures = {Texture(L"a"), Texture(L"b"), Texture(L"c"), Texture(L"d")};
         },
         "Visual filter auxiliary texture count is invalid."},
        {"level 1.0001", [](FilterProviderVisualFrame& f, float) { f.audioLevels[1] = 1.0001F; },
         "Visual filter audio levels are invalid."},
        {"level NaN", [](FilterProviderVisualFrame& f, float n) { f.audioLevels[0] = n; },
         "Visual filter audio levels are invalid."},
        {"negative level", [](FilterProviderVisualFrame& f, float) { f.audioLevels[0] = -0.01F; },
         "Visual filter audio levels are invalid."},
        {"empty slot",
         [](FilterProviderVisualFrame& f, float) { f.auxiliaryTextures = {Texture(L"")}; },
         "Visual filter auxiliary texture is invalid."},
        {"no view",
         [](FilterProviderVisualFrame& f, float) {
             f.auxiliaryTextures = {Texture(L"a")};
             f.auxiliaryTextures[0].textureView = nullptr;
         },
         "Visual filter auxiliary texture is invalid."},
        {"pixel format 2",
         [](FilterProviderVisualFrame& f, float) {
             // Format 1 is accepted in the first case, so only the changed format can cause this
             // refusal.
             f.auxiliaryTextures = {Texture(L"a")};
             f.auxiliaryTextures[0].pixelFormat = 2;
         },
         "Visual filter auxiliary texture is invalid."},
        {"zero height",
         [](FilterProviderVisualFrame& f, float) {
             f.auxiliaryTextures = {Texture(L"a")};
             f.auxiliaryTextures[0].height = 0;
         },
         "Visual filter auxiliary texture is invalid."},
        {"duplicate slot",
         [](FilterProviderVisualFrame& f, float) { f.auxiliaryTextures = {Texture(L"a"), Texture(L"a")}; },
         "Visual filter auxiliary texture is duplicated."},
    };
    for (const Case& item : cases)
    {
        // A fresh frame for each case keeps one change from leaking into the next. The instance is
        // shared, so a refused frame must also leave it usable.
        FilterProviderVisualFrame frame = Frame();
        item.change(frame, nan);
        EXPECT_EQ(Failure<std::invalid_argument>([&] { Registry().ProcessVisual(instance, frame); }), item.message)
            << item.name;
    }
}

// The module stays mapped while either the registry or an instance needs it. The test drops the
// registry's hold first, then moves the instance, and finally destroys the last owner.
TEST_F(FilterProviderInstances, AnInstanceKeepsItsModuleLoadedAfterTheRegistryLetsGo)
{
    const fs::path module = AddModule("audio_gain", "gain.so");
    Load();
    FilterProviderAudioInstance instance =
        Registry().CreateAudioInstance(L"test_gain", L"n", 48000, 1, 480, {Number(L"gain", 3.0)});
    Registry().UnloadProviderModules();
    ASSERT_TRUE(IsMapped(module));
    {
        // The inner scope ends the test's own mapping early; if it lasted, the final check that
        // the library is gone could not succeed.
        const MappedModule mapped(module);
        EXPECT_EQ(mapped.Counter("tp_unload_count"), 0);
    }
    std::vector<float> samples = {0.5F};
    // The instance still works without the registry's hold: 0.5 times the gain of 3 is 1.5.
    Registry().ProcessAudio(instance, FilterProviderAudioBlock{samples.data(), 1, 1, 48000, 0});
    EXPECT_EQ(samples[0], 1.5F);
    // The registry itself no longer knows the filter, so the surviving instance does not allow new
    // ones to be made.
    EXPECT_EQ(Failure<std::runtime_error>([&] { Registry().CreateAudioInstance(L"test_gain", L"n", 48000, 1, 480, {}); }),
              "Audio filter provider is not loaded.");

    // Moving hands the module over; the moved-from instance is invalid.
    FilterProviderAudioInstance moved = std::move(instance);
    // Reading the moved-from object is deliberate: it must report itself invalid, and the calls
    // below must throw before reaching the module.
    EXPECT_FALSE(instance.Valid());
    EXPECT_TRUE(moved.Valid());
    EXPECT_EQ(Failure<std::runtime_error>([&] { Registry().ProcessAudio(instance, {samples.data(), 1, 1, 48000, 0}); }),
              "Audio filter provider instance is not valid.");
    EXPECT_EQ(Failure<std::runtime_error>([&] { Registry().UpdateAudioInstance(instance, L"n", 48000, 1, 480, {}); }),
              "Audio filter provider instance is not valid.");
    {
        // The test's own reference keeps the library mapped to read the counters.
        const MappedModule mapped(module);
        // Assigning an empty instance releases the old one: the handle is destroyed and, as this
        // was the last owner, the module's unload runs once.
        moved = FilterProviderAudioInstance();
        EXPECT_EQ(mapped.Counter("tp_destroy_count"), 1);
        EXPECT_EQ(mapped.Counter("tp_unload_count"), 1);
    }
    // This holds only after the scope above has closed, because the mapping there was the last
    // reference.
    EXPECT_FALSE(IsMapped(module));
}

// Covers move construction for visual instances: the filter id travels with the handle, and
// processing, updating and geometry queries all refuse the emptied source.
TEST_F(FilterProviderInstances, AMovedFromVisualInstanceIsInvalid)
{
    AddModule("visual", "visual.so");
    Load();
    FilterProviderVisualInstance instance = Registry().CreateVisualInstance(VisualConfig());
    FilterProviderVisualInstance moved(std::move(instance));
    EXPECT_FALSE(instance.Valid());
    EXPECT_TRUE(moved.Valid());
    EXPECT_EQ(moved.FilterId(), L"test_visual");
    EXPECT_EQ(Failure<std::runtime_error>([&] { Registry().ProcessVisual(instance, Frame()); }),
              "Visual filter instance is not valid.");
    EXPECT_EQ(Failure<std::runtime_error>([&] { Registry().UpdateVisualInstance(instance, VisualConfig()); }),
              "Visual filter instance is not valid.");
    // An emptied instance gets the same message as an instance of a different filter.
    EXPECT_EQ(Failure<std::runtime_error>([&] { Registry().GetVisualOutputGeometry(VisualConfig(), &instance); }),
              "Visual filter geometry instance is invalid.");
}

} // namespace
