// The camera library binding against the real library (with synthetic devices) and
// stand-in libraries that show refusals the real one cannot.
#include "runtime/media/capture/camera/CameraNativeRuntime.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace Orvex::Native::Media;
using Orvex::Tests::ScopedEnvironment;
using Orvex::Tests::TemporaryFolder;

// Each variant is a folder of its own under the configured roots, so a test chooses a library
// build by folder name while the file name stays the same.
fs::path Root(const char* variant)
{
    return fs::path(ORVEX_TEST_CAMERA_ROOTS) / variant;
}

// The file name must be exactly this one: the binding refuses even a loadable library that is
// called something else.
fs::path Library(const char* variant)
{
    return Root(variant) / "Orvex.Camera.Native.so";
}

// Whether the process has `path` mapped now, without mapping it.
bool IsMapped(const fs::path& path)
{
    // RTLD_NOLOAD makes dlopen answer only for a module that is already in the process, so asking
    // the question cannot change the answer.
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
    {
        return false;
    }
    // A successful dlopen with RTLD_NOLOAD still adds a reference. Without this release, one check
    // would keep the module mapped after the binding unloads it, and later checks would wrongly
    // answer true.
    dlclose(handle);
    return true;
}

// The stream is closed by its destructor on return, so the text is completely written before the
// caller hands the path on. The folder must exist already.
void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream stream(path, std::ios::binary);
    stream << text;
}

// Runs the lookup first on an empty folder and then on a real root, with the same output variable,
// to show that only success writes the path.
TEST(CameraSourceBinding, PathResolutionNeedsTheLibraryInTheRoot)
{
    TemporaryFolder empty;
    // A recognisable value, so that the check after the failed lookup can tell an output left
    // alone from one that was cleared.
    fs::path path = "untouched";
    const MediaResult missing = ResolveCameraNativeRuntimePath(empty.Path(), path);
    EXPECT_EQ(missing.code, MediaErrorCode::Unavailable);
    EXPECT_EQ(missing.message, L"Camera support is unavailable.");
    EXPECT_EQ(missing.messageKey, L"native.2e6bbb21c99c8d93");
    EXPECT_TRUE(missing.detail.empty());
    EXPECT_EQ(missing.nativeCode, 0u);
    EXPECT_EQ(path, fs::path("untouched"));

    ASSERT_TRUE(ResolveCameraNativeRuntimePath(Root("real"), path).Succeeded());
    EXPECT_EQ(path, fs::absolute(Library("real")));
    EXPECT_EQ(CameraNativeModuleFileName(), L"Orvex.Camera.Native.so");
}

// Each refused file fails for one reason only. All share the Unavailable code, so the message is
// what tells a file turned away beforehand from one that could not be loaded as a library.
TEST(CameraSourceBinding, LoadRefusesFilesThatAreNotTheLibrary)
{
    TemporaryFolder folder;
    // The content is the real library, so a refusal can only come from the file name.
    fs::copy_file(Library("real"), folder.Path() / "Other.so");
    fs::create_directory(folder.Path() / "folder");
    // A directory with the right name shows that the existence of the path is not enough.
    fs::create_directory(folder.Path() / "folder" / "Orvex.Camera.Native.so");
    fs::create_directory(folder.Path() / "text");
    // The right name on a regular file gets past the checks that stop the other three cases, which
    // is why this case expects the other message.
    WriteText(folder.Path() / "text" / "Orvex.Camera.Native.so", "not a library");
    fs::create_directory(folder.Path() / "link");
    fs::create_symlink(Library("real"), folder.Path() / "link" / "Orvex.Camera.Native.so");

    struct Case
    {
        fs::path path;
        const wchar_t* message;
    };
    const Case cases[] = {
        {folder.Path() / "absent" / "Orvex.Camera.Native.so", L"Orvex Camera support is unavailable."},
        {folder.Path() / "folder" / "Orvex.Camera.Native.so", L"Orvex Camera support is unavailable."},
        // Loadable, but under another name.
        {folder.Path() / "Other.so", L"Orvex Camera support is unavailable."},
        {folder.Path() / "text" / "Orvex.Camera.Native.so",
         L"Orvex Camera support does not match this application build."},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.path.string());
        // A new binding for each case keeps the outcome of one load from influencing the next.
        CameraNativeRuntime binding(entry.path);
        const MediaResult result = binding.Load();
        EXPECT_EQ(result.code, MediaErrorCode::Unavailable);
        EXPECT_EQ(result.message, entry.message);
        EXPECT_FALSE(binding.IsLoaded());
    }
    // A link to the library counts as the library.
    CameraNativeRuntime linked(folder.Path() / "link" / "Orvex.Camera.Native.so");
    EXPECT_TRUE(linked.Load().Succeeded());
}

// One binding fails on an incomplete library and then succeeds after the file is exchanged, so a
// failed load must leave neither a mapping nor a remembered failure behind.
TEST(CameraSourceBinding, AMissingExportFailsTheLoadAndTheNextCallLoadsAgain)
{
    TemporaryFolder folder;
    const fs::path path = folder.Path() / "Orvex.Camera.Native.so";
    // The incomplete build is copied to a temporary path because the file is replaced later in the
    // test; the shared variant folder must stay as it is.
    fs::copy_file(Library("without-crossbar"), path);

    CameraNativeRuntime binding(path);
    const MediaResult missing = binding.Load();
    EXPECT_EQ(missing.code, MediaErrorCode::Unavailable);
    // The export's name is a technical text: the media results give the generic sentence.
    EXPECT_EQ(missing.message, GenericMediaFailureMessage);
    EXPECT_FALSE(binding.IsLoaded());
    // The module must be gone before the file is exchanged. If it were still mapped, opening the
    // same path again could return the old module instead of reading the new file.
    EXPECT_FALSE(IsMapped(path));

    // The complete library in the same place: the next call tries the whole load again.
    fs::copy_file(Library("standard"), folder.Path() / "complete.so");
    // The rename puts a finished file in place of the old one in a single step, rather than
    // writing over the old file's contents.
    fs::rename(folder.Path() / "complete.so", path);
    std::vector<CameraNativeDevice> devices;
    // Load is not called again here: enumerating on an unloaded binding loads the library by
    // itself.
    ASSERT_TRUE(binding.EnumerateDevices(devices).Succeeded());
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].uniqueId, L"stand-in:1");
    EXPECT_EQ(devices[0].name, L"Stand-in Camera");
    EXPECT_TRUE(devices[0].isAppleDeviceScreen);
}

// Tries the neighbours on both sides of 9, so a check for a minimum or a maximum version would let
// one of them through. The refusal has its own message and must also unmap the module that was
// opened to read its version.
TEST(CameraSourceBinding, OnlyVersionNineLoads)
{
    for (const char* variant : {"version-8", "version-10"})
    {
        SCOPED_TRACE(variant);
        CameraNativeRuntime binding(Library(variant));
        const MediaResult result = binding.Load();
        EXPECT_EQ(result.code, MediaErrorCode::Unavailable);
        EXPECT_EQ(result.message, L"Camera support does not match this application version.");
        EXPECT_FALSE(binding.IsLoaded());
        EXPECT_FALSE(IsMapped(Library(variant)));
    }
}

// The cancel function is asked before the library is loaded, so a canceled call leaves the binding
// unloaded but still usable. The two enumerations are told apart by their message keys.
TEST(CameraSourceBinding, ACancelThatAnswersTrueLoadsNothing)
{
    CameraNativeRuntime binding(Library("standard"));
    // The list starts with a stale entry so that the empty list after the canceled call proves
    // that the output was cleared, not merely left alone.
    std::vector<CameraNativeDevice> devices{CameraNativeDevice{L"stale", L"stale", false}};
    const MediaResult devicesCanceled = binding.EnumerateDevices(devices, [] { return true; });
    EXPECT_EQ(devicesCanceled.code, MediaErrorCode::Cancelled);
    EXPECT_EQ(devicesCanceled.messageKey, L"camera.source.devices.canceled");
    EXPECT_EQ(devicesCanceled.message,
              L"Camera information could not be loaded. Check the camera connection and try again.");
    EXPECT_TRUE(devices.empty());

    std::vector<CameraNativeCapabilityRecord> formats;
    const MediaResult formatsCanceled = binding.EnumerateCapabilities(L"stand-in:1", formats, [] { return true; });
    EXPECT_EQ(formatsCanceled.code, MediaErrorCode::Cancelled);
    EXPECT_EQ(formatsCanceled.messageKey, L"camera.source.capabilities.canceled");
    EXPECT_FALSE(binding.IsLoaded());

    // The same binding is used again with a cancel function that answers false, which shows that
    // the earlier cancellations did not stick.
    EXPECT_TRUE(binding.EnumerateDevices(devices, [] { return false; }).Succeeded());
    EXPECT_TRUE(binding.IsLoaded());
}

// Compares a library that refuses to destroy a session with one that agrees. The caller's pointer
// is set to null only on success, because after a refusal it is the only way to try again.
TEST(CameraSourceBinding, ARefusedDestroyKeepsTheHandleForARetry)
{
    CameraNativeRuntime refusing(Library("destroy-refused"));
    OrvexCameraNativeSession* session = nullptr;
    ASSERT_TRUE(refusing.CreateSession(session).Succeeded());
    ASSERT_NE(session, nullptr);
    const MediaResult refused = refusing.DestroySession(session);
    EXPECT_EQ(refused.code, MediaErrorCode::OperationFailed);
    EXPECT_EQ(refused.message, L"Orvex Camera session destruction failed.");
    EXPECT_NE(session, nullptr);

    CameraNativeRuntime standard(Library("standard"));
    OrvexCameraNativeSession* destroyed = nullptr;
    ASSERT_TRUE(standard.CreateSession(destroyed).Succeeded());
    EXPECT_TRUE(standard.DestroySession(destroyed).Succeeded());
    EXPECT_EQ(destroyed, nullptr);
}

// Missing inputs are refused by the binding itself, before any load, each with its own key and
// text. The second half passes a session to a binding that is still unloaded.
TEST(CameraSourceBinding, SessionCallsRefuseMissingInputsWithTheirTexts)
{
    CameraNativeRuntime binding(Library("standard"));
    OrvexCameraNativeCapability format{};
    OrvexCameraNativeSessionDiagnostics diagnostics{};
    const OrvexCameraNativeRequest request{};
    struct Case
    {
        MediaResult result;
        const wchar_t* key;
        const wchar_t* message;
    };
    // The calls run here, in this order and on one binding, while the array is being filled. The
    // loop below only compares the stored results.
    const Case cases[] = {
        {binding.OpenVideoConfig(L"", 0), L"native.6074f7afd01753ee",
         L"Camera video configuration requires a device id."},
        {binding.OpenCrossbarConfig(L"", 0), L"native.f0d7e5e9d436e779",
         L"Camera crossbar configuration requires a device id."},
        {binding.OpenSession(nullptr, L"stand-in:1", request), L"native.dff559a511813e57",
         L"Camera session open requires a session and device id."},
        {binding.StartSession(nullptr), L"native.cc104357fae40177", L"Camera session start requires a session."},
        {binding.GetActiveFormat(nullptr, format), L"native.29ffccf8218d9df0",
         L"Camera active-format query requires a session."},
        {binding.SetGpuFrameCallback(nullptr, nullptr, nullptr), L"native.83f2858634197b89",
         L"Camera GPU frame callback registration requires a session."},
        {binding.GetDiagnostics(nullptr, diagnostics), L"native.f278c709fc2fea81",
         L"Camera diagnostics query requires a session."},
    };
    for (const Case& entry : cases)
    {
        // The key is copied character by character into a narrow string for the trace, which is
        // enough for its plain ASCII text.
        SCOPED_TRACE(testing::Message() << std::string(entry.key, entry.key + std::wcslen(entry.key)));
        EXPECT_EQ(entry.result.code, MediaErrorCode::InvalidArgument);
        EXPECT_EQ(entry.result.messageKey, entry.key);
        EXPECT_EQ(entry.result.message, entry.message);
    }
    std::vector<CameraNativeCapabilityRecord> formats;
    EXPECT_EQ(binding.EnumerateCapabilities(L"", formats).code, MediaErrorCode::InvalidArgument);
    // None of the refusals loaded the library.
    EXPECT_FALSE(binding.IsLoaded());

    // Stop and close never load; destroy on a binding that is not loaded reports that
    // capture is still stopping.
    auto* session = reinterpret_cast<OrvexCameraNativeSession*>(&format);
    // The session pointer is just a non-null value that points at a local variable. It may be
    // passed only while the binding is unloaded, when there is no library function that could
    // receive it.
    EXPECT_TRUE(binding.StopSession(session).Succeeded());
    EXPECT_TRUE(binding.CloseSession(session).Succeeded());
    const MediaResult stopping = binding.DestroySession(session);
    EXPECT_EQ(stopping.code, MediaErrorCode::OperationFailed);
    EXPECT_EQ(stopping.messageKey, L"native.605b45e0a63c70fd");
    // As with a refusal by the library, the pointer survives the failed destroy.
    EXPECT_EQ(session, reinterpret_cast<OrvexCameraNativeSession*>(&format));
    EXPECT_FALSE(binding.IsLoaded());

    // The configuration pages are not offered by the library.
    EXPECT_EQ(binding.OpenVideoConfig(L"stand-in:1", 7).code, MediaErrorCode::InvalidArgument);
    // Both page calls now name a device, unlike the first two cases above, so this refusal is not
    // about a missing id.
    EXPECT_EQ(binding.OpenCrossbarConfig(L"stand-in:1", 7).code, MediaErrorCode::InvalidArgument);
}

// Several library codes share one media code, for example 1 and -2 both give NotFound. Codes
// without a meaning of their own, such as -100 and 42, fall back to OperationFailed whatever their
// sign.
TEST(CameraSourceBinding, LibraryCodesMapToMediaCodes)
{
    const std::pair<std::int32_t, MediaErrorCode> cases[] = {
        {0, MediaErrorCode::Ok},
        {1, MediaErrorCode::NotFound},
        {-2, MediaErrorCode::NotFound},
        {-1, MediaErrorCode::InvalidArgument},
        {-6, MediaErrorCode::InvalidArgument},
        {-7, MediaErrorCode::InvalidArgument},
        {-5, MediaErrorCode::Cancelled},
        {-3, MediaErrorCode::OperationFailed},
        {-4, MediaErrorCode::OperationFailed},
        {-100, MediaErrorCode::OperationFailed},
        {42, MediaErrorCode::OperationFailed},
    };
    for (const auto& [code, expected] : cases)
    {
        SCOPED_TRACE(code);
        const MediaResult result = CameraResult(code, L"Camera formats could not be loaded.", L"device");
        EXPECT_EQ(result.code, expected);
        // The text given by the caller is used only for failures; code 0 drops it. The third
        // argument never shows up in the detail, which stays empty for each code.
        EXPECT_EQ(result.message, code == 0 ? L"" : L"Camera formats could not be loaded.");
        EXPECT_TRUE(result.detail.empty());
        EXPECT_EQ(result.nativeCode, 0u);
    }
}

// Goes through probe, device list and format list with one described camera, and checks how the
// description's values arrive in the records.
TEST(CameraSourceBinding, TheRealLibraryListsSyntheticCamerasAndTheirFormats)
{
    TemporaryFolder folder;
    WriteText(folder.Path() / "devices.json", R"([{"node": "/dev/video0", "card": "Desk Camera", "bus": "usb-1",
        "formats": [{"fourcc": "YUYV", "width": 640, "height": 480, "intervals": [[1, 30]]},
                    {"fourcc": "NV12", "width": 1280, "height": 720, "intervals": [[1, 60]]}]}])");
    ScopedEnvironment environment;
    // Set before the first call into the library, so that the probe and the binding further down
    // both see the described camera.
    environment.Set("ORVEX_CAMERA_SYNTHETIC_DEVICES", (folder.Path() / "devices.json").string());

    const CameraNativeRuntimeProbe probe = ProbeCameraNativeRuntime(Library("real"));
    ASSERT_TRUE(probe.result.Succeeded()) << std::string(probe.result.message.begin(), probe.result.message.end());
    EXPECT_EQ(probe.version, 9);
    EXPECT_FALSE(probe.providerId.empty());
    EXPECT_FALSE(probe.displayName.empty());
    EXPECT_EQ(probe.modulePath, fs::absolute(Library("real")));
    // The probe's temporary binding unloaded the library again.
    EXPECT_FALSE(IsMapped(Library("real")));

    CameraNativeRuntime binding(Library("real"));
    std::vector<CameraNativeDevice> devices;
    ASSERT_TRUE(binding.EnumerateDevices(devices).Succeeded());
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].name, L"Desk Camera");
    EXPECT_FALSE(devices[0].isAppleDeviceScreen);

    std::vector<CameraNativeCapabilityRecord> formats;
    ASSERT_TRUE(binding.EnumerateCapabilities(devices[0].uniqueId, formats).Succeeded());
    ASSERT_EQ(formats.size(), 2u);
    EXPECT_EQ(formats[0].width, 640);
    EXPECT_EQ(formats[0].pixelKind, ORVEX_CAMERA_PIXEL_YUY2);
    // The interval of 1/30 s is counted in units of 100 ns: 10,000,000 / 30 = 333,333.3, cut to
    // 333,333.
    EXPECT_EQ(formats[0].frameInterval100ns, 333333);
    EXPECT_EQ(formats[0].fourCcText, L"YUYV");
    EXPECT_EQ(formats[1].height, 720);
    EXPECT_EQ(formats[1].pixelKind, ORVEX_CAMERA_PIXEL_NV12);

    // The list still holds the two records from the call above, so finding it empty shows that a
    // failed enumeration clears its output.
    const MediaResult unknown = binding.EnumerateCapabilities(L"v4l2:usb-9:Nobody", formats);
    EXPECT_TRUE(unknown.Failed());
    EXPECT_TRUE(formats.empty());
}

// Covers the ways in which a binding lets go of its module: Unload, destruction and being assigned
// over. The mapping is checked from outside with IsMapped, not only through the binding's own
// IsLoaded.
TEST(CameraSourceBinding, DestructionUnloadAndMoveAssignmentReleaseTheModule)
{
    const fs::path path = Library("standard");
    {
        CameraNativeRuntime binding(path);
        ASSERT_TRUE(binding.Load().Succeeded());
        EXPECT_TRUE(IsMapped(path));
        binding.Unload();
        EXPECT_FALSE(IsMapped(path));
        EXPECT_EQ(binding.ModulePath(), fs::absolute(path));
        // Unload keeps the path, so the binding can load again. It must do so here, or the
        // destructor would have nothing to release and the check after the block would prove
        // nothing.
        ASSERT_TRUE(binding.Load().Succeeded());
    }
    EXPECT_FALSE(IsMapped(path));

    CameraNativeRuntime target(path);
    ASSERT_TRUE(target.Load().Succeeded());
    CameraNativeRuntime other(Library("destroy-refused"));
    // The incoming binding was never loaded, yet the assignment must still release the module that
    // the target holds. Only the path is taken over, and the source is left without one.
    target = std::move(other);
    EXPECT_FALSE(IsMapped(path));
    EXPECT_EQ(target.ModulePath(), fs::absolute(Library("destroy-refused")));
    EXPECT_TRUE(other.ModulePath().empty());
    EXPECT_FALSE(other.IsLoaded());

    CameraNativeRuntime moved(std::move(target));
    // The path has now passed through an assignment and a move construction, and the last owner
    // can still load from it.
    ASSERT_TRUE(moved.Load().Succeeded());
    EXPECT_TRUE(IsMapped(Library("destroy-refused")));
}

} // namespace
