// The source discovery exports as a host meets them: records out of contract refused
// and left as they were, NDI and OMT senders of this process found through the staged
// stand-in runtimes, and the capture catalog of a private Xvfb display.

#include "foundation/platform/ApplicationFolders.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/SourceDiscoveryExports.h"
#include "runtime/media/ndi/NdiBridgeRuntime.h"
#include "runtime/media/ndi/OmtRuntime.h"
#include "runtime/media/ndi/RuntimeFileVerification.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/RuntimeHandleRegistry.h"
#include "runtime/session/RuntimeResult.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/XvfbDisplayName.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// PrivateDisplay passes this to posix_spawn, so Xvfb inherits the environment of the test process.
extern char** environ;

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Runtime;

// Holds a status after its disposal: Take copies the code and the text out, so a test can compare
// them once the runtime's own record is gone.
struct Answer
{
    std::uint32_t code = 0;
    std::wstring message;
};

Answer Take(OrvexRuntimeStatus status)
{
    Answer answer{status.code, {}};
    // The text is copied by its length, so it needs no terminator. A null pointer leaves the
    // message empty.
    if (status.message.data != nullptr)
    {
        answer.message.assign(status.message.data, status.message.data + status.message.length);
    }
    // Disposal has to come after the copy above, which still reads through the status's message
    // pointer.
    DisposeRuntimeStatus(status);
    return answer;
}

// A contract refusal as the host reads it: every message passes the runtime's sanitizer.
std::wstring Contract(std::wstring_view message)
{
    return SanitizeUserVisibleRuntimeText(std::wstring(message));
}

// Copies a view by its length and turns a null pointer into an empty string, so a caller can check
// for absent text with empty().
std::wstring Text(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::wstring() : std::wstring(view.data, view.data + view.length);
}

// An Xvfb server of its own for one test, its display number chosen by the server.
class PrivateDisplay
{
public:
    PrivateDisplay()
    {
        // Both ends are close-on-exec. The copy that the spawn makes on descriptor 3 does not
        // carry that flag, so it is the one Xvfb keeps.
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0)
        {
            // The name stays empty and pid_ stays -1. The destructor then does nothing, and the
            // test stops at its check of Name().
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], 3);
        // With -displayfd the server picks a free number and writes it to descriptor 3, so
        // concurrent runs do not fight over one display. The screen size is the one the catalog
        // test expects back, and -noreset keeps the server from resetting when its last client
        // disconnects.
        std::vector<std::string> arguments = {ORVEX_TEST_XVFB_PROGRAM, "-displayfd", "3", "-screen", "0",
                                              "1280x720x24", "-noreset", "-nolisten", "tcp"};
        std::vector<char*> argv;
        // posix_spawn wants an array of mutable char pointers with a null at the end. The pointers
        // lead into the strings of arguments, which therefore must not change or go away before
        // the spawn.
        for (std::string& argument : arguments)
        {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        // posix_spawn does no PATH search, so the program has to be given as a path. It returns 0
        // on success and an error number otherwise.
        const bool spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        // The parent's write end is closed by now, so a server that dies early leaves the pipe at
        // end of file and not open with no writer to come.
        if (spawned)
        {
            name_ = Orvex::Tests::ReadXvfbDisplayName(pipe[0], std::chrono::seconds(30));
        }
        else
        {
            ::close(pipe[0]);
        }
    }
    ~PrivateDisplay()
    {
        // The guard matters because kill with -1 would signal every process this user may signal.
        // The wait after the signal reaps the child, so no zombie stays behind for the rest of the
        // test run.
        if (pid_ > 0)
        {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    // A copy would hold the same process id, and two destructors would then signal and wait for
    // one server.
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    const std::string& Name() const noexcept { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// Gives each test its own folder, environment, session and runtime handle, so the exports are
// called the way a host calls them, by handle.
class SourceDiscoveryExports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both variables are set before the session is built, so paths it derives from them fall
        // inside the temporary folder.
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        session_ = std::make_shared<ApplicationSession>(
            std::vector<std::wstring>{OrvexSessionTest::DatabaseArgument(folder_)}, ApplicationSessionTables{});
        runtime_.emplace(session_);
    }
    void TearDown() override
    {
        // Both are released while environment_ and folder_ still exist, since those members go
        // only with the fixture itself.
        session_.reset();
        runtime_.reset();
    }

    OrvexRuntimeHandle Handle() const { return runtime_->Handle(); }

    // Members are destroyed in reverse order, so the folder outlives everything declared after it,
    // and the environment is restored before the folder goes.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    std::shared_ptr<ApplicationSession> session_;
    std::optional<OrvexSessionTest::RegisteredRuntime> runtime_;
};

TEST_F(SourceDiscoveryExports, RecordsOutOfContractAreRefusedAndLeftAsTheyWere)
{
    const std::wstring ndiRefusal = Contract(L"NDI source discovery arguments did not match the N1 ABI contract.");
    const std::wstring omtRefusal = Contract(L"OMT source discovery arguments were invalid.");
    struct Discovery
    {
        const char* name;
        std::uint32_t argsSize;
        std::uint32_t snapshotSize;
        std::uint32_t timeout;
    };
    // Each row spoils one value and keeps the others at 8, 32 and 1000, which the NDI sender test
    // below uses with success. A refusal can thus be traced to that one value.
    for (const Discovery& d : {Discovery{"args of 7 bytes", 7, 32, 1000}, Discovery{"a snapshot of 24 bytes", 8, 24, 1000},
                               Discovery{"an NDI time-out of 30001", 8, 32, 30001}})
    {
        const OrvexRuntimeNdiDiscoveryArgs args{d.argsSize, d.timeout};
        OrvexRuntimeNdiSourceDiscoverySnapshot snapshot{};
        // The record in memory has its full size and only this field says otherwise, so the export
        // has to judge by the field.
        snapshot.size = d.snapshotSize;
        // 77 is a marker: a refused call that cleared or filled the record would change it.
        snapshot.count = 77;
        const Answer refused = Take(orvex_runtime_ndi_discover_sources(Handle(), &args, &snapshot));
        EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << d.name;
        EXPECT_EQ(refused.message, ndiRefusal) << d.name;
        EXPECT_EQ(snapshot.count, 77u) << d.name;
    }
    // 999 and 30001 fall outside the accepted range, while the OMT sender test succeeds with 1000.
    // Zero is refused here as well, although NDI discovery accepts it as a time-out.
    for (const std::uint32_t timeout : {999u, 30001u, 0u})
    {
        const OrvexRuntimeOmtDiscoveryArgs args{8, timeout};
        OrvexRuntimeOmtSourceDiscoverySnapshot snapshot{};
        snapshot.size = 32;
        snapshot.count = 77;
        const Answer refused = Take(orvex_runtime_omt_discover_sources(Handle(), &args, &snapshot));
        EXPECT_EQ(refused.message, omtRefusal) << timeout;
        EXPECT_EQ(snapshot.count, 77u) << timeout;
    }
    // Null records must get the same refusal as records of a wrong size, without being read.
    EXPECT_EQ(Take(orvex_runtime_ndi_discover_sources(Handle(), nullptr, nullptr)).message, ndiRefusal);

    OrvexRuntimeCaptureCatalogSnapshot catalog{};
    // One byte short of the 104 that a catalog record carries.
    catalog.size = 103;
    catalog.displayCount = 77;
    EXPECT_EQ(Take(orvex_runtime_capture_get_catalog(Handle(), &catalog)).message,
              Contract(L"Capture catalog snapshot output did not match the C1-BASE-CAPTURE ABI contract."));
    EXPECT_EQ(catalog.displayCount, 77u);

    // The rows below keep only a raw pointer to this text, so it has to outlive them.
    const std::u16string device = u"camera-1";
    struct Page
    {
        const char* name;
        OrvexRuntimeCameraConfigPageArgs args;
    };
    // Again one fault per row: no device id, a 1 in the fifth field, or a size of 24 where the
    // other rows have 32. Both configuration exports get the same record, but each refuses it in
    // its own words.
    for (const Page& p : {Page{"a null device id", {32, 0, nullptr, 0, 0, 0}},
                          Page{"reserved 1", {32, 0, device.c_str(), 0, 1, 0}},
                          Page{"a record of 24 bytes", {24, 0, device.c_str(), 0, 0, 0}}})
    {
        EXPECT_EQ(Take(orvex_runtime_camera_open_video_config(Handle(), &p.args)).message,
                  Contract(L"Camera video configuration arguments did not match the C1-CAMERA ABI contract."))
            << p.name;
        EXPECT_EQ(Take(orvex_runtime_camera_open_crossbar_config(Handle(), &p.args)).message,
                  Contract(L"Camera crossbar configuration arguments did not match the C1-CAMERA ABI contract."))
            << p.name;
    }
}

TEST_F(SourceDiscoveryExports, AnNdiSenderOfThisProcessIsFoundAndTheViewIsFreedByItsDispose)
{
    std::filesystem::path bridge;
    std::filesystem::path runtime;
    ASSERT_TRUE(Media::ResolveLockedNdiBridgeRuntimePaths(Orvex::Platform::Foundation::ResolveRuntimePayloadRoot(), bridge,
                                                           runtime)
                    .Succeeded());
    Media::NdiBridgeRuntime sending(bridge, runtime);
    Media::NdiBridgeSenderSettings settings;
    settings.name = L"Discovery Camera";
    Media::NdiBridgeSenderHandle sender{};
    // The sender has to exist before the search and stay until its results are read, so it is
    // destroyed only after the snapshot has been disposed.
    ASSERT_TRUE(sending.CreateSender(settings, sender).Succeeded());

    const OrvexRuntimeNdiDiscoveryArgs args{8, 1000};
    OrvexRuntimeNdiSourceDiscoverySnapshot snapshot{};
    // The caller fills in the size before the call. The export compares it with the contract and
    // refuses a mismatch.
    snapshot.size = sizeof(snapshot);
    const Answer found = Take(orvex_runtime_ndi_discover_sources(Handle(), &args, &snapshot));
    ASSERT_EQ(found.code, 0u) << std::string(found.message.begin(), found.message.end());
    ASSERT_NE(snapshot.owner, nullptr);
    bool listed = false;
    for (std::uint64_t i = 0; i < snapshot.count; ++i)
    {
        EXPECT_EQ(snapshot.sources[i].size, 56u);
        // NDI names usually carry the machine name around the sender's, so a part of the name is
        // searched for. Other senders may be listed too, which is why no exact count is expected.
        if (Text(snapshot.sources[i].name).find(L"Discovery Camera") != std::wstring::npos)
        {
            listed = true;
            EXPECT_FALSE(Text(snapshot.sources[i].address).empty());
        }
    }
    EXPECT_TRUE(listed);
    // The listed sources are released here, so every read of them has to come before this call.
    orvex_runtime_ndi_source_discovery_snapshot_dispose(&snapshot);
    // Dispose empties the record but leaves its size valid, and the same record is used for a
    // second search below.
    EXPECT_EQ(snapshot.size, 32u);
    EXPECT_EQ(snapshot.owner, nullptr);
    EXPECT_EQ(snapshot.count, 0u);
    EXPECT_TRUE(sending.DestroySender(sender).Succeeded());

    // Nothing to find: success with no array, and still an owner to dispose.
    const OrvexRuntimeNdiDiscoveryArgs firstLook{8, 0};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Take(orvex_runtime_ndi_discover_sources(Handle(), &firstLook, &snapshot)).code, 0u);
    EXPECT_EQ(snapshot.count, 0u);
    EXPECT_EQ(snapshot.sources, nullptr);
    EXPECT_NE(snapshot.owner, nullptr);
    orvex_runtime_ndi_source_discovery_snapshot_dispose(&snapshot);
}

TEST_F(SourceDiscoveryExports, AnOmtSenderOfThisProcessIsFound)
{
    Media::OmtRuntimePaths paths;
    ASSERT_TRUE(Media::ResolveLockedOmtRuntimePaths(session_->PayloadRoot(), paths).Succeeded());
    Media::OmtRuntime sending(paths);
    // The runtime is loaded explicitly before a sender is created, a step the NDI bridge above
    // does without.
    ASSERT_TRUE(sending.Load().Succeeded());
    Media::OmtSenderHandle sender;
    ASSERT_TRUE(sending.CreateSender({L"Export Discovery Camera", Media::OmtQuality::High}, sender).Succeeded());

    const OrvexRuntimeOmtDiscoveryArgs args{8, 1000};
    OrvexRuntimeOmtSourceDiscoverySnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    const Answer found = Take(orvex_runtime_omt_discover_sources(Handle(), &args, &snapshot));
    ASSERT_EQ(found.code, 0u) << std::string(found.message.begin(), found.message.end());
    bool listed = false;
    for (std::uint64_t i = 0; i < snapshot.count; ++i)
    {
        // The address is compared whole: a fixed prefix followed by the sender's name. Once one
        // source matches, listed stays true whatever follows.
        listed = listed || Text(snapshot.sources[i].address) == L"omt://stub/Export Discovery Camera";
    }
    EXPECT_TRUE(listed);
    orvex_runtime_omt_source_discovery_snapshot_dispose(&snapshot);
    EXPECT_EQ(snapshot.owner, nullptr);
    EXPECT_TRUE(sending.DestroySender(sender).Succeeded());
}

// The display of a private server is listed as the host's dialogs show it, and the
// three choice lists come with it.
TEST_F(SourceDiscoveryExports, TheCaptureCatalogListsTheDisplayAndTheChoiceLists)
{
    const PrivateDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    // The session already exists at this point, so the test also relies on the display being
    // looked up when the catalog is asked for, not when the session starts.
    environment_.Set("DISPLAY", display.Name());

    OrvexRuntimeCaptureCatalogSnapshot catalog{};
    catalog.size = sizeof(catalog);
    const Answer answered = Take(orvex_runtime_capture_get_catalog(Handle(), &catalog));
    ASSERT_EQ(answered.code, 0u) << std::string(answered.message.begin(), answered.message.end());
    // Stops the test before displays[0] is read from an empty list.
    ASSERT_EQ(catalog.displayCount, 1u);
    const OrvexRuntimeCaptureDisplayView& screen = catalog.displays[0];
    EXPECT_EQ(screen.size, 104u);
    EXPECT_EQ(Text(screen.name), L"Display 1");
    EXPECT_EQ(Text(screen.id), L"display:" + Text(screen.nativeId));
    EXPECT_EQ(screen.x, 0);
    EXPECT_EQ(screen.y, 0);
    EXPECT_EQ(screen.width, 1280u);
    EXPECT_EQ(screen.height, 720u);
    EXPECT_EQ(screen.isMain, 1u);
    EXPECT_EQ(catalog.displayCaptureAvailable, 1u);
    // No client has opened a window on the private server, so the window list is empty and its
    // array pointer is null.
    EXPECT_EQ(catalog.windowCount, 0u);
    EXPECT_EQ(catalog.windows, nullptr);

    // The options are borrowed from the catalog, so the loop has to finish before the catalog is
    // disposed.
    struct List
    {
        const OrvexRuntimeCaptureMethodOptionView* options;
        std::uint64_t count;
        std::vector<std::wstring> ids;
    };
    for (const List& list :
         {List{catalog.displayCaptureMethods, catalog.displayCaptureMethodCount, {L"Automatic", L"PlatformPrimary"}},
          List{catalog.windowCaptureMethods, catalog.windowCaptureMethodCount, {L"Automatic", L"PlatformNative"}},
          List{catalog.windowMatchPriorities,
               catalog.windowMatchPriorityCount,
               {L"WindowTitleMustMatch", L"MatchTitleOtherwiseWindowClass", L"MatchTitleOtherwiseExecutable"}}})
    {
        // A mismatch has to stop the test here, because the loop below indexes ids by the
        // catalog's own count.
        ASSERT_EQ(list.count, list.ids.size());
        for (std::uint64_t i = 0; i < list.count; ++i)
        {
            EXPECT_EQ(list.options[i].size, 96u);
            // An option's value is its place in the list: in the match priorities,
            // MatchTitleOtherwiseWindowClass stands second and has value 1.
            EXPECT_EQ(list.options[i].value, i);
            EXPECT_EQ(Text(list.options[i].id), list.ids[i]);
            EXPECT_FALSE(Text(list.options[i].label).empty());
        }
    }
    orvex_runtime_capture_catalog_snapshot_dispose(&catalog);
    EXPECT_EQ(catalog.size, 104u);
    EXPECT_EQ(catalog.owner, nullptr);
    EXPECT_EQ(catalog.displayCount, 0u);
}

} // namespace
