// The exports against faults below them: payload files that cannot be served, and
// exceptions thrown inside an export. To throw from anywhere inside the library, this
// file replaces the program's allocation functions: armed on one thread, the n-th
// allocation there throws, either std::bad_alloc or an exception of another kind
// (std::ios_base::failure, which a failed stream read throws) standing in for any
// failure from below.

#include "tests/camera/camera_test_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <ios>
#include <new>
#include <ostream>

namespace
{

// Two kinds are enough because the exports answer them with two different codes; Failure below has
// the mapping.
enum class Thrown
{
    OutOfMemory,
    Other,
};

// Googletest finds this by argument lookup when it prints a test parameter, so it has to stay in
// the enum's own namespace.
void PrintTo(Thrown thrown, std::ostream* out)
{
    *out << (thrown == Thrown::OutOfMemory ? "std::bad_alloc" : "another exception");
}

// Allocations on this thread until the one that throws; -1 when none is armed.
thread_local long t_untilFailure = -1;
// The kind that the armed allocation throws, set by FailingAt.
thread_local Thrown t_thrown = Thrown::OutOfMemory;
// Set just before the throw, so the test learns of it even when the export catches the exception
// and recovers.
thread_local bool t_threw = false;

// Counts down while armed. Armed with 2, the first two allocations lower the counter to 1 and 0,
// and the third throws and leaves it at -1. One arming therefore fails one allocation, and
// whatever the handlers allocate afterwards succeeds. Other threads have their own counters and
// are not disturbed.
void* Allocate(std::size_t size)
{
    if (t_untilFailure >= 0 && t_untilFailure-- == 0)
    {
        t_threw = true;
        if (t_thrown == Thrown::OutOfMemory)
        {
            throw std::bad_alloc();
        }
        // Building this exception may itself allocate; the counter is already at -1, so that
        // cannot throw again.
        throw std::ios_base::failure("injected failure");
    }
    // malloc may answer null for a size of zero, which would look like exhaustion here, while
    // operator new must give a usable pointer.
    if (void* memory = std::malloc(size == 0 ? 1 : size))
    {
        return memory;
    }
    throw std::bad_alloc();
}

} // namespace

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Replacement operators must be in the global namespace, which is why the unnamed one is closed
// above. They hold for the whole test program.
void* operator new(std::size_t size)
{
    return Allocate(size);
}
void* operator new[](std::size_t size)
{
    return Allocate(size);
}
// Turns either injected exception into null, since one leaving a noexcept function would end the
// program. t_threw stays set, so such a failure still counts as reached.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return Allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return ::operator new(size, tag);
}
// Each delete form below must release with free, because all memory from the replaced new forms
// comes from malloc.
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
// The sized forms ignore the size, as free does not need it.
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
// Called when a constructor throws after a nothrow new.
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

namespace Orvex::Tests::Camera
{
namespace
{

// Must agree with the bus and card that Camera writes, or every lookup fails with an unknown
// device.
constexpr const char16_t* kCamera = u"v4l2:usb-1:Cam";

// Wraps the JSON text of one format in a description of one camera.
std::string Camera(const std::string& format)
{
    return R"([{"node": "/dev/video0", "card": "Cam", "bus": "usb-1", "formats": [)" + format + "]}]";
}

// The path goes into the JSON as it is, so it must not contain quotes or backslashes.
std::string MjpegWithFrame(const std::string& frame)
{
    return Camera(R"({"fourcc": "MJPG", "width": 64, "height": 48, "intervals": [[1, 30]], "frames": [")" + frame +
                  R"("]})");
}

std::size_t DeviceCount()
{
    OrvexCameraNativeDeviceSnapshot snapshot{};
    EXPECT_EQ(orvex_camera_enumerate_devices(&snapshot), ORVEX_CAMERA_OK);
    const std::size_t count = snapshot.count;
    orvex_camera_device_snapshot_dispose(&snapshot);
    return count;
}

// Open has to judge a payload by its file type and size before serving it. The contents are not
// judged here: the files that open successfully hold nothing but the letter j.
TEST(CameraExportGuard, APayloadThatIsNotAServableFileRefusesTheCapture)
{
    ASSERT_EQ(SharedVulkanContext().failure, "");
    // Starts with no device, because the payload files need the folder before a description can
    // name them.
    SyntheticDevices devices("[]");
    const fs::path large = devices.Folder() / "large.jpg";
    {
        // A 64 x 48 frame is never 1 MiB.
        const int fd = ::open(large.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        // Extends the file to 1048576 bytes without writing any data.
        ASSERT_EQ(::ftruncate(fd, 1 << 20), 0);
        ::close(fd);
    }
    WriteFile(devices.Folder() / "empty.jpg", "");
    WriteFile(devices.Folder() / "small.jpg", std::string(2000, 'j'));
    // A frame of the largest size at four bytes a pixel, twice, and 64 KiB for headers.
    constexpr std::size_t kLimit = 64 * 48 * 4 * 2 + 64 * 1024;
    // 64 * 48 * 4 * 2 is 24576, and with 65536 for headers the limit is 90112 bytes. This file has
    // just that size and the next one has 90113, so an off-by-one in the comparison shows.
    WriteFile(devices.Folder() / "limit.jpg", std::string(kLimit, 'j'));
    WriteFile(devices.Folder() / "over.jpg", std::string(kLimit + 1, 'j'));
    const struct
    {
        const char* name;
        std::string frame;
        // The code that open must answer for this payload.
        std::int32_t open;
    } cases[] = {
        {"a folder", devices.Folder().string(), ORVEX_CAMERA_REFUSED},
        {"an endless device", "/dev/zero", ORVEX_CAMERA_REFUSED},
        {"another endless device", "/dev/full", ORVEX_CAMERA_REFUSED},
        {"a file too large for the sizes", large.string(), ORVEX_CAMERA_REFUSED},
        {"an empty file", (devices.Folder() / "empty.jpg").string(), ORVEX_CAMERA_REFUSED},
        {"a missing file", (devices.Folder() / "missing.jpg").string(), ORVEX_CAMERA_REFUSED},
        {"a small file", (devices.Folder() / "small.jpg").string(), ORVEX_CAMERA_OK},
        {"a file at the limit", (devices.Folder() / "limit.jpg").string(), ORVEX_CAMERA_OK},
        {"a file one byte over", (devices.Folder() / "over.jpg").string(), ORVEX_CAMERA_REFUSED},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        devices.Rewrite(MjpegWithFrame(c.frame));
        // The device is still listed with its format; only capturing from it fails.
        EXPECT_EQ(DeviceCount(), 1u);
        OrvexCameraNativeCapabilitySnapshot formats{};
        EXPECT_EQ(orvex_camera_enumerate_formats(kCamera, &formats), ORVEX_CAMERA_OK);
        EXPECT_EQ(formats.count, 1u);
        orvex_camera_capability_snapshot_dispose(&formats);
        Session session;
        OrvexCameraNativeRequest request = Request();
        // The description offers MJPG alone, so the request has to ask for it; otherwise open
        // could fail for a reason other than the payload.
        request.videoFormat = ORVEX_CAMERA_VIDEO_FORMAT_MJPEG;
        EXPECT_EQ(orvex_camera_session_open(session.Get(), kCamera, &request), c.open);
    }
}

// An endless device must not hang or exhaust the reader, and a folder cannot be read as text.
// DeviceCount also expects the enumeration itself to succeed, so a bad description means no
// devices, not an error.
TEST(CameraExportGuard, ADescriptionThatIsNotAFileListsNoDevice)
{
    SyntheticDevices devices("[]");
    for (const std::string& description : {std::string("/dev/zero"), devices.Folder().string()})
    {
        SCOPED_TRACE(description);
        ScopedEnvironment environment;
        environment.Set("ORVEX_CAMERA_SYNTHETIC_DEVICES", description);
        EXPECT_EQ(DeviceCount(), 0u);
    }
}

// Runs `call` with its `at`-th allocation on this thread throwing `thrown`; true when
// the call got that far.
template <class Call> bool FailingAt(long at, Thrown thrown, Call&& call)
{
    t_thrown = thrown;
    t_threw = false;
    // Armed last, directly before the call, and disarmed directly after it. A call with fewer
    // allocations leaves the counter above -1, and without the reset a later allocation of the
    // test itself would throw.
    t_untilFailure = at;
    call();
    t_untilFailure = -1;
    return t_threw;
}

// Calls `scenario(at)` for at = 0, 1, 2, ... until the armed call inside it no longer
// reaches a failing allocation: every allocation the export makes fails once. Answers
// how many did.
template <class Scenario> long EveryAllocationFailsInTurn(Scenario&& scenario)
{
    // The result is the first index that was not reached, which equals the number of allocations.
    // With one allocation, 0 fails, 1 runs through and the answer is 1. The bound ends the loop if
    // the export keeps allocating more each time.
    long at = 0;
    while (scenario(at) && at < 100000)
    {
        ++at;
    }
    EXPECT_LT(at, 100000) << "the export never ran through";
    return at;
}

// What an export answers when something below it threw.
bool Failure(std::int32_t code, Thrown thrown)
{
    return code == (thrown == Thrown::OutOfMemory ? ORVEX_CAMERA_OUT_OF_MEMORY : ORVEX_CAMERA_REFUSED);
}

// Runs each test below once for each kind of exception.
class CameraExportFaults : public ::testing::TestWithParam<Thrown>
{
protected:
    // A fatal failure here keeps the test body from running, so a missing Vulkan context is not
    // mistaken for a fault in an export.
    void SetUp() override { ASSERT_EQ(SharedVulkanContext().failure, ""); }

    // Built before any allocation is armed, so its own allocations are not part of the count.
    SyntheticDevices devices_{Camera(R"({"fourcc": "YUYV", "width": 64, "height": 48, "intervals": [[1, 200]]})")};
};

TEST_P(CameraExportFaults, EnumerationsAnswerAFailureAndLeaveTheSnapshotEmpty)
{
    const Thrown thrown = GetParam();
    const long devices = EveryAllocationFailsInTurn(
        [&](long at)
        {
            OrvexCameraNativeDeviceSnapshot snapshot{};
            std::int32_t result = 0;
            const bool threw = FailingAt(at, thrown, [&] { result = orvex_camera_enumerate_devices(&snapshot); });
            // A throw with a good result is accepted, since the export may recover from that
            // allocation. Once it reports a failure, the code must fit the exception and the
            // snapshot must hold nothing.
            if (threw && result != ORVEX_CAMERA_OK)
            {
                EXPECT_TRUE(Failure(result, thrown)) << at << ": " << result;
                EXPECT_EQ(snapshot.items, nullptr);
                EXPECT_EQ(snapshot.count, 0u);
            }
            orvex_camera_device_snapshot_dispose(&snapshot);
            // Answers whether the allocation was reached, not whether the export failed; otherwise
            // the first recovered failure would end the sweep early.
            return threw;
        });
    const long formats = EveryAllocationFailsInTurn(
        [&](long at)
        {
            OrvexCameraNativeCapabilitySnapshot snapshot{};
            std::int32_t result = 0;
            const bool threw =
                FailingAt(at, thrown, [&] { result = orvex_camera_enumerate_formats(kCamera, &snapshot); });
            if (threw && result != ORVEX_CAMERA_OK)
            {
                EXPECT_TRUE(Failure(result, thrown)) << at << ": " << result;
                EXPECT_EQ(snapshot.items, nullptr);
                EXPECT_EQ(snapshot.count, 0u);
            }
            orvex_camera_capability_snapshot_dispose(&snapshot);
            return threw;
        });
    // Both read the description and list devices: neither runs without allocating.
    EXPECT_GT(devices, 10);
    EXPECT_GT(formats, 10);
}

// First sweeps the creation of a session, then each other export on a session prepared for it.
// Preparation and the closing checks run unarmed, so only the export under test sees the fault.
TEST_P(CameraExportFaults, SessionExportsAnswerAFailureAndTheSessionStaysUsable)
{
    const Thrown thrown = GetParam();
    const long created = EveryAllocationFailsInTurn(
        [&](long at)
        {
            OrvexCameraNativeSession* session = nullptr;
            std::int32_t result = 0;
            const bool threw = FailingAt(at, thrown, [&] { result = orvex_camera_session_create(&session); });
            if (result != ORVEX_CAMERA_OK)
            {
                EXPECT_TRUE(Failure(result, thrown)) << at << ": " << result;
                EXPECT_EQ(session, nullptr);
            }
            // Also runs after a failed creation, so destroying a null session must succeed.
            EXPECT_EQ(orvex_camera_session_destroy(session), ORVEX_CAMERA_OK);
            return threw;
        });
    // Creation makes exactly one allocation: index 0 fails and index 1 runs through. A second
    // allocation in it changes this number.
    EXPECT_EQ(created, 1);

    const OrvexCameraNativeRequest request = Request();
    // Each session export in turn, armed, on a session brought to the state it needs;
    // afterwards the session must still open, run and go away.
    struct Step
    {
        const char* name;
        bool open;
        bool start;
        // Whether the export allocates at all, so that its failures are reached.
        bool allocates;
        // Filled before anything is armed, so the storage of the callable is not counted as an
        // allocation of the export.
        std::function<std::int32_t(OrvexCameraNativeSession*)> call;
    };
    // The flags give the state each export needs. False in the last one only drops the demand for
    // a failure; an export that does allocate is still swept.
    const Step steps[] = {
        {"open", false, false, true, [&](auto* s) { return orvex_camera_session_open(s, kCamera, &request); }},
        {"start", true, false, true, [](auto* s) { return orvex_camera_session_start(s); }},
        {"stop", true, true, false, [](auto* s) { return orvex_camera_session_stop(s); }},
        {"close", true, true, false, [](auto* s) { return orvex_camera_session_close(s); }},
        {"diagnostics", true, true, false,
         [](auto* s)
         {
             OrvexCameraNativeSessionDiagnostics diagnostics{};
             return orvex_camera_session_get_diagnostics(s, &diagnostics);
         }},
        {"active format", true, false, false,
         [](auto* s)
         {
             OrvexCameraNativeCapability format{};
             return orvex_camera_session_get_active_format(s, &format);
         }},
        {"callback", true, false, false,
         [](auto* s) { return orvex_camera_session_set_gpu_frame_callback(s, nullptr, nullptr); }},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        const long failures = EveryAllocationFailsInTurn(
            [&](long at)
            {
                // A new session for each index, so a failure cannot carry over into the next
                // round.
                Session session;
                if (step.open)
                {
                    EXPECT_EQ(orvex_camera_session_open(session.Get(), kCamera, &request), ORVEX_CAMERA_OK);
                }
                if (step.start)
                {
                    EXPECT_EQ(orvex_camera_session_start(session.Get()), ORVEX_CAMERA_OK);
                }
                std::int32_t result = 0;
                const bool threw = FailingAt(at, thrown, [&] { result = step.call(session.Get()); });
                if (threw && result != ORVEX_CAMERA_OK)
                {
                    EXPECT_TRUE(Failure(result, thrown)) << at << ": " << result;
                }
                // The session may be closed, open or still running here, depending on the step;
                // after "diagnostics" it is running. Opening must succeed from each of these
                // states, even when the armed call failed.
                EXPECT_EQ(orvex_camera_session_open(session.Get(), kCamera, &request), ORVEX_CAMERA_OK);
                EXPECT_EQ(orvex_camera_session_start(session.Get()), ORVEX_CAMERA_OK);
                EXPECT_EQ(orvex_camera_session_stop(session.Get()), ORVEX_CAMERA_OK);
                return threw;
            });
        // Without this an export that never reached the armed allocation would pass with nothing
        // tested.
        if (step.allocates)
        {
            EXPECT_GT(failures, 0);
        }
    }
}

// Test names may hold only letters, digits and underscores, so the text from PrintTo, with its
// colons and spaces, cannot serve as the suffix.
INSTANTIATE_TEST_SUITE_P(Thrown, CameraExportFaults, ::testing::Values(Thrown::OutOfMemory, Thrown::Other),
                         [](const auto& info) { return info.param == Thrown::OutOfMemory ? "OutOfMemory" : "Other"; });

} // namespace
} // namespace Orvex::Tests::Camera
