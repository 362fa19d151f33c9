// The library's surface: its version, descriptor, exported names, the refusals that
// need no device, and the log line of a failed open.

#include "tests/camera/camera_test_support.h"
#include "tests/support/SharedLibraryChecks.h"

#include <dlfcn.h>

#include <set>

namespace Orvex::Tests::Camera
{
namespace
{

// The refused null pointer comes first, then one good call whose result is checked field by field.
// The version appears twice, as the return value of the version call and as a field of the
// descriptor, and both are expected to be 9.
TEST(CameraExports, VersionAndProviderDescriptor)
{
    EXPECT_EQ(orvex_camera_native_version(), 9);
    EXPECT_EQ(orvex_camera_provider_factory_create_default(nullptr), ORVEX_CAMERA_INVALID_ARGUMENT);

    OrvexCameraNativeProviderDescriptor descriptor;
    // Each byte starts as 0xAB, so the zero checks at the end can pass only if the call wrote
    // those zeros itself. An untouched char16_t would read as 0xABAB.
    std::memset(&descriptor, 0xAB, sizeof(descriptor));
    // ASSERT stops the test here on failure, because the fields below would then hold nothing but
    // the fill pattern.
    ASSERT_EQ(orvex_camera_provider_factory_create_default(&descriptor), ORVEX_CAMERA_OK);
    EXPECT_EQ(descriptor.version, 9u);
    EXPECT_EQ(Text(descriptor.providerId), u"orvex-camera-native");
    EXPECT_EQ(Text(descriptor.displayName), u"Orvex Native Camera");
    EXPECT_EQ(Text(descriptor.statusText), u"Camera ready.");
    // Zero-filled beyond the text.
    EXPECT_EQ(descriptor.statusText[255], u'\0');
    EXPECT_EQ(descriptor.displayName[127], u'\0');
}

// Both calls give the same answer for a null id, a well-formed id and different second arguments.
// A null id therefore gives NOT_SUPPORTED here, not the INVALID_ARGUMENT that other calls return
// for null.
TEST(CameraExports, ConfigurationPagesAreNeverSupported)
{
    const char16_t id[] = u"v4l2:usb-1:Desk Camera";
    EXPECT_EQ(orvex_camera_open_video_config(nullptr, 0), ORVEX_CAMERA_NOT_SUPPORTED);
    EXPECT_EQ(orvex_camera_open_crossbar_config(nullptr, 0), ORVEX_CAMERA_NOT_SUPPORTED);
    EXPECT_EQ(orvex_camera_open_video_config(id, 42), ORVEX_CAMERA_NOT_SUPPORTED);
    EXPECT_EQ(orvex_camera_open_crossbar_config(id, -1), ORVEX_CAMERA_NOT_SUPPORTED);
}

TEST(CameraExports, NullHandlesAndRecords)
{
    EXPECT_EQ(orvex_camera_session_create(nullptr), ORVEX_CAMERA_INVALID_ARGUMENT);
    // Destroying null succeeds, unlike start, stop and close, so a caller may destroy a handle
    // that was never created.
    EXPECT_EQ(orvex_camera_session_destroy(nullptr), ORVEX_CAMERA_OK);
    EXPECT_EQ(orvex_camera_session_start(nullptr), ORVEX_CAMERA_INVALID_ARGUMENT);
    EXPECT_EQ(orvex_camera_session_stop(nullptr), ORVEX_CAMERA_INVALID_ARGUMENT);
    EXPECT_EQ(orvex_camera_session_close(nullptr), ORVEX_CAMERA_INVALID_ARGUMENT);
    EXPECT_EQ(orvex_camera_session_set_gpu_frame_callback(nullptr, nullptr, nullptr), ORVEX_CAMERA_INVALID_ARGUMENT);
    OrvexCameraNativeCapability format{};
    OrvexCameraNativeSessionDiagnostics diagnostics{};
    EXPECT_EQ(orvex_camera_session_get_active_format(nullptr, &format), ORVEX_CAMERA_INVALID_ARGUMENT);
    EXPECT_EQ(orvex_camera_session_get_diagnostics(nullptr, &diagnostics), ORVEX_CAMERA_INVALID_ARGUMENT);

    // From here on the session handle is real, which leaves the null record as the only reason for
    // the refusal.
    Session session;
    EXPECT_EQ(orvex_camera_session_get_active_format(session.Get(), nullptr), ORVEX_CAMERA_INVALID_ARGUMENT);
    EXPECT_EQ(orvex_camera_session_get_diagnostics(session.Get(), nullptr), ORVEX_CAMERA_INVALID_ARGUMENT);
    const OrvexCameraNativeRequest request = Request();
    // The three opens each leave out one argument and fill in the other two, so a failure names
    // the check that is missing.
    EXPECT_EQ(orvex_camera_session_open(session.Get(), nullptr, &request), ORVEX_CAMERA_INVALID_ARGUMENT);
    EXPECT_EQ(orvex_camera_session_open(session.Get(), u"v4l2:x:y", nullptr), ORVEX_CAMERA_INVALID_ARGUMENT);
    EXPECT_EQ(orvex_camera_session_open(nullptr, u"v4l2:x:y", &request), ORVEX_CAMERA_INVALID_ARGUMENT);

    // There is no result to compare for the two dispose calls. The test only needs them to return
    // normally when given null.
    orvex_camera_device_snapshot_dispose(nullptr);
    orvex_camera_capability_snapshot_dispose(nullptr);
}

TEST(CameraExports, NeverOpenedSessionHasNoDiagnosticsOrFormat)
{
    Session session;
    OrvexCameraNativeSessionDiagnostics diagnostics;
    // The pattern makes any write by the refused call visible. The copy has to be taken after the
    // fill and before the call, since the comparison below covers the whole record.
    std::memset(&diagnostics, 0x5A, sizeof(diagnostics));
    const OrvexCameraNativeSessionDiagnostics before = diagnostics;
    EXPECT_EQ(orvex_camera_session_get_diagnostics(session.Get(), &diagnostics), ORVEX_CAMERA_NOT_OPEN);
    EXPECT_EQ(std::memcmp(&diagnostics, &before, sizeof(diagnostics)), 0) << "the record must stay as it was";
    OrvexCameraNativeCapability format{};
    EXPECT_EQ(orvex_camera_session_get_active_format(session.Get(), &format), ORVEX_CAMERA_NOT_OPEN);
    // Start needs an open session, but stop, close and clearing the callback all answer OK without
    // one. Cleanup code can therefore call them without first asking whether the open succeeded.
    EXPECT_EQ(orvex_camera_session_start(session.Get()), ORVEX_CAMERA_NOT_OPEN);
    EXPECT_EQ(orvex_camera_session_stop(session.Get()), ORVEX_CAMERA_OK);
    EXPECT_EQ(orvex_camera_session_close(session.Get()), ORVEX_CAMERA_OK);
    EXPECT_EQ(orvex_camera_session_set_gpu_frame_callback(session.Get(), nullptr, nullptr), ORVEX_CAMERA_OK);
}

// The strings own their text, so a recorded line stays readable after the callback has returned,
// whatever happens to the pointers it was given.
struct LogLine
{
    std::int32_t level;
    std::u16string source;
    std::u16string message;
};
// The log callback takes no user pointer, so the recorder can only reach its lines through a
// variable at namespace scope. Lines pile up until someone clears them, so a test that counts them
// has to clear first.
std::vector<LogLine> g_logLines;

void RecordLog(std::int32_t level, const char16_t* source, const char16_t* message)
{
    g_logLines.push_back({level, Text(source), Text(message)});
}

TEST(CameraExports, FailedOpenIsLoggedButRefusedArgumentsAreNot)
{
    // With an empty device list every id is unknown, so an open with valid arguments fails at the
    // device lookup.
    SyntheticDevices devices("[]");
    g_logLines.clear();
    orvex_camera_set_log_callback(&RecordLog);
    Session session;
    const OrvexCameraNativeRequest request = Request();
    EXPECT_EQ(orvex_camera_session_open(session.Get(), nullptr, &request), ORVEX_CAMERA_INVALID_ARGUMENT);
    EXPECT_TRUE(g_logLines.empty());
    EXPECT_EQ(orvex_camera_session_open(session.Get(), u"v4l2:none:Nothing", &request), ORVEX_CAMERA_DEVICE_NOT_FOUND);
    // The size is asserted because the next lines index the first element, which would not exist
    // if nothing had been logged.
    ASSERT_EQ(g_logLines.size(), 1u);
    EXPECT_EQ(g_logLines[0].level, 2);
    EXPECT_EQ(g_logLines[0].source, u"Orvex.Camera.Native");
    EXPECT_EQ(g_logLines[0].message, u"Camera could not be opened.");

    // Passing null turns logging off. It also leaves no recorder behind for tests that run later
    // in the same process.
    orvex_camera_set_log_callback(nullptr);
    EXPECT_EQ(orvex_camera_session_open(session.Get(), u"v4l2:none:Nothing", &request), ORVEX_CAMERA_DEVICE_NOT_FOUND);
    // The count is still the 1 from the first failed open, so the second failure did not reach the
    // recorder.
    EXPECT_EQ(g_logLines.size(), 1u);
}

// The library's dynamic symbols are exactly the 18 names the runtime resolves.
TEST(CameraExports, TheLibraryExportsExactlyTheEighteenNames)
{
    Dl_info info{};
    // dladdr maps the address of a library function to the file it was loaded from, so the symbols
    // are read from the very library under test. It returns 0 on failure.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&orvex_camera_native_version), &info), 0);
    ASSERT_NE(info.dli_fname, nullptr);
    const std::string library = info.dli_fname;
    // If the functions were linked into the test program itself, the path would be that of the
    // program and the symbol list would describe the wrong file.
    ASSERT_NE(library.find("Orvex.Camera.Native"), std::string::npos) << library;

    const std::set<std::string> expected = {
        "orvex_camera_native_version",
        "orvex_camera_set_log_callback",
        "orvex_camera_provider_factory_create_default",
        "orvex_camera_enumerate_devices",
        "orvex_camera_device_snapshot_dispose",
        "orvex_camera_enumerate_formats",
        "orvex_camera_capability_snapshot_dispose",
        "orvex_camera_session_create",
        "orvex_camera_session_destroy",
        "orvex_camera_session_open",
        "orvex_camera_session_start",
        "orvex_camera_session_stop",
        "orvex_camera_session_close",
        "orvex_camera_session_get_active_format",
        "orvex_camera_session_set_gpu_frame_callback",
        "orvex_camera_session_get_diagnostics",
        "orvex_camera_open_video_config",
        "orvex_camera_open_crossbar_config",
    };
    // A set drops duplicates silently, so a name listed twice by mistake would show up here as a
    // size below 18.
    ASSERT_EQ(expected.size(), 18u);

    std::set<std::string> exported;
    for (const auto& [name, kind] : DefinedDynamicSymbols(library))
    {
        exported.insert(name);
        // In the notation of nm, T is a global symbol in the code section. An exported variable
        // would have another letter and fail, even if its name were expected.
        EXPECT_EQ(kind, "T") << name;
    }
    // Comparing whole sets catches both directions: a name that is no longer exported and an extra
    // one that has leaked out.
    EXPECT_EQ(exported, expected);
}

// The public header is C: it must compile as C11, layout checks included.
TEST(CameraExports, PublicHeaderCompilesAsC)
{
    const char* root = std::getenv("ORVEX_TEST_SOURCE_DIR");
    ASSERT_NE(root, nullptr) << "ORVEX_TEST_SOURCE_DIR is not set";
    // The shell returns a nonzero status when it finds no cc. The test is then skipped, since a
    // missing compiler says nothing about the header.
    if (std::system("command -v cc >/dev/null 2>&1") != 0)
    {
        GTEST_SKIP() << "no C compiler on this machine";
    }
    std::string output;
    const int status =
        CompileHeaderAsC("orvex/camera/camera.h",
                         {std::string(root) + "/camera/include", std::string(root) + "/runtime/abi/include"}, output);
    EXPECT_EQ(status, 0) << output;
}

} // namespace
} // namespace Orvex::Tests::Camera
