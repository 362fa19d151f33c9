/*
 * Checks the shader filter provider through the table of functions it hands to a host. A host gets
 * the table first, and then calls through it with structures whose size field it has filled in;
 * answers come back as a status with a code and a message. The tests pin down those codes and
 * texts, and also what a refused call leaves in the caller's structures. Some cases pass wrong
 * sizes, null pointers or an unsuitable backend on purpose. The last test looks at the built
 * module instead and compares its exported names.
 */
#include "shader-filters/ShaderFilterDefinitions.h"
#include "shader-filters/ShaderFilterProvider.h"
#include "tests/shader_filters/support/ShaderFilterConfigs.h"
#include "tests/support/SharedLibraryChecks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using Orvex::ShaderFilters::FindShaderFilterDefinition;
using Orvex::ShaderFilters::GetProviderApi;
using Orvex::ShaderFilters::ImplementedCatalog;
using Orvex::ShaderFilters::ShaderEffectIsInputOnly;
using Orvex::Tests::ShaderFilters::ConfigBuilder;

namespace
{

// Makes a message comparable and printable even when it is null, since building a string from a
// null pointer is undefined. Two null messages compare equal.
std::u16string Text(const char16_t* text)
{
    return text == nullptr ? u"(null)" : std::u16string(text);
}

// Fetches a filled table for the tests. The size is set before the call because the entry point
// refuses a table that is too small. EXPECT is used because ASSERT can't be used in a function
// that returns a value.
OrvexFilterProviderApi Api()
{
    OrvexFilterProviderApi api{};
    api.size = sizeof(api);
    EXPECT_EQ(GetProviderApi(ORVEX_FILTER_PROVIDER_API_VERSION, &api).code, 0);
    return api;
}

// Builds a context for the given backend with its own size and that of the nested GPU part filled
// in. Tests then spoil single fields to provoke a refusal.
OrvexFilterProviderHostContext Host(std::uint32_t backend)
{
    OrvexFilterProviderHostContext host{};
    host.size = sizeof(host);
    host.gpu.size = sizeof(host.gpu);
    host.gpu.backend = backend;
    host.gpu.device = &host;
    host.gpu.capabilities = ORVEX_NATIVE_GPU_CONTEXT_RENDERER_CAPABILITIES;
    return host;
}

} // namespace

TEST(ShaderFilterInterface, TheEntryPointChecksTheTableSizeThenTheVersion)
{
    struct Case
    {
        const char* name;
        std::uint32_t size;
        std::uint32_t version;
        std::int32_t code;
        const char16_t* message;
        // A refusal leaves the caller's size alone, while success sets it to the size actually
        // provided: a caller announcing 200 gets 152 back.
        std::uint32_t sizeAfter;
    };
    const Case cases[] = {
        {"a table one byte short", 151, ORVEX_FILTER_PROVIDER_API_VERSION, 1,
         u"Orvex shader effects could not be initialized.", 151},
        {"another version", 152, 0xA0001, 2, u"Orvex shader effects require a matching application version.", 152},
        {"a larger table", 200, ORVEX_FILTER_PROVIDER_API_VERSION, 0, nullptr, 152},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        // Two tables in a row, so that the 200 bytes announced in the last case are really there
        // behind the pointer.
        OrvexFilterProviderApi api[2]{};
        api[0].size = entry.size;
        const OrvexFilterProviderStatus status = GetProviderApi(entry.version, api);
        EXPECT_EQ(status.size, 32U);
        EXPECT_EQ(status.code, entry.code);
        EXPECT_EQ(Text(status.message), Text(entry.message));
        EXPECT_EQ(api[0].size, entry.sizeAfter);
        // The function pointers are filled in only on success. After a refusal they stay null, as
        // they were initialised.
        EXPECT_EQ(api[0].probe != nullptr, entry.code == 0);
        EXPECT_EQ(api[0].destroyFaceAnalysis != nullptr, entry.code == 0);
    }
    // A missing table gets the same code as one that is too short.
    EXPECT_EQ(GetProviderApi(ORVEX_FILTER_PROVIDER_API_VERSION, nullptr).code, 1);
    const OrvexFilterProviderApi api = Api();
    EXPECT_EQ(api.apiVersion, ORVEX_FILTER_PROVIDER_API_VERSION);
}

// Keeps two answers apart: the returned status says whether the probe worked, and the availability
// inside the result says whether the device can be used. An unsuitable device therefore still
// gives status 0.
TEST(ShaderFilterInterface, TheProbeNamesTheProviderAndReportsAnUnusableDeviceAsAvailability)
{
    const OrvexFilterProviderApi api = Api();
    for (const std::uint32_t backend : {ORVEX_GPU_BACKEND_VULKAN, ORVEX_GPU_BACKEND_DIRECT3D11})
    {
        SCOPED_TRACE(backend);
        const OrvexFilterProviderHostContext host = Host(backend);
        OrvexFilterProviderProbeResult result{};
        result.size = sizeof(result);
        const OrvexFilterProviderStatus status = api.probe(&host, &result);
        EXPECT_EQ(status.code, 0);
        EXPECT_EQ(Text(result.providerId), u"orvex.shader-effects");
        EXPECT_EQ(Text(result.providerName), u"Orvex Shader Effects");
        EXPECT_EQ(Text(result.providerVersion), u"1.0.0");
        EXPECT_EQ(result.availability.size, 32U);
        if (backend == ORVEX_GPU_BACKEND_VULKAN)
        {
            EXPECT_EQ(result.availability.code, 0);
            EXPECT_EQ(result.availability.message, nullptr);
        }
        else
        {
            // The provider's names are filled in here too, as the checks before the branch show,
            // so a host can say which provider is unavailable.
            EXPECT_EQ(result.availability.code, 4);
            EXPECT_EQ(Text(result.availability.message),
                      u"Orvex shader effects are unavailable on the active graphics device.");
        }
    }
    // A device without the ready bit is unavailable too.
    OrvexFilterProviderHostContext host = Host(ORVEX_GPU_BACKEND_VULKAN);
    host.gpu.capabilities = 0x6E;
    OrvexFilterProviderProbeResult result{};
    result.size = sizeof(result);
    EXPECT_EQ(api.probe(&host, &result).code, 0);
    EXPECT_EQ(result.availability.code, 4);

    OrvexFilterProviderProbeResult small{};
    small.size = 63;
    // A result structure announced as too small makes the call itself fail, and nothing is written
    // into it.
    EXPECT_EQ(api.probe(&host, &small).code, 1);
    EXPECT_EQ(small.providerId, nullptr);
    // The same goes for a context whose size is too small, even with a usable result structure.
    host.size = 151;
    EXPECT_EQ(api.probe(&host, &result).code, 1);
}

// Walks through the descriptors from 0 to count - 1, then asks for the one past the end and for
// one with too small a structure.
TEST(ShaderFilterInterface, DescriptorsAreCopiedFromTheCatalogueAndAnIndexPastTheEndIsRefused)
{
    const OrvexFilterProviderApi api = Api();
    const std::uint64_t count = api.getFilterCount();
    // Every catalogued effect that runs here: the five built-ins and the generated effects with bodies.
    ASSERT_EQ(count, ImplementedCatalog().size());
    for (std::uint64_t i = 0; i < count; ++i)
    {
        OrvexFilterProviderFilterDescriptor descriptor{};
        descriptor.size = sizeof(descriptor);
        // Stops at the first failure, since the checks below would read an empty descriptor.
        ASSERT_EQ(api.getFilterDescriptor(i, &descriptor).code, 0);
        EXPECT_EQ(Text(descriptor.category), u"Orvex Shader Effects");
        EXPECT_EQ(descriptor.domain, 1U);
        // Padding, expand and the frame style read nothing but input and parameters.
        const std::u16string id = Text(descriptor.id);
        // The expected answer for these five ids is written out by hand in the next statement.
        // Other ids are looked up in the definitions, so a new built-in effect has to be added
        // here as well.
        const bool builtIn = id == u"orvex_shader_padding" || id == u"orvex_shader_expand" ||
                             id == u"orvex_shader_frame_style" || id == u"orvex_shader_filter" ||
                             id == u"orvex_blur_selected_face";
        const bool inputOnly =
            builtIn ? id == u"orvex_shader_padding" || id == u"orvex_shader_expand" || id == u"orvex_shader_frame_style"
                    : ShaderEffectIsInputOnly(*FindShaderFilterDefinition(id.c_str()));
        // 6 is 2 with the bit 4 added, and that bit marks an effect that reads only its input and
        // parameters.
        EXPECT_EQ(descriptor.flags, inputOnly ? 6U : 2U) << std::string(id.begin(), id.end());
    }
    OrvexFilterProviderFilterDescriptor untouched{};
    untouched.size = sizeof(untouched);
    // Indices start at 0, so count itself is the first invalid one.
    const OrvexFilterProviderStatus past = api.getFilterDescriptor(count, &untouched);
    EXPECT_EQ(past.code, 1);
    EXPECT_EQ(Text(past.message), u"Orvex shader effect details are unavailable.");
    EXPECT_EQ(untouched.id, nullptr);
    // Index 0 is valid, so this refusal comes from the size alone.
    untouched.size = 71;
    EXPECT_EQ(api.getFilterDescriptor(0, &untouched).code, 1);
    EXPECT_EQ(untouched.id, nullptr);
}

TEST(ShaderFilterInterface, TheAudioSlotsRefuseAndClearTheInstance)
{
    const OrvexFilterProviderApi api = Api();
    // A marker that is never dereferenced. Being non-null, it shows whether the call clears the
    // pointer.
    void* instance = reinterpret_cast<void*>(0x1234);
    const OrvexFilterProviderStatus created = api.createAudio(nullptr, &instance);
    EXPECT_EQ(created.code, 3);
    EXPECT_EQ(Text(created.message), u"This Orvex effect does not process audio.");
    EXPECT_EQ(instance, nullptr);
    EXPECT_EQ(api.updateAudio(nullptr, nullptr).code, 3);
    EXPECT_EQ(api.processAudio(nullptr, nullptr).code, 3);
    // Must accept null, because a refused creation leaves the host with nothing else to pass.
    api.destroyAudio(nullptr);
}

// Takes creation through its three refusals in turn, arguments, device and start, and then calls
// the other functions without an analysis.
TEST(ShaderFilterInterface, FaceAnalysisChecksItsArgumentsAndDeviceAndCannotStartHere)
{
    const OrvexFilterProviderApi api = Api();
    OrvexNativeGpuContext gpu = Host(ORVEX_GPU_BACKEND_DIRECT3D11).gpu;
    gpu.device = &gpu;
    void* analysis = reinterpret_cast<void*>(0x1234);
    const OrvexFilterProviderStatus settings = api.createFaceAnalysis(&gpu, u"", &analysis);
    // This backend would be refused with 4, as the next call shows, so code 1 means that the
    // arguments are checked before the device.
    EXPECT_EQ(settings.code, 1);
    EXPECT_EQ(Text(settings.message), u"Face analysis settings are invalid.");
    // Refused arguments leave the caller's pointer alone, while the two later failures set it to
    // null.
    EXPECT_EQ(analysis, reinterpret_cast<void*>(0x1234));

    const OrvexFilterProviderStatus device = api.createFaceAnalysis(&gpu, u"/weights.bin", &analysis);
    EXPECT_EQ(device.code, 4);
    EXPECT_EQ(Text(device.message), u"Face analysis is unavailable on the active graphics device.");
    EXPECT_EQ(analysis, nullptr);

    gpu.backend = ORVEX_GPU_BACKEND_VULKAN;
    // The previous call cleared the pointer, so the marker is put back to make the next clearing
    // visible.
    analysis = reinterpret_cast<void*>(0x1234);
    const OrvexFilterProviderStatus start = api.createFaceAnalysis(&gpu, u"/weights.bin", &analysis);
    EXPECT_EQ(start.code, 3);
    EXPECT_EQ(Text(start.message),
              u"Face analysis could not start. Check that the application is fully installed and try again.");
    EXPECT_EQ(analysis, nullptr);

    // With no analysis to work on, each call answers with its own message.
    EXPECT_EQ(Text(api.detectFaces(nullptr, &gpu, nullptr, 0.5F, 0.3F).message),
              u"The face analysis frame is unavailable.");
    EXPECT_EQ(Text(api.recognizeFace(nullptr, &gpu, nullptr, nullptr).message), u"The selected face is unavailable.");
    OrvexFilterProviderFaceAnalysisResult result{};
    result.size = sizeof(result);
    EXPECT_EQ(Text(api.readFaceAnalysis(nullptr, &gpu, 0, &result).message), u"Face analysis results are unavailable.");
    api.destroyFaceAnalysis(nullptr);
}

TEST(ShaderFilterInterface, OutputGeometryNeedsAKnownFilterAndValidSettings)
{
    const OrvexFilterProviderApi api = Api();
    ConfigBuilder padded(u"orvex_shader_padding", 1920, 1080);
    padded.Number(u"padding_amount", 10);
    OrvexFilterProviderVisualOutputGeometry geometry{};
    geometry.size = sizeof(geometry);
    ASSERT_EQ(api.getVisualOutputGeometry(&padded.Config(), &geometry).code, 0);
    // The height grows by 10 on both sides to 1100. The width follows the input's proportions,
    // 1100 * 1920 / 1080 = 1955.6, and is rounded to 1956 instead of being 1940.
    EXPECT_EQ(geometry.outputWidth, 1956U);
    EXPECT_EQ(geometry.outputHeight, 1100U);
    EXPECT_EQ(geometry.size, 12U);

    ConfigBuilder unknown(u"orvex_shader_nothing");
    const OrvexFilterProviderStatus status = api.getVisualOutputGeometry(&unknown.Config(), &geometry);
    EXPECT_EQ(status.code, 1);
    EXPECT_EQ(Text(status.message), u"Orvex shader effect output size is invalid.");
    // The filter is known here, so the refusal comes from the input width of 16385.
    ConfigBuilder wide(u"orvex_shader_padding", 16385, 1080);
    EXPECT_EQ(api.getVisualOutputGeometry(&wide.Config(), &geometry).code, 1);
    // One byte less than the 12 the structure needs, with settings that were accepted above.
    geometry.size = 11;
    EXPECT_EQ(api.getVisualOutputGeometry(&padded.Config(), &geometry).code, 1);
}

TEST(ShaderFilterInterface, TheModuleExportsOnlyItsEntryPoint)
{
    const auto symbols = Orvex::Tests::DefinedDynamicSymbols(ORVEX_TEST_SHADER_FILTERS_MODULE);
    ASSERT_FALSE(symbols.empty());
    std::vector<std::string> functions;
    for (const auto& [name, kind] : symbols)
    {
        // The letters are those of nm: code, weak symbols, zeroed and initialised data, weak
        // objects and unique globals. Exported data therefore counts as well, despite the name of
        // the list.
        if (kind == "T" || kind == "W" || kind == "B" || kind == "D" || kind == "V" || kind == "u")
        {
            functions.push_back(name);
        }
    }
    // Compares the whole list, so an additional export fails just like a missing entry point.
    EXPECT_EQ(functions, (std::vector<std::string>{"orvex_filter_provider_get_api"}));
}
