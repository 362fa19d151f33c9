// The bridge loaded as the runtime loads it and driven through its ten exports, with
// the real compressors and limiter of zam-plugins.

#include "orvex/vst3/vst3_bridge.h"
#include "tests/support/XvfbDisplayName.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

// Every child started below gets this environment as it stands at that moment, so openbox sees the
// DISPLAY that setenv stored just before its start.
extern char** environ;

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char16_t* kZamCompX2 = u"/usr/lib/vst3/ZamCompX2.vst3";
const char16_t* kZamComp = u"/usr/lib/vst3/ZamComp.vst3";
const char16_t* kZaMaximX2 = u"/usr/lib/vst3/ZaMaximX2.vst3";

// The exports, resolved from the library by name.
struct Bridge
{
    // No code here closes the library, so the function pointers below stay valid until the process
    // ends.
    void* library = nullptr;
    // decltype takes the pointer type from the header's declaration without using the function
    // itself, so the test needs no link to the library, and a changed signature shows up as a
    // compile error at the calls.
    decltype(&orvex_vst3_abi_version) abiVersion = nullptr;
    decltype(&orvex_vst3_initialize) initialize = nullptr;
    decltype(&orvex_vst3_create_runtime) create = nullptr;
    decltype(&orvex_vst3_process_runtime) process = nullptr;
    decltype(&orvex_vst3_get_runtime_latency_samples) latency = nullptr;
    decltype(&orvex_vst3_release_runtime) release = nullptr;
    decltype(&orvex_vst3_get_parameter_count) parameterCount = nullptr;
    decltype(&orvex_vst3_get_parameter_info) parameterInfo = nullptr;
    decltype(&orvex_vst3_set_parameter_value) setParameter = nullptr;
    decltype(&orvex_vst3_show_editor) showEditor = nullptr;
};

// ASSERT_NE needs a function that returns void, and it leaves only this function. An export that
// cannot be found is therefore reported by name while the caller goes on to look up the rest.
template <typename Fn> void Bind(void* library, const char* name, Fn& fn)
{
    fn = reinterpret_cast<Fn>(dlsym(library, name));
    ASSERT_NE(fn, nullptr) << name;
}

// The static local is filled on the first call, so one loaded library serves all the tests of the
// process, and what it holds carries over from one test to the next. The lambda returns a value
// and so can use only EXPECT; SetUp stops a test whose library did not load.
const Bridge& TheBridge()
{
    static const Bridge bridge = []
    {
        Bridge b;
        // RTLD_NOW makes an unresolved function fail here rather than at its first call.
        // RTLD_LOCAL keeps the library's symbols out of the global scope, so its exports are
        // reached through the handle.
        b.library = dlopen(ORVEX_TEST_VST3_BRIDGE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(b.library, nullptr) << dlerror();
        Bind(b.library, "orvex_vst3_abi_version", b.abiVersion);
        Bind(b.library, "orvex_vst3_initialize", b.initialize);
        Bind(b.library, "orvex_vst3_create_runtime", b.create);
        Bind(b.library, "orvex_vst3_process_runtime", b.process);
        Bind(b.library, "orvex_vst3_get_runtime_latency_samples", b.latency);
        Bind(b.library, "orvex_vst3_release_runtime", b.release);
        Bind(b.library, "orvex_vst3_get_parameter_count", b.parameterCount);
        Bind(b.library, "orvex_vst3_get_parameter_info", b.parameterInfo);
        Bind(b.library, "orvex_vst3_set_parameter_value", b.setParameter);
        Bind(b.library, "orvex_vst3_show_editor", b.showEditor);
        return b;
    }();
    return bridge;
}

// Each char becomes one UTF-16 unit with no UTF-8 decoding, so the text has to be ASCII.
std::u16string U16(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Every test names its own state folder, so none reads another's state files.
class Vst3BridgeTest : public ::testing::Test
{
protected:
    // The library stays loaded between tests, so initialize is called again here with the new
    // folder before a test uses any other export.
    void SetUp() override
    {
        bridge_ = &TheBridge();
        ASSERT_NE(bridge_->library, nullptr);
        // The process id keeps parallel runs apart, and the test name keeps the tests of one run
        // apart.
        states_ = fs::temp_directory_path() / ("orvex-vst3-states-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder left by an earlier run could otherwise add its files
        // to StateFiles and its values to the plug-ins.
        fs::remove_all(states_);
        ASSERT_EQ(bridge_->initialize(U16(states_.string()).c_str()), 0);
    }
    void TearDown() override { fs::remove_all(states_); }

    std::vector<std::string> StateFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(states_))
        {
            names.push_back(entry.path().filename().string());
        }
        // A directory is listed in no particular order. Sorting by byte value lets a test address
        // files by position, with capitals ahead of small letters.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Asks by path and key, so it needs no handle from create. The value starts at -1, outside the
    // 0 to 1 range of parameter values, so a call that writes nothing cannot pass for a real
    // reading.
    double ParameterValue(const char16_t* path, const char16_t* key, int index)
    {
        char16_t id[64];
        char16_t name[64];
        double value = -1;
        EXPECT_EQ(bridge_->parameterInfo(path, key, index, id, 64, name, 64, nullptr, &value, nullptr, nullptr), 0);
        return value;
    }

    const Bridge* bridge_ = nullptr;
    fs::path states_;
};

TEST_F(Vst3BridgeTest, TheInterfaceVersionAndArgumentChecks)
{
    EXPECT_EQ(bridge_->abiVersion(), 0x30000u);
    EXPECT_EQ(bridge_->initialize(nullptr), 1);
    EXPECT_EQ(bridge_->initialize(u""), 1);
    // A marker that no create would return: it must still be there after the three refused calls,
    // which shows that a bad argument leaves the caller's handle untouched.
    void* handle = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(bridge_->create(kZamCompX2, u"k", 0, 2, 480, &handle), 1);
    EXPECT_EQ(bridge_->create(kZamCompX2, u"", 48000, 2, 480, &handle), 1);
    EXPECT_EQ(bridge_->create(nullptr, u"k", 48000, 2, 480, &handle), 1);
    EXPECT_EQ(handle, reinterpret_cast<void*>(0x1));
    EXPECT_EQ(bridge_->create(kZamCompX2, u"k", 48000, 2, 480, nullptr), 1);
    // There is no result to compare; the check is that releasing null returns.
    bridge_->release(nullptr);
}

TEST_F(Vst3BridgeTest, AMissingPathAndAFileThatHoldsNoPlugInAreToldApart)
{
    void* handle = nullptr;
    EXPECT_EQ(bridge_->create(u"/nowhere/Missing.vst3", u"k", 48000, 2, 480, &handle), 2);
    EXPECT_EQ(handle, nullptr);
    const fs::path text = states_ / "x.vst3";
    std::ofstream(text) << "not a plug-in";
    EXPECT_EQ(bridge_->create(U16(text.string()).c_str(), u"k", 48000, 2, 480, &handle), 3);
    // This export returns the count itself, so an error has to be negative: what create reports as
    // 2 for the same path comes back as -2.
    EXPECT_EQ(bridge_->parameterCount(u"/nowhere/Missing.vst3", u"k"), -2);
}

TEST_F(Vst3BridgeTest, ChannelLayoutsAndLatenciesComeFromThePlugIns)
{
    void* handle = nullptr;
    // This plug-in takes one channel. Asking for two is refused with the same code as a file
    // without a plug-in, and the same key then works with one channel.
    EXPECT_EQ(bridge_->create(kZamComp, u"mono", 48000, 2, 480, &handle), 3);
    ASSERT_EQ(bridge_->create(kZamComp, u"mono", 48000, 1, 480, &handle), 0);
    bridge_->release(handle);

    ASSERT_EQ(bridge_->create(kZaMaximX2, u"limit", 48000, 2, 480, &handle), 0);
    std::int32_t latency = -1;
    EXPECT_EQ(bridge_->latency(handle, &latency), 0);
    // 480 samples at 48000 a second are 10 ms of delay.
    EXPECT_EQ(latency, 480);
    EXPECT_EQ(bridge_->latency(handle, nullptr), 1);
    bridge_->release(handle);
}

TEST_F(Vst3BridgeTest, TwoCreatesOfOnePathAndKeyShareOnePlugIn)
{
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(bridge_->create(kZamCompX2, u"shared", 48000, 2, 480, &first), 0);
    // The count given to process is in samples over all channels: 480 frames of 2 channels make
    // 960, so 959 does not fit the block.
    std::vector<float> block(960, 0.25f);
    EXPECT_EQ(bridge_->process(first, block.data(), 960), 0);
    EXPECT_EQ(bridge_->process(first, block.data(), 959), 1);
    // The second create reconfigures the one runtime: the first handle sees the new
    // block size.
    ASSERT_EQ(bridge_->create(kZamCompX2, u"shared", 48000, 2, 256, &second), 0);
    EXPECT_EQ(bridge_->process(first, block.data(), 960), 1);
    // 256 frames of 2 channels make 512, which the first handle now has to accept in place of 960.
    EXPECT_EQ(bridge_->process(first, block.data(), 512), 0);
    // Giving back one handle must not take the plug-in from the other, which the next call still
    // processes with.
    bridge_->release(first);
    EXPECT_EQ(bridge_->process(second, block.data(), 512), 0);
    bridge_->release(second);
}

TEST_F(Vst3BridgeTest, ParametersAreReadAndSetByIdWithValuesClampedAndSaved)
{
    EXPECT_EQ(bridge_->parameterCount(kZamCompX2, u"params"), 14);
    char16_t id[16];
    char16_t name[64];
    EXPECT_EQ(bridge_->parameterInfo(kZamCompX2, u"params", 3, id, 16, name, 64, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(std::u16string(id), u"param_3");
    // With 14 parameters the indexes run from 0 to 13, so 14 is the first one past the end. It
    // gets the same code as the unknown id further down.
    EXPECT_EQ(bridge_->parameterInfo(kZamCompX2, u"params", 14, id, 16, name, 64, nullptr, nullptr, nullptr, nullptr),
              5);
    EXPECT_EQ(bridge_->parameterInfo(kZamCompX2, u"params", 3, id, 0, name, 64, nullptr, nullptr, nullptr, nullptr), 1);
    // A capacity of 0 cannot hold even the terminator and is refused, while 1 holds just that: the
    // id is cut to an empty text and the call succeeds.
    EXPECT_EQ(bridge_->parameterInfo(kZamCompX2, u"params", 3, id, 1, name, 64, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(id[0], 0);

    EXPECT_EQ(bridge_->setParameter(kZamCompX2, u"params", u"param_3", 1.5), 0);
    // 1.5 lies above the range and is stored as 1.0 instead of being refused.
    EXPECT_EQ(ParameterValue(kZamCompX2, u"params", 3), 1.0);
    EXPECT_EQ(bridge_->setParameter(kZamCompX2, u"params", u"param_99", 0.5), 5);
}

TEST_F(Vst3BridgeTest, StateFilesAreNamedByTheSanitizedKeyAndThePath)
{
    // The keys cover three rules: outer blanks are trimmed and inner ones become underscores, a
    // slash becomes an underscore too, and a key of blanks alone turns into "default".
    for (const char16_t* key : {u"  My Key  ", u"my/key", u"   "})
    {
        EXPECT_EQ(bridge_->setParameter(kZamCompX2, key, u"param_3", 0.5), 0);
    }
    const std::vector<std::string> files = StateFiles();
    ASSERT_EQ(files.size(), 3u);
    // In byte order M (0x4D) comes before d (0x64) and d before m (0x6D), which gives My_Key,
    // default, my_key. It also shows that the case of the key is kept.
    EXPECT_EQ(files[0].rfind("My_Key-", 0), 0u) << files[0];
    EXPECT_EQ(files[1].rfind("default-", 0), 0u) << files[1];
    EXPECT_EQ(files[2].rfind("my_key-", 0), 0u) << files[2];
    // Eight characters stand between the dash and the extension: 6 + 1 + 8 + 4 makes 19.
    EXPECT_EQ(files[0].size(), std::string("My_Key-01234567.bin").size());
}

TEST_F(Vst3BridgeTest, APlugInsStateSurvivesASwitchToAnotherPlugInAndBack)
{
    EXPECT_EQ(bridge_->setParameter(kZamCompX2, u"node", u"param_3", 0.25), 0);
    // The node now names another plug-in under the same key: it starts from its own
    // defaults and saves to a file of its own.
    const double other = ParameterValue(kZaMaximX2, u"node", 0);
    // Picks a value at least 0.4 away from the current one, so the call is a real change whatever
    // the default is: 0.5 leads to 0.9, and 0.8 leads to 0.1.
    EXPECT_EQ(bridge_->setParameter(kZaMaximX2, u"node", u"param_0", other > 0.5 ? 0.1 : 0.9), 0);
    EXPECT_EQ(StateFiles().size(), 2u);
    EXPECT_NEAR(ParameterValue(kZamCompX2, u"node", 3), 0.25, 1e-6);
}

TEST_F(Vst3BridgeTest, TheLastHandleSavesUnsavedChangesWhenItGoes)
{
    void* handle = nullptr;
    ASSERT_EQ(bridge_->create(kZamCompX2, u"keep", 48000, 2, 480, &handle), 0);
    EXPECT_EQ(bridge_->setParameter(kZamCompX2, u"keep", u"param_3", 0.75), 0);
    // What was saved is gone; the plug-in still holds the change, as after an edit in
    // its own editor.
    for (const std::string& file : StateFiles())
    {
        fs::remove(states_ / file);
    }
    // With the folder proven empty, the one file counted after the release can only have been
    // written by it.
    ASSERT_TRUE(StateFiles().empty());
    bridge_->release(handle);
    EXPECT_EQ(StateFiles().size(), 1u);
    EXPECT_NEAR(ParameterValue(kZamCompX2, u"keep", 3), 0.75, 1e-6);
}

TEST_F(Vst3BridgeTest, ProcessingRunsThePlugInInPlace)
{
    void* handle = nullptr;
    ASSERT_EQ(bridge_->create(kZamCompX2, u"run", 48000, 2, 480, &handle), 0);
    std::vector<float> block(960);
    double energyIn = 0.0;
    double energyOut = 0.0;
    // 50 blocks of 480 frames are 24000 frames, half a second of sound.
    for (int pass = 0; pass < 50; ++pass)
    {
        for (std::size_t f = 0; f < 480; ++f)
        {
            // The phase counts frames over all passes, so the tone runs on across block borders.
            // One block holds 4.4 cycles of 440 Hz, and starting again at zero would put a jump at
            // each border.
            const float v =
                0.9f * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(pass * 480 + f) / 48000.0f);
            block[2 * f] = block[2 * f + 1] = v;
            energyIn += static_cast<double>(v) * v;
        }
        ASSERT_EQ(bridge_->process(handle, block.data(), 960), 0);
        for (float s : block)
        {
            ASSERT_TRUE(std::isfinite(s));
            // The sum runs over both channels, so halving gives an energy per channel, on the same
            // scale as energyIn.
            energyOut += static_cast<double>(s) * s / 2.0;
        }
    }
    EXPECT_GT(energyOut, 0.0);
    EXPECT_EQ(bridge_->process(handle, nullptr, 960), 1);
    bridge_->release(handle);
}

TEST_F(Vst3BridgeTest, WithoutADisplayTheEditorIsRefused)
{
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != 0)
    {
        GTEST_SKIP() << "a display is set";
    }
    EXPECT_EQ(bridge_->showEditor(kZamCompX2, u"editor", nullptr), 6);
    // The empty key is reported as a bad argument even though there is no display either, so the
    // arguments are checked first.
    EXPECT_EQ(bridge_->showEditor(kZamCompX2, u"", nullptr), 1);
}

// An X server with a window manager for the editor windows: Xvfb on a free display
// number and openbox on it (a bare Xvfb makes the editors fail).
class DisplayServers
{
public:
    // The order matters: Xvfb has to report its display before DISPLAY can be set, and openbox has
    // to start after that to inherit it. A failure on the way just returns, which leaves the
    // object complete, so the destructor still ends whatever was started.
    DisplayServers()
    {
        int pipe[2];
        // Close-on-exec keeps both ends of the pipe out of the children, apart from the copy that
        // Spawn places at descriptor 3.
        if (::pipe2(pipe, O_CLOEXEC) != 0)
        {
            return;
        }
        // With -displayfd the server picks a free display number itself and writes it to the given
        // descriptor once it is ready.
        xvfb_ = Spawn({ORVEX_TEST_XVFB_PROGRAM, "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
                      pipe[1]);
        ::close(pipe[1]);
        // The parent's write end is closed by now, so the pipe reports end of file if Xvfb exits
        // without writing a number.
        display_ = Orvex::Tests::ReadXvfbDisplayName(pipe[0], std::chrono::seconds(20));
        if (display_.empty())
        {
            return;
        }
        ::setenv("DISPLAY", display_.c_str(), 1);
        openbox_ = Spawn({ORVEX_TEST_OPENBOX_PROGRAM}, -1);
        // The window manager has taken the screen once it answers.
        std::this_thread::sleep_for(500ms);
    }
    ~DisplayServers()
    {
        ::unsetenv("DISPLAY");
        // The window manager goes before the server it is connected to.
        End(openbox_);
        End(xvfb_);
    }
    bool Ready() const { return !display_.empty(); }

private:
    // Starts a program with its standard streams on /dev/null and, if `descriptor` is not
    // negative, with that descriptor as number 3. The first argument must be a path, since
    // posix_spawn does not search PATH. Returns -1 when the start fails.
    static pid_t Spawn(const std::vector<std::string>& arguments, int descriptor)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (descriptor >= 0)
        {
            // The duplicate does not inherit close-on-exec, so it survives into the program while
            // the descriptor it was made from is closed there.
            posix_spawn_file_actions_adddup2(&actions, descriptor, 3);
        }
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
        {
            // The pointers borrow the texts of `arguments`, which outlive the call; the cast only
            // meets the signature, as posix_spawn does not write to them.
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        {
            // The pid is unspecified after a failed start, so it is set back to the value that End
            // ignores.
            pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    static void End(pid_t pid)
    {
        // The test is essential: kill with -1 would signal every process the user may signal, and
        // with 0 the test's own group.
        if (pid > 0)
        {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }

    pid_t xvfb_ = -1;
    pid_t openbox_ = -1;
    std::string display_;
};

// The windows of the display whose name contains `name`, as xwininfo lists them.
int WindowsNamed(const std::string& name)
{
    FILE* listing = ::popen((std::string(ORVEX_TEST_XWININFO_PROGRAM) + " -root -tree 2>/dev/null").c_str(), "r");
    if (listing == nullptr)
    {
        // Differs from 0 so that a wait loop for the first window stops at once, and the check for
        // a positive count then fails.
        return -1;
    }
    int count = 0;
    char line[1024];
    while (std::fgets(line, sizeof line, listing) != nullptr)
    {
        // The quotes are part of the search, so "ZamCompX2" does not match inside
        // "ZamAudio-ZamCompX2". A line counts once, however often the name stands in it.
        count += std::string(line).find("\"" + name + "\"") != std::string::npos ? 1 : 0;
    }
    ::pclose(listing);
    return count;
}

// The lines of the display's window tree that mention `text`.
std::vector<std::string> WindowLines(const std::string& text)
{
    std::vector<std::string> lines;
    FILE* listing = ::popen((std::string(ORVEX_TEST_XWININFO_PROGRAM) + " -root -tree 2>/dev/null").c_str(), "r");
    if (listing == nullptr)
    {
        return lines;
    }
    char line[1024];
    while (std::fgets(line, sizeof line, listing) != nullptr)
    {
        // The text is matched as given, so the caller chooses the part of the line by adding the
        // punctuation around it: a colon after a title, a bracket before a class.
        if (std::string(line).find(text) != std::string::npos)
        {
            lines.emplace_back(line);
        }
    }
    ::pclose(listing);
    return lines;
}

// A copy of ZamCompX2 whose plug-in name is empty, in a bundle of its own under
// `folder`: the name is the tail of the plug-in's URI text, so ending that text before
// the name empties the name and leaves everything else in place.
fs::path NamelessPlugIn(const fs::path& folder)
{
    const fs::path bundle = folder / "Nameless.vst3";
    // A VST3 bundle on Linux keeps its binary under this folder, named like the bundle itself.
    const fs::path binary = bundle / "Contents" / "x86_64-linux" / "Nameless.so";
    fs::create_directories(binary.parent_path());
    std::ifstream in("/usr/lib/vst3/ZamCompX2.vst3/Contents/x86_64-linux/ZamCompX2.so", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The length is given because the text has a zero inside: 18 characters and the terminator
    // make 19. Including the terminator rules out longer texts that merely start this way.
    const std::string uri("ZamAudio-ZamCompX2\0", 19);
    const std::size_t at = bytes.find(uri);
    // The patch is made only if the text occurs exactly once; otherwise the empty path tells the
    // test that its assumption no longer holds.
    if (at == std::string::npos || bytes.find(uri, at + 1) != std::string::npos)
    {
        return {};
    }
    // "ZamAudio-" takes 9 characters, so this overwrites the first letter of the name. No byte is
    // added or removed, and all offsets in the binary stay right.
    bytes[at + 9] = '\0';
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the path is returned.
    std::ofstream(binary, std::ios::binary) << bytes;
    return bundle;
}

// The width and height xwininfo gives in a window's line, 0 by 0 when it gives none.
std::pair<int, int> SizeIn(const std::string& line)
{
    std::pair<int, int> size{0, 0};
    // The size follows the bracket that closes the class names and two blanks: in `("a" "b")
    // 800x420+10+20` the scan starts at 800 and gives 800 and 420.
    const std::size_t at = line.find(")  ");
    if (at == std::string::npos || std::sscanf(line.c_str() + at + 3, "%dx%d", &size.first, &size.second) != 2)
    {
        // A fresh pair, because the scan may have filled the width before it failed on the height.
        return {0, 0};
    }
    return size;
}

TEST_F(Vst3BridgeTest, AnEditorOpensUnderADisplayAtLeast640By420AndASecondRequestRaisesTheSameWindow)
{
    DisplayServers servers;
    ASSERT_TRUE(servers.Ready());
    void* handle = nullptr;
    ASSERT_EQ(bridge_->create(kZamCompX2, u"editor", 48000, 2, 480, &handle), 0);
    // The window id is made up here, not taken from a real window, and the request must succeed
    // all the same.
    EXPECT_EQ(bridge_->showEditor(kZamCompX2, u"editor", reinterpret_cast<void*>(0x400001)), 0);
    const auto end = std::chrono::steady_clock::now() + 20s;
    // The request can return before the window is on the display, so the test looks again every 50
    // ms for up to 20 seconds.
    while (WindowsNamed("ZamCompX2") == 0 && std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for(50ms);
    }
    // Kept as the number to compare with after the second request.
    const int windows = WindowsNamed("ZamCompX2");
    EXPECT_GT(windows, 0) << "the editor window is on the display, titled with the plug-in's name";
    EXPECT_EQ(bridge_->showEditor(kZamCompX2, u"editor", nullptr), 0);
    // Gives a wrongly opened second window time to show up before the count.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(WindowsNamed("ZamCompX2"), windows) << "the second request raised the same window";

    // The plug-in's own view keeps its 800 by 107; the window is never below 640 by 420.
    const std::vector<std::string> titled = WindowLines("\"ZamCompX2\":");
    ASSERT_EQ(titled.size(), 1u);
    // The view is 800 wide, above the minimum of 640, so the width stays; its height of 107 is
    // raised to 420.
    EXPECT_EQ(SizeIn(titled.front()), std::make_pair(800, 420));
    const std::vector<std::string> views = WindowLines("(\"ZamAudio-ZamCompX2\"");
    ASSERT_FALSE(views.empty());
    EXPECT_EQ(SizeIn(views.front()), std::make_pair(800, 107));

    // A plug-in without a name gets a title all the same. The display is the one the
    // bridge's message thread opened, so this editor shares it.
    const fs::path nameless = NamelessPlugIn(states_ / "plug-ins");
    ASSERT_FALSE(nameless.empty()) << "the plug-in's name is where this test expects it";
    EXPECT_EQ(bridge_->showEditor(U16(nameless.string()).c_str(), u"editor", nullptr), 0);
    const auto titledEnd = std::chrono::steady_clock::now() + 20s;
    while (WindowsNamed("VST3 Editor") == 0 && std::chrono::steady_clock::now() < titledEnd)
    {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(WindowsNamed("VST3 Editor"), 1);
    // The window holds the runtime: processing and parameters go on while it is open.
    std::vector<float> block(960, 0.1f);
    EXPECT_EQ(bridge_->process(handle, block.data(), 960), 0);
    EXPECT_EQ(bridge_->setParameter(kZamCompX2, u"editor", u"param_3", 0.5), 0);
    bridge_->release(handle);
}

} // namespace
