// The DeckLink probe over stand-in driver libraries: a driver that answers, one whose
// factory finds nothing, one without the factory, and paths that hold no library.
#include "runtime/output/DeckLinkRuntimeProbe.h"

#include "foundation/platform/DynamicModules.h"
#include "runtime/output/OutputCoordinator.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

using namespace Orvex::Native::Output;
namespace fs = std::filesystem;

fs::path Stub(const char* name)
{
    return fs::path(ORVEX_TEST_DECKLINK_STUB_DIR) / (std::string("libDeckLinkAPI-") + name + ".so");
}

// Loads the library a second time to read a counter kept in the library's own memory. The figure
// covers earlier probes only while another handle keeps the library loaded; after a full unload a
// new load would count afresh. A library that cannot be loaded, or that lacks the counter
// function, gives 0, just like one that released nothing.
std::uint32_t Releases(const fs::path& library)
{
    namespace Modules = Orvex::Platform::Foundation;
    Modules::DynamicModuleHandle module = nullptr;
    if (!Modules::LoadDynamicModule(library, module).succeeded)
    {
        return 0;
    }
    void* symbol = nullptr;
    Modules::ResolveDynamicModuleSymbol(module, "DeckLinkStubReleaseCount", symbol);
    // The call has to come before the unload, since the function's address is good only while the
    // library is loaded.
    const std::uint32_t count = symbol != nullptr ? reinterpret_cast<std::uint32_t (*)()>(symbol)() : 0;
    Modules::UnloadDynamicModule(module);
    return count;
}

TEST(DeckLinkRuntimeProbe, ADriverThatAnswersIsOfferedAndItsIteratorReleased)
{
    // Keeps the library loaded so that the release count survives the probe's unload.
    namespace Modules = Orvex::Platform::Foundation;
    Modules::DynamicModuleHandle kept = nullptr;
    ASSERT_TRUE(Modules::LoadDynamicModule(Stub("iterator"), kept).succeeded);

    fs::path runtime;
    // Resolving probes the driver too: this is the first of the two releases counted below, and
    // the direct probe makes the second.
    ASSERT_TRUE(ResolveLockedDeckLinkRuntimeRoot({}, runtime, Stub("iterator")).Succeeded());
    EXPECT_EQ(runtime, Stub("iterator"));
    const DeckLinkRuntimeProbe probe = ProbeLockedDeckLinkRuntime(runtime);
    EXPECT_TRUE(probe.result.Succeeded());
    EXPECT_EQ(probe.runtimePath, runtime);
    EXPECT_EQ(probe.displayName, L"Desktop Video driver");
    EXPECT_EQ(Releases(Stub("iterator")), 2u) << "one release per probe";
    EXPECT_TRUE(LockedDeckLinkRuntimeBinaries().empty());
    Modules::UnloadDynamicModule(kept);
}

TEST(DeckLinkRuntimeProbe, EachUnusableDriverHasItsOwnAnswer)
{
    const Orvex::Tests::TemporaryFolder folder;
    // A framework is a directory with the library inside it. The copy of "none" must therefore get
    // the same answer as "none" itself.
    const fs::path framework = folder.Path() / "DeckLinkAPI.framework";
    fs::create_directories(framework);
    fs::copy_file(Stub("none"), framework / "DeckLinkAPI");
    const fs::path text = folder.Path() / "notes.so";
    std::ofstream(text) << "not a library";

    struct Case
    {
        fs::path path;
        std::wstring message;
    };
    // Three answers are told apart: the library loads but its factory finds nothing, the library
    // loads without the factory, and nothing can be loaded at all. The empty path belongs to the
    // last group.
    const Case cases[] = {
        {Stub("none"), L"DeckLink output is unavailable. Install or update the Desktop Video driver."},
        {framework, L"DeckLink output is unavailable. Install or update the Desktop Video driver."},
        {Stub("missing"), L"DeckLink output components are not compatible."},
        {text, L"DeckLink output components are unavailable."},
        {folder.Path() / "absent.so", L"DeckLink output components are unavailable."},
        {{}, L"DeckLink output components are unavailable."},
    };
    for (const Case& c : cases)
    {
        const DeckLinkRuntimeProbe probe = ProbeLockedDeckLinkRuntime(c.path);
        EXPECT_EQ(probe.result.code, OutputErrorCode::Unavailable) << c.path;
        EXPECT_EQ(probe.result.message, c.message) << c.path;
    }

    // At the fixed place only a usable driver counts.
    fs::path runtime = "left over";
    // The path goes in filled, so finding it empty afterwards proves that a failed resolve clears
    // it.
    const OutputResult resolved = ResolveLockedDeckLinkRuntimeRoot({}, runtime, Stub("none"));
    EXPECT_EQ(resolved.message, L"DeckLink output is unavailable. Install the Desktop Video driver.");
    EXPECT_TRUE(runtime.empty());
}

TEST(DeckLinkRuntimeProbe, WithoutTheDriverTheCoordinatorOffersNoDeckLinkOutput)
{
    if (fs::exists(DeckLinkDriverLibraryPath))
    {
        GTEST_SKIP() << "a DeckLink driver is installed";
    }
    OutputCoordinator coordinator;
    // An empty configuration is enough here, as the dependency snapshot needs neither a graphics
    // nor an audio session.
    ASSERT_TRUE(coordinator.Start({}).Succeeded());
    const OutputDependencySnapshot dependencies = coordinator.DependencySnapshot();
    EXPECT_FALSE(dependencies.deckLinkAvailable);
    EXPECT_FALSE(dependencies.deckLinkOutputAvailable);
    EXPECT_EQ(dependencies.deckLinkResult.message, L"DeckLink output is unavailable. Install the Desktop Video driver.");
    EXPECT_EQ(dependencies.deckLinkComponentName, L"Desktop Video driver");
    coordinator.Stop();
}

} // namespace
