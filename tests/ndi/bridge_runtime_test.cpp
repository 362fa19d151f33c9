// The NDI bridge loaded as the runtime loads it and driven through its exports, over
// the stand-in NDI runtimes. The bridge keeps a runtime for the life of its process,
// so every case that initializes runs in a fresh process of its own.

#include "tests/ndi/NdiBridgeTestSupport.h"
#include "tests/support/SharedLibraryChecks.h"
#include "tests/support/TemporaryFolder.h"

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Tests::Ndi;
namespace fs = std::filesystem;

TEST(NdiBridgeExports, OnlyTheBridgeFunctionsLeaveTheLibrary)
{
    const auto symbols = Orvex::Tests::DefinedDynamicSymbols(ORVEX_TEST_NDI_BRIDGE_LIBRARY);
    // With no symbols the loop below would check nothing and still pass.
    ASSERT_FALSE(symbols.empty());
    for (const auto& [name, kind] : symbols)
    {
        // rfind with a start position of 0 can match only at the beginning of the name, so the
        // prefix further inside a name gives npos and fails.
        EXPECT_EQ(name.rfind("OrvexNdi_", 0), 0u) << name << " " << kind;
    }
    EXPECT_TRUE(symbols.contains("OrvexNdi_Initialize"));
}

TEST(NdiBridgeExports, PublicHeaderCompilesAsC)
{
    std::string output;
    // What the compile step wrote to output is shown only when the result is not 0.
    EXPECT_EQ(Orvex::Tests::CompileHeaderAsC("orvex/ndi/ndi_bridge.h", {ORVEX_TEST_NDI_BRIDGE_INCLUDE_DIR}, output), 0)
        << output;
}

TEST(NdiBridgeRuntime, AbiVersionIsFixedAndLeavesTheErrorAlone)
{
    InFreshProcess(
        []
        {
            const Bridge& bridge = TheBridge();
            // The version is asked for in three states: untouched, after a failed initialize and
            // after a successful one. In the second state the text is read after abiVersion, which
            // shows that the call did not replace it.
            EXPECT_EQ(bridge.abiVersion(), 196608);
            EXPECT_EQ(bridge.LastError(), u"No NDI bridge error.");
            EXPECT_EQ(bridge.initialize(nullptr), -2);
            EXPECT_EQ(bridge.abiVersion(), 196608);
            EXPECT_EQ(bridge.LastError(), u"NDI components could not be prepared.");
            const std::u16string path = Utf16(StubPath("stub"));
            EXPECT_EQ(bridge.initialize(path.c_str()), 0);
            EXPECT_EQ(bridge.abiVersion(), 196608);
        });
}

TEST(NdiBridgeRuntime, UnusablePathsLoadNothing)
{
    InFreshProcess(
        []
        {
            const Bridge& bridge = TheBridge();
            const std::u16string folder = Utf16(fs::path(ORVEX_TEST_NDI_STUB_DIR) / "stub");
            // The folder exists and only the file in it is absent, so this case differs from the
            // folder itself being passed as the runtime.
            const std::u16string missing = Utf16(fs::path(ORVEX_TEST_NDI_STUB_DIR) / "stub" / "absent.so");
            // A high surrogate followed by an ordinary letter is not valid UTF-16, so this path
            // cannot be converted. It gets -99, apart from the -2 of an empty path and the -3 of a
            // file that cannot be loaded. The closing 0 is written out because a braced list adds
            // no terminator.
            const char16_t surrogate[] = {u'/', u't', 0xD800, u'x', 0};
            struct Case
            {
                const char16_t* path;
                int code;
                std::u16string error;
            };
            // The table holds bare pointers into folder and missing, so both strings have to
            // outlive the loop.
            const Case cases[] = {
                {nullptr, -2, u"NDI components could not be prepared."},
                {u"", -2, u"NDI components could not be prepared."},
                {surrogate, -99, u"NDI operation could not be completed."},
                {folder.c_str(), -3, u"NDI components are unavailable."},
                {missing.c_str(), -3, u"NDI components are unavailable."},
            };
            for (const Case& c : cases)
            {
                EXPECT_EQ(bridge.initialize(c.path), c.code);
                EXPECT_EQ(bridge.LastError(), c.error);
            }
            // The 'k' is a marker: a refused version call must leave the buffer alone and not even
            // write an empty string.
            char16_t buffer[8] = {u'k', 0};
            EXPECT_EQ(bridge.version(buffer, 8), -1);
            EXPECT_EQ(buffer[0], u'k');
            EXPECT_EQ(bridge.LastError(), u"NDI bridge is not initialized.");
            EXPECT_EQ(InitializeCalls("stub"), -1);
        });
}

TEST(NdiBridgeRuntime, RuntimesThatCannotServeAreUnloadedAgain)
{
    InFreshProcess(
        []
        {
            const Bridge& bridge = TheBridge();
            const std::u16string withoutFree = Utf16(StubPath("stub-without-free-metadata"));
            // The text is the same as for a file that cannot be loaded; only the code, -4 instead
            // of -3, tells that a needed function is missing.
            EXPECT_EQ(bridge.initialize(withoutFree.c_str()), -4);
            EXPECT_EQ(bridge.LastError(), u"NDI components are unavailable.");
            EXPECT_EQ(InitializeCalls("stub-without-free-metadata"), -1);

            const std::u16string failing = Utf16(StubPath("stub-initialize-fails"));
            // This runtime has the functions the bridge needs but refuses to start, hence a code
            // and a text of its own. The -1 two lines below shows that it was unloaded after the
            // refusal.
            EXPECT_EQ(bridge.initialize(failing.c_str()), -5);
            EXPECT_EQ(bridge.LastError(), u"NDI components could not be started.");
            EXPECT_EQ(InitializeCalls("stub-initialize-fails"), -1);

            // Nothing stayed loaded, so another runtime is welcome.
            const std::u16string good = Utf16(StubPath("stub"));
            EXPECT_EQ(bridge.initialize(good.c_str()), 0);
            EXPECT_EQ(InitializeCalls("stub"), 1);
        });
}

TEST(NdiBridgeRuntime, OptionalFunctionsMayBeMissing)
{
    InFreshProcess(
        []
        {
            const Bridge& bridge = TheBridge();
            const std::u16string path = Utf16(StubPath("stub-without-optional"));
            EXPECT_EQ(bridge.initialize(path.c_str()), 0);
            // The buffer starts with text so that the 0 found afterwards proves an empty string
            // was written. Without the optional functions, version still succeeds.
            char16_t buffer[8] = {u'x', u'y', 0};
            EXPECT_EQ(bridge.version(buffer, 8), 0);
            EXPECT_EQ(buffer[0], 0);
        });
}

TEST(NdiBridgeRuntime, VersionTextIsDecodedAndCopiedUnderTheBufferRules)
{
    InFreshProcess(
        []
        {
            const Bridge& bridge = TheBridge();
            const std::u16string path = Utf16(StubPath("stub"));
            ASSERT_EQ(bridge.initialize(path.c_str()), 0);
            char16_t buffer[64] = {};
            EXPECT_EQ(bridge.version(buffer, 64), 0);
            // The last character takes two bytes in UTF-8, so widening the runtime's text byte by
            // byte would give two wrong characters here.
            EXPECT_EQ(std::u16string(buffer), u"NDI stand-in 6.0 \u00e9");
            // The capacity includes the terminating zero: 4 leaves room for the three characters
            // of "NDI". The text is cut and ended properly although the call reports -7.
            EXPECT_EQ(bridge.version(buffer, 4), -7);
            EXPECT_EQ(std::u16string(buffer), u"NDI");
            EXPECT_EQ(bridge.LastError(), u"Output buffer is too small.");
            EXPECT_EQ(bridge.version(nullptr, 64), -2);
            EXPECT_EQ(bridge.LastError(), u"Output buffer is missing.");
        });
}

TEST(NdiBridgeRuntime, OneRuntimeFileServesTheProcess)
{
    InFreshProcess(
        []
        {
            const Bridge& bridge = TheBridge();
            const fs::path stub = StubPath("stub");
            const std::u16string path = Utf16(stub);
            ASSERT_EQ(bridge.initialize(path.c_str()), 0);

            // Other spellings of the same file: dot elements, a symbolic link, a path
            // relative to the current folder.
            Orvex::Tests::TemporaryFolder folder;
            fs::create_symlink(stub, folder.Path() / "linked.so");
            const std::u16string dotted = Utf16(stub.parent_path() / ".." / "stub" / "." / "libndi.so");
            const std::u16string linked = Utf16(folder.Path() / "linked.so");
            EXPECT_EQ(bridge.initialize(dotted.c_str()), 0);
            EXPECT_EQ(bridge.initialize(linked.c_str()), 0);
            // The current folder belongs to the whole process, so it is saved here and put back
            // after the one call that needs it. The name passed has no slash, and dlopen by itself
            // would look for such a name on the library search path, not in the current folder.
            const fs::path before = fs::current_path();
            fs::current_path(stub.parent_path());
            EXPECT_EQ(bridge.initialize(u"libndi.so"), 0);
            fs::current_path(before);
            // Four successful initialize calls have been made by now, yet the runtime was started
            // once.
            EXPECT_EQ(InitializeCalls("stub"), 1);

            const std::u16string other = Utf16(StubPath("stub-other"));
            EXPECT_EQ(bridge.initialize(other.c_str()), -8);
            EXPECT_EQ(bridge.LastError(), u"NDI components are already in use.");

            // One shutdown undoes any number of initializations.
            EXPECT_EQ(bridge.shutdown(), 0);
            EXPECT_EQ(DestroyCalls("stub"), 1);
            char16_t buffer[8] = {};
            EXPECT_EQ(bridge.version(buffer, 8), -1);
            // A repeated shutdown succeeds without reaching the runtime, so the destroy count
            // stays at 1.
            EXPECT_EQ(bridge.shutdown(), 0);
            EXPECT_EQ(DestroyCalls("stub"), 1);

            // Shut down, the runtime stays loaded and still excludes another file; the
            // same file starts again without being loaded again.
            EXPECT_EQ(bridge.initialize(other.c_str()), -8);
            EXPECT_EQ(InitializeCalls("stub-other"), -1);
            EXPECT_EQ(bridge.initialize(path.c_str()), 0);
            // The count goes on from the first start, 1 to 2, as the same loaded runtime is
            // started again.
            EXPECT_EQ(InitializeCalls("stub"), 2);
            // -7 instead of the earlier -1 shows that version reaches the runtime again; its text
            // is merely longer than the seven characters that fit.
            EXPECT_EQ(bridge.version(buffer, 8), -7);
        });
}

TEST(NdiBridgeRuntime, ShutdownBeforeInitializeIsANoOp)
{
    InFreshProcess(
        []
        {
            const Bridge& bridge = TheBridge();
            // Leaves a failure text behind first, so that the effect of the successful shutdown on
            // it can be seen.
            EXPECT_EQ(bridge.initialize(u""), -2);
            EXPECT_EQ(bridge.shutdown(), 0);
            // A success clears the thread's own text; the shared copy remains.
            EXPECT_EQ(bridge.LastError(), u"NDI components could not be prepared.");
        });
}

TEST(NdiBridgeRuntime, InitializationsRacingFromTwoThreadsStartTheRuntimeOnce)
{
    InFreshProcess(
        []
        {
            const Bridge& bridge = TheBridge();
            const std::u16string path = Utf16(StubPath("stub"));
            // -100 differs from the expected 0, so a thread that stored no result would be
            // noticed.
            int results[2] = {-100, -100};
            std::thread first([&] { results[0] = bridge.initialize(path.c_str()); });
            std::thread second([&] { results[1] = bridge.initialize(path.c_str()); });
            // Both threads use path and results by reference, so they must end before the results
            // are read and the locals go away.
            first.join();
            second.join();
            EXPECT_EQ(results[0], 0);
            EXPECT_EQ(results[1], 0);
            EXPECT_EQ(InitializeCalls("stub"), 1);
        });
}

TEST(NdiBridgeLastError, TruncatesToTheCapacityAndReportsIt)
{
    InFreshProcess(
        []
        {
            const Bridge& bridge = TheBridge();
            const std::u16string missing = Utf16(fs::path(ORVEX_TEST_NDI_STUB_DIR) / "absent.so");
            ASSERT_EQ(bridge.initialize(missing.c_str()), -3);
            char16_t buffer[40];
            // Filling the buffer with a marker shows how far the bridge writes.
            std::fill(std::begin(buffer), std::end(buffer), u'#');
            // A capacity of 10 gives the nine characters of "NDI compo" and a zero in elements 0
            // to 9; element 10 must keep its marker.
            EXPECT_EQ(bridge.lastError(buffer, 10), -7);
            EXPECT_EQ(std::u16string(buffer), u"NDI compo");
            EXPECT_EQ(buffer[10], u'#');
            EXPECT_EQ(bridge.LastError(), u"Output buffer is too small.");

            // The truncation became the last error itself and replaced the text being read, so the
            // failure has to be produced again.
            ASSERT_EQ(bridge.initialize(missing.c_str()), -3);
            const std::u16string text = u"NDI components are unavailable.";
            // The text has 31 characters, so a capacity of 32 is an exact fit and counts as
            // success.
            EXPECT_EQ(bridge.lastError(buffer, static_cast<int32_t>(text.size() + 1)), 0);
            EXPECT_EQ(std::u16string(buffer), text);

            // A capacity of zero or less is treated like a null buffer, with -2, and not as a
            // buffer that is too small.
            for (const int32_t capacity : {0, -1})
            {
                EXPECT_EQ(bridge.lastError(buffer, capacity), -2);
                EXPECT_EQ(bridge.LastError(), u"Output buffer is missing.");
            }
            EXPECT_EQ(bridge.lastError(nullptr, 10), -2);
            EXPECT_EQ(bridge.LastError(), u"Output buffer is missing.");
        });
}

TEST(NdiBridgeLastError, ThreadsShareTheLastFailureButKeepTheirOwn)
{
    InFreshProcess(
        []
        {
            const Bridge& bridge = TheBridge();
            ASSERT_EQ(bridge.initialize(nullptr), -2);
            std::u16string seenElsewhere;
            std::thread other(
                [&]
                {
                    // The order matters: this thread reads the shared text while it has no failure
                    // of its own, and only then causes one through version.
                    seenElsewhere = bridge.LastError();
                    char16_t buffer[8] = {};
                    bridge.version(buffer, 8);
                });
            // Joining first makes the other thread's failure certain to be the later one when this
            // thread reads its text.
            other.join();
            EXPECT_EQ(seenElsewhere, u"NDI components could not be prepared.");
            // This thread's own text wins over the other thread's later failure once;
            // then the shared copy shows that failure.
            EXPECT_EQ(bridge.LastError(), u"NDI components could not be prepared.");
            EXPECT_EQ(bridge.LastError(), u"NDI bridge is not initialized.");
            EXPECT_EQ(bridge.LastError(), u"NDI bridge is not initialized.");
        });
}

} // namespace
