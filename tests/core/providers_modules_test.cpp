/*
 * Checks how the registry finds, judges, lists and releases provider modules. Tests place files in
 * the provider folder, run either discovery or loading, and then compare diagnostics, the merged
 * catalog and whether each library is still mapped. Both passes examine modules and rebuild the
 * catalog, but only loading keeps accepted ones open for creating instances. Refused modules leave
 * a diagnostic and no catalog rows, while a provider that reports itself unavailable keeps its
 * rows. Counters inside a module are readable after the registry closes it only if the test pinned
 * the library beforehand.
 */
#include "runtime/core/filters/BuiltInFilterCatalog.h"
#include "runtime/core/filters/FilterCatalog.h"
#include "tests/core/providers/provider_test_support.h"

#include <dlfcn.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using namespace ProviderTestSupport;

// Keeps a module mapped on the test's side, so its counters survive the registry
// closing it.
class PinnedModule
{
public:
    // The dynamic loader counts references per library, so opening the same file again shares one
    // image and its counters. The pin must therefore exist before the registry closes the module.
    explicit PinnedModule(const fs::path& path) : handle_(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    // A copy would close the same handle a second time, so copying is ruled out.
    PinnedModule(const PinnedModule&) = delete;
    PinnedModule& operator=(const PinnedModule&) = delete;
    ~PinnedModule() { ::dlclose(handle_); }
    // T must match the type of the exported symbol, and the name must exist in the module, because
    // the address is cast and dereferenced directly. The reference is good only while the library
    // stays mapped.
    template <typename T> T& Value(const char* name) const { return *static_cast<T*>(::dlsym(handle_, name)); }

private:
    void* handle_;
};

// Built-in rows have an empty provider id, so skipping them leaves the provider filters in catalog
// order.
std::vector<std::wstring> ProviderKinds()
{
    std::vector<std::wstring> kinds;
    for (const FilterCatalogRecord& row : *FilterProviderRegistry::Instance().Catalog())
    {
        if (!row.providerId.empty())
        {
            kinds.push_back(row.kind);
        }
    }
    return kinds;
}

// Binary mode and truncation make the file hold exactly these bytes, which matters for the altered
// module images below.
void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using FilterProviderModules = ProviderFixture;

// An empty folder and an absent one are both normal states: no diagnostic, and a catalog equal to
// the built-in one.
TEST_F(FilterProviderModules, AMissingOrEmptyFolderLeavesTheBuiltInCatalog)
{
    Discover();
    EXPECT_TRUE(Registry().Diagnostics().empty());
    EXPECT_EQ(*Registry().Catalog(), BuiltInCoreFilterCatalog());

    fs::remove_all(PayloadRoot() / "NativeFilterProviders");
    Load();
    EXPECT_TRUE(Registry().Diagnostics().empty());
    EXPECT_EQ(*Registry().Catalog(), BuiltInCoreFilterCatalog());
}

// Fills the folder with good modules, broken ones and entries that are not modules, then checks
// which of them earn a diagnostic. The directory, the text file and the dangling link are passed
// over silently.
TEST_F(FilterProviderModules, ListsOnlyModuleFilesInsideTheFolder)
{
    const fs::path gain = AddModule("audio_gain", "gain.so");
    // The upper-case extension shows that the suffix is matched without regard to case.
    const fs::path upper = AddModule("visual", "upper.SO");
    fs::create_directory(ProviderFolder() / "d.so");
    WriteBytes(ProviderFolder() / "notes.txt", "not a module");
    const fs::path outsideCopy = PayloadRoot() / "outside.so";
    fs::copy_file(BuiltModule("null_handle"), outsideCopy);
    const fs::path outside = ProviderFolder() / "link.so";
    // The link lies inside the folder but its target does not, and the target decides: the entry
    // is refused with status 1 under the link's own path.
    fs::create_symlink(outsideCopy, outside);
    fs::create_symlink(ProviderFolder() / "missing.so", ProviderFolder() / "dangling.so");
    std::string image = ReadBytes(BuiltModule("null_handle"));
    // Bytes 18 and 19 of an ELF file hold the machine type, low byte first. The value 183 means
    // AArch64, so the image is otherwise intact but built for another processor.
    image[18] = static_cast<char>(183);
    image[19] = 0;
    const fs::path foreign = ProviderFolder() / "arm.so";
    WriteBytes(foreign, image);
    const fs::path cut = ProviderFolder() / "cut.so";
    // Only the 64-byte ELF header is kept, with the machine type set to x86-64. That passes the
    // processor check, so the failure comes from the system loader instead. The explicit length of
    // 2 is needed because the string contains a zero byte.
    WriteBytes(cut, image.substr(0, 64).replace(18, 2, std::string("\x3e\x00", 2)));

    Discover();
    const std::vector<FilterProviderDiagnostic> diagnostics = Registry().Diagnostics();
    // Five of the eight entries are reported: arm, cut, gain, link and upper, in that order.
    ASSERT_EQ(diagnostics.size(), 5U);
    // File name order.
    EXPECT_EQ(diagnostics[0].modulePath, foreign);
    EXPECT_EQ(diagnostics[0].status, 4);
    EXPECT_EQ(diagnostics[0].message, L"Audio filter service is unavailable.");
    EXPECT_EQ(diagnostics[1].modulePath, cut);
    EXPECT_EQ(diagnostics[1].status, 3);
    EXPECT_EQ(diagnostics[1].message, L"Audio filter provider could not be loaded.");
    // Only a nonzero value is required, since the exact code belongs to the system loader.
    EXPECT_NE(diagnostics[1].nativeErrorCode, 0);
    EXPECT_EQ(diagnostics[2].modulePath, gain);
    EXPECT_EQ(diagnostics[2].status, 0);
    EXPECT_EQ(diagnostics[2].message, L"");
    EXPECT_EQ(diagnostics[2].providerId, L"test.provider");
    EXPECT_EQ(diagnostics[2].providerName, L"Test Provider");
    EXPECT_EQ(diagnostics[2].providerVersion, L"");
    EXPECT_EQ(diagnostics[2].reportedFilterCount, 1U);
    EXPECT_EQ(diagnostics[2].acceptedFilterCount, 1U);
    EXPECT_EQ(diagnostics[3].modulePath, outside);
    EXPECT_EQ(diagnostics[3].status, 1);
    EXPECT_EQ(diagnostics[3].message, L"Audio filter provider location is invalid.");
    EXPECT_EQ(diagnostics[4].modulePath, upper);
    EXPECT_EQ(diagnostics[4].status, 0);
    EXPECT_EQ(diagnostics[4].providerName, L"Test Visual");

    EXPECT_EQ(ProviderKinds(), (std::vector<std::wstring>{L"test_gain", L"test_visual"}));
    const auto row = Registry().Find(L"test_gain");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->latencyFrames, 7U);
    EXPECT_EQ(row->providerId, L"test.provider");
    // Provider rows are appended after the built-in ones, so the first of them sits at the index
    // equal to the built-in count.
    const std::size_t builtIn = BuiltInCoreFilterCatalog().size();
    ASSERT_EQ(Registry().Catalog()->size(), builtIn + 2);
    EXPECT_EQ((*Registry().Catalog())[builtIn].kind, L"test_gain");
    // Filter ids are matched with case, unlike the file extension.
    EXPECT_EQ(Registry().Find(L"TEST_GAIN"), nullptr);
    EXPECT_TRUE(Registry().IsAudioProviderFilter(L"test_gain"));
    EXPECT_FALSE(Registry().IsVisualProviderFilter(L"test_gain"));
    EXPECT_TRUE(Registry().IsVisualProviderFilter(L"test_visual"));
    EXPECT_FALSE(Registry().IsProviderFilter(std::wstring(kMaskerFilterKind)));
    // The filter catalog the rest of the engine reads is the merged one.
    EXPECT_NE(FindCoreFilter(L"test_visual"), nullptr);

    // Discovery closes every module again.
    EXPECT_FALSE(IsMapped(gain));
    EXPECT_FALSE(IsMapped(upper));
}

// Walks through the life of a loaded module: kept after loading, closed by an explicit unload, and
// closed again when discovery follows a second load.
TEST_F(FilterProviderModules, LoadingKeepsAcceptedModulesUntilTheyAreUnloaded)
{
    const fs::path gain = AddModule("audio_gain", "gain.so");
    Load();
    EXPECT_TRUE(IsMapped(gain));
    EXPECT_TRUE(Registry().IsProviderFilter(L"test_gain"));
    // The mapping is a temporary that ends with this statement, so it does not hold the library
    // open for the checks after the unload.
    EXPECT_EQ(MappedModule(gain).Counter("tp_unload_count"), 0);

    Registry().UnloadProviderModules();
    EXPECT_FALSE(IsMapped(gain));
    EXPECT_FALSE(Registry().IsProviderFilter(L"test_gain"));
    EXPECT_EQ(*Registry().Catalog(), BuiltInCoreFilterCatalog());
    // Unloading restores the built-in catalog but keeps the diagnostics of the last pass.
    ASSERT_EQ(Registry().Diagnostics().size(), 1U);
    EXPECT_EQ(Registry().Diagnostics()[0].modulePath, gain);

    // Discovery after loading releases what loading kept.
    Load();
    EXPECT_TRUE(IsMapped(gain));
    Discover();
    EXPECT_FALSE(IsMapped(gain));
    // The filter is listed again although its module is closed; being listed does not mean an
    // instance can be created.
    EXPECT_TRUE(Registry().IsProviderFilter(L"test_gain"));
}

TEST_F(FilterProviderModules, ProbeSeesTheHostContextAndUnloadRunsOnce)
{
    const fs::path gain = AddModule("audio_gain", "gain.so");
    // Pinned before loading, so the counters and the recorded host context can still be read after
    // the registry has closed the module.
    const PinnedModule pin(gain);
    Load();
    Registry().UnloadProviderModules();
    EXPECT_EQ(pin.Value<int>("tp_probe_count"), 1);
    EXPECT_EQ(pin.Value<int>("tp_unload_count"), 1);

    OrvexFilterProviderHostContext host{};
    // The record is exported as raw bytes, so it is copied into a typed local before its fields
    // are read.
    std::memcpy(&host, &pin.Value<unsigned char>("tp_last_host"), sizeof(host));
    EXPECT_EQ(host.size, 152U);
    EXPECT_EQ(host.gpu.size, 112U);
    EXPECT_EQ(host.gpu.backend, ORVEX_GPU_BACKEND_VULKAN);
    EXPECT_EQ(host.gpu.device, reinterpret_cast<void*>(1));
    EXPECT_EQ(host.audioSampleRate, 48000U);
    EXPECT_EQ(host.audioChannelCount, 2U);
    EXPECT_EQ(host.audioBlockFrames, 480U);
    // The texts lived only during the pass; their presence is what can be checked.
    EXPECT_NE(host.payloadRoot, nullptr);
    EXPECT_NE(host.providerDirectory, nullptr);
}

// Runs each broken module through discovery and loading, which must give the same diagnostic. In
// each case no filter is accepted, even if only one descriptor is bad, and the library ends up
// closed.
TEST_F(FilterProviderModules, RefusesBrokenModulesWithOneDiagnosticEach)
{
    struct Case
    {
        const char* scenario;
        std::int32_t status;
        const wchar_t* message;
        const wchar_t* detail;
        std::int64_t nativeErrorCode;
        int unloads; // -1: the module never reached an accepted table
    };
    // In rows with an unload count of 1, the module got far enough to be owed an unload call, even
    // though it was refused later.
    const std::vector<Case> cases = {
        {"no_entry", 2, L"Audio filter service is unavailable.", L"", 2, -1},
        {"version_90000", 2, L"Audio filter service is unavailable.", L"", 0, -1},
        {"table_144", 2, L"Audio filter service is unavailable.", L"", 0, -1},
        {"probe_fails", 5, L"Test probe failed.", L"", 0, 1},
        {"empty_name", 2, L"Audio filter provider identity is invalid.", L"", 0, 1},
        {"builtin_id", 2, L"Audio filter provider returned a duplicate filter id.", L"orvex_mask", 0, 1},
        {"no_audio_process", 2, L"Audio filter provider descriptor is incomplete.", L"", 0, 1},
        {"bad_third", 2, L"Audio filter provider returned an invalid filter descriptor.",
         L"Native filter provider reported an unsupported parameter kind.", 0, 1},
        {"visual_no_cap", 4,
         L"Visual filter could not be loaded because the required graphics capability is unavailable.", L"", 0, 1},
    };
    for (const Case& item : cases)
    {
        for (const bool loading : {false, true})
        {
            SCOPED_TRACE(std::string(item.scenario) + (loading ? " loading" : " discovery"));
            const fs::path module = AddModule(item.scenario, std::string(item.scenario) + ".so");
            {
                // The pin keeps the unload counter readable after the refusal. Its scope must
                // close before the mapping check below, which it would otherwise defeat.
                const PinnedModule pin(module);
                loading ? Load() : Discover();
                ASSERT_EQ(Registry().Diagnostics().size(), 1U);
                const FilterProviderDiagnostic diagnostic = DiagnosticOf(module);
                EXPECT_EQ(diagnostic.status, item.status);
                EXPECT_EQ(diagnostic.message, item.message);
                EXPECT_EQ(diagnostic.detail, item.detail);
                EXPECT_EQ(diagnostic.nativeErrorCode, item.nativeErrorCode);
                EXPECT_EQ(diagnostic.acceptedFilterCount, 0U);
                EXPECT_TRUE(ProviderKinds().empty());
                if (item.unloads >= 0)
                {
                    EXPECT_EQ(pin.Value<int>("tp_unload_count"), item.unloads);
                }
            }
            EXPECT_FALSE(IsMapped(module));
            // The file is removed so that the next round again finds exactly one module and one
            // diagnostic.
            fs::remove(module);
        }
    }
}

// A bad descriptor resets the reported count to 0 but keeps the provider's identity, while a
// missing graphics capability leaves the count at 1.
TEST_F(FilterProviderModules, RejectionsKeepTheReportedCountOnlyForStatusAndGraphicsFailures)
{
    AddModule("bad_third", "bad.so");
    Discover();
    EXPECT_EQ(Registry().Diagnostics()[0].reportedFilterCount, 0U);
    EXPECT_EQ(Registry().Diagnostics()[0].providerId, L"test.provider");
    // Without this removal the old module would be reported again, and index 0 would not be the
    // new one.
    fs::remove(ProviderFolder() / "bad.so");

    AddModule("visual_no_cap", "visual.so");
    Discover();
    EXPECT_EQ(Registry().Diagnostics()[0].reportedFilterCount, 1U);
}

// Modules are taken in file name order, so a.so claims the id and b.so is refused as a duplicate,
// with the contested id as detail. The refused library is closed while the first stays loaded.
TEST_F(FilterProviderModules, TheFirstOfTwoModulesOfferingOneFilterWins)
{
    const fs::path first = AddModule("audio_gain", "a.so");
    const fs::path second = AddModule("audio_gain", "b.so");
    Load();
    EXPECT_EQ(DiagnosticOf(first).status, 0);
    const FilterProviderDiagnostic refused = DiagnosticOf(second);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.message, L"Audio filter provider returned a duplicate filter id.");
    EXPECT_EQ(refused.detail, L"test_gain");
    EXPECT_EQ(ProviderKinds(), std::vector<std::wstring>{L"test_gain"});
    EXPECT_TRUE(IsMapped(first));
    EXPECT_FALSE(IsMapped(second));
}

// Loading refuses a visual module when either the capabilities or the backend are lacking, and
// each is tested alone.
TEST_F(FilterProviderModules, VisualFiltersNeedAGraphicsContextWhenLoading)
{
    const fs::path visual = AddModule("visual", "visual.so");
    FilterProviderBackendContext context = LoadingContext();
    context.gpu.capabilities = 0;
    Registry().LoadProviderModules(context);
    EXPECT_EQ(DiagnosticOf(visual).status, 4);
    EXPECT_EQ(DiagnosticOf(visual).reportedFilterCount, 1U);
    EXPECT_FALSE(Registry().IsProviderFilter(L"test_visual"));

    // The whole context is restored first, so the missing backend is the only remaining cause of
    // the second refusal.
    context.gpu = SyntheticGpuContext();
    context.gpu.backend = ORVEX_GPU_BACKEND_NONE;
    Registry().LoadProviderModules(context);
    EXPECT_EQ(DiagnosticOf(visual).status, 4);

    // Discovery lists the filter whatever the context.
    Registry().DiscoverProviderCatalogModules(context);
    EXPECT_EQ(DiagnosticOf(visual).status, 0);
    EXPECT_TRUE(Registry().IsProviderFilter(L"test_visual"));
}

// Status 4 here comes with one accepted filter, unlike the refusals above: the row stays in the
// catalog so stored nodes remain valid, but the module is closed even after loading.
TEST_F(FilterProviderModules, AnUnavailableProviderKeepsItsRowsButIsNeverInstantiable)
{
    const fs::path module = AddModule("availability_4", "unavailable.so");
    for (const bool loading : {false, true})
    {
        SCOPED_TRACE(loading ? "loading" : "discovery");
        loading ? Load() : Discover();
        const FilterProviderDiagnostic diagnostic = DiagnosticOf(module);
        EXPECT_EQ(diagnostic.status, 4);
        EXPECT_EQ(diagnostic.message, L"Test provider needs another graphics device.");
        EXPECT_EQ(diagnostic.providerId, L"test.provider");
        EXPECT_EQ(diagnostic.acceptedFilterCount, 1U);
        EXPECT_TRUE(Registry().IsAudioProviderFilter(L"test_unavailable_gain"));
        // Stored nodes of the filter stay admissible.
        EXPECT_TRUE(ValidateFilterNodeAdmission(FilterNodeOwnerKinds::AudioInput, L"test_unavailable_gain").Succeeded());
        EXPECT_FALSE(IsMapped(module));
        try
        {
            Registry().CreateAudioInstance(L"test_unavailable_gain", L"node", 48000, 2, 480, {});
            // Reaching this line means that no exception was thrown, which has to be reported
            // explicitly or the test would pass.
            ADD_FAILURE() << "created an instance of an unavailable provider";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ(error.what(), "Audio filter provider is not loaded.");
        }
    }
}

} // namespace
