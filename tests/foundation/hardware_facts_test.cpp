/*
 * Builds a small tree of etc, proc and sys files in a temporary folder, runs the fact reader with
 * that folder as its root and compares the returned label and value pairs with literal lists.
 * Whole vectors are compared, so order counts as well as content. Kernel facts come from uname
 * whatever the root is, so the fixture filters them out before comparing. The last test reads the
 * real machine, where just general properties can be checked.
 */
#include "foundation/platform/HardwareFacts.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace Orvex::Platform::Foundation
{

// Readable failure messages instead of object bytes.
void PrintTo(const HardwareDiagnosticFact& fact, std::ostream* out)
{
    for (const std::wstring* part : {&fact.label, &fact.value})
    {
        for (wchar_t c : *part)
        {
            *out << (c < 0x80 ? static_cast<char>(c) : '?');
        }
        *out << (part == &fact.label ? ": " : "");
    }
}

} // namespace Orvex::Platform::Foundation

namespace
{

namespace fs = std::filesystem;
using Orvex::Platform::Foundation::HardwareDiagnosticFact;
using Orvex::Platform::Foundation::ReadHardwareDiagnosticFacts;

using Facts = std::vector<HardwareDiagnosticFact>;

// Each byte becomes one wide character. The step through unsigned char keeps bytes above 0x7F from
// being sign-extended into huge or negative values.
std::wstring Widen(const char* text)
{
    std::wstring wide;
    for (const char* c = text; *c != '\0'; ++c)
    {
        wide += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    }
    return wide;
}

// The facts that come from uname rather than from the files below the root.
Facts UnameFacts()
{
    utsname system{};
    EXPECT_EQ(uname(&system), 0);
    return {{L"Kernel release", Widen(system.release)}, {L"System architecture", Widen(system.machine)}};
}

// Works on its own copy of the list and keeps the order of what remains, so the result can still
// be compared with a sorted expectation.
Facts Without(Facts facts, const Facts& removed)
{
    std::erase_if(facts, [&](const HardwareDiagnosticFact& fact)
                  { return std::find(removed.begin(), removed.end(), fact) != removed.end(); });
    return facts;
}

// Gives one "label: value" line per fact for failure messages. Characters outside ASCII become
// '?', so the text stays printable whatever the reader returned.
std::string Describe(const Facts& facts)
{
    std::string text;
    for (const HardwareDiagnosticFact& fact : facts)
    {
        for (const std::wstring* part : {&fact.label, &fact.value})
        {
            for (wchar_t c : *part)
            {
                text += c < 0x80 ? static_cast<char>(c) : '?';
            }
            text += part == &fact.label ? ": " : "\n";
        }
    }
    return text;
}

// A small stand-in for /etc, /proc and /sys.
class FakeSystem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the
        // root may be taken from the string only after the call.
        std::string pattern = (fs::temp_directory_path() / "orvex-hardware-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override
    {
        // The error_code overload keeps a failed clean-up from throwing out of the tear-down.
        std::error_code error;
        fs::remove_all(root_, error);
    }

    // The path must be relative, since joining an absolute path would discard the root. Parent
    // folders are made on demand, so calls may come in any order, and the temporary stream is
    // flushed and closed at the end of the statement.
    void Write(const std::string& path, const std::string& content)
    {
        fs::create_directories((root_ / path).parent_path());
        std::ofstream(root_ / path, std::ios::binary) << content;
    }
    void Folder(const std::string& path) { fs::create_directories(root_ / path); }
    // A symbolic link at `path` pointing to `target` (relative to the root).
    void Link(const std::string& path, const std::string& target)
    {
        fs::create_directories((root_ / path).parent_path());
        fs::create_directories(root_ / target);
        // A relative link is resolved from the folder that holds it, so the target is computed
        // from there: sys/class/sound/card1/device gets ../../../devices/usb1/1-2/1-2:1.0. Both
        // folders are created first so that the path can be worked out on real entries.
        fs::create_directory_symlink(fs::relative(root_ / target, (root_ / path).parent_path()), root_ / path);
    }
    Facts Read() { return Without(ReadHardwareDiagnosticFacts(root_), UnameFacts()); }

    fs::path root_;
};

TEST_F(FakeSystem, ReadsEverySource)
{
    // Covers a comment line, an ignored key, double quotes with escaped quotes inside, single
    // quotes and a bare value.
    Write("etc/os-release", "# comment\nNAME=Test\nPRETTY_NAME=\"Test \\\"Linux\\\" 1.0\"\nVERSION_ID=1.0\n"
                            "BUILD_ID='b42'\n");
    Write("sys/class/dmi/id/sys_vendor", "ACME\n");
    Write("sys/class/dmi/id/product_name", "Rocket 9000\n");
    // Two processors carry different model names; the expected list holds just the first.
    Write("proc/cpuinfo", "processor\t: 0\nvendor_id\t: Test\nmodel name\t: Test CPU @ 3.00GHz\n\n"
                          "processor\t: 1\nmodel name\t: Other CPU\n");
    // The range 0-3 gives four processors and the single 6 a fifth, hence the expected 5.
    Write("sys/devices/system/cpu/online", "0-3,6\n");
    // Cores are counted by distinct sibling lists: 0-1, 2-3 and 6 make three cores for five
    // processors. The entry for cpu6 uses the other file name, so both names are exercised.
    Write("sys/devices/system/cpu/cpu0/topology/core_cpus_list", "0-1\n");
    Write("sys/devices/system/cpu/cpu1/topology/core_cpus_list", "0-1\n");
    Write("sys/devices/system/cpu/cpu2/topology/core_cpus_list", "2-3\n");
    Write("sys/devices/system/cpu/cpu3/topology/core_cpus_list", "2-3\n");
    Write("sys/devices/system/cpu/cpu6/topology/thread_siblings_list", "6\n");
    // The wanted line is not the first one, and 2048 kB times 1024 gives the expected 2097152
    // bytes.
    Write("proc/meminfo", "MemFree:          1024 kB\nMemTotal:        2048 kB\n");

    Write("proc/asound/cards", " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
                               "                      HDA Intel PCH at 0xf7f10000 irq 32\n"
                               " 1 [Mic            ]: USB-Audio - Yeti Stereo\n"
                               "                      Blue Yeti at usb-0000:00:14.0-2, full speed\n"
                               " 2 [Dummy          ]: Dummy - Dummy\n"
                               "                      Dummy 1\n");
    // A folder ending in p counts as an output stream and one ending in c as an input stream, so
    // card 0 has two outputs and one input. Card 2 gets no folder and is expected as virtual with
    // no streams.
    Folder("proc/asound/card0/pcm0p");
    Folder("proc/asound/card0/pcm0c");
    Folder("proc/asound/card0/pcm3p");
    Write("proc/asound/card0/id", "PCH\n");
    Folder("proc/asound/card1/pcm0c");
    // The link ends at the interface folder, while the vendor files lie one level above it. The
    // expected manufacturer can therefore only be found by going up from the link target.
    Link("sys/class/sound/card1/device", "sys/devices/usb1/1-2/1-2:1.0");
    Write("sys/devices/usb1/1-2/idVendor", "b58e\n");
    Write("sys/devices/usb1/1-2/manufacturer", "Blue Mics\n");

    Link("sys/class/video4linux/video0/device", "sys/devices/usb1/1-5/1-5:1.0");
    Write("sys/class/video4linux/video0/index", "0\n");
    Write("sys/class/video4linux/video0/name", "HD Webcam\n");
    // This node shares its device with video0 but has index 1, and the expected list has no second
    // entry for it.
    Link("sys/class/video4linux/video1/device", "sys/devices/usb1/1-5/1-5:1.0");
    Write("sys/class/video4linux/video1/index", "1\n");
    Write("sys/class/video4linux/video1/name", "HD Webcam\n");
    Write("sys/devices/usb1/1-5/idVendor", "04f2\n");
    Write("sys/devices/usb1/1-5/manufacturer", "Chicony\n");
    Write("sys/devices/usb1/1-5/removable", "fixed\n");
    Link("sys/class/video4linux/video2/device", "sys/devices/usb1/1-6/1-6:1.0");
    Write("sys/class/video4linux/video2/index", "0\n");
    Write("sys/class/video4linux/video2/name", "Capture\n");
    Write("sys/devices/usb1/1-6/idVendor", "1234\n");
    Write("sys/devices/usb1/1-6/removable", "removable\n");
    // With neither an index nor a device link, the node is still expected, as an external camera.
    Write("sys/class/video4linux/video10/name", "Loopback\n");

    // The trailing blanks imitate padded fields; the expected texts have them trimmed.
    Write("sys/block/sda/device/vendor", "ATA     \n");
    Write("sys/block/sda/device/model", "Samsung SSD 860 \n");
    Write("sys/block/sda/device/rev", "4B6Q\n");
    Write("sys/block/nvme0n1/device/model", "WD Black\n");
    Write("sys/block/nvme0n1/device/firmware_rev", "1.0\n");
    // A block device without a device folder yields no storage fact.
    Folder("sys/block/loop0");

    // The driver name is the last part of the link target. Neither lo, without a device, nor
    // wlan0, without a driver link, yields a fact.
    Link("sys/class/net/eth0/device/driver", "sys/bus/pci/drivers/e1000e");
    Folder("sys/class/net/lo");
    Folder("sys/class/net/wlan0/device");

    // The order is by label, then value, compared by character code, so capitals come before small
    // letters: "USB" and "Virtual" precede "model".
    const Facts expected{
        {L"Audio device", L"USB, manufacturer Blue Mics, model Yeti Stereo, input streams 1, output streams 0"},
        {L"Audio device", L"Virtual, model Dummy, input streams 0, output streams 0"},
        {L"Audio device", L"model HDA Intel PCH, input streams 1, output streams 2"},
        {L"CPU model", L"Test CPU @ 3.00GHz"},
        {L"Computer model", L"ACME, Rocket 9000"},
        {L"Network adapter driver", L"e1000e"},
        {L"Online logical processors", L"5"},
        {L"Operating system", L"Test \"Linux\" 1.0"},
        {L"Operating system build", L"b42"},
        {L"Operating system version", L"1.0"},
        {L"Physical CPU cores", L"3"},
        {L"Physical memory (bytes)", L"2097152"},
        {L"Storage device", L"ATA, model Samsung SSD 860, revision 4B6Q"},
        {L"Storage device", L"model WD Black, revision 1.0"},
        {L"Video capture device", L"Chicony, model HD Webcam, Built-in camera"},
        {L"Video capture device", L"model Capture, External camera"},
        {L"Video capture device", L"model Loopback, External camera"},
    };
    const Facts facts = Read();
    EXPECT_EQ(facts, expected) << Describe(facts);
}

TEST_F(FakeSystem, EmptySystemGivesOnlyTheKernelFacts)
{
    const Facts facts = ReadHardwareDiagnosticFacts(root_);
    EXPECT_EQ(facts, UnameFacts()) << Describe(facts);
    // A root that does not exist must behave like an empty one instead of failing.
    EXPECT_TRUE(ReadHardwareDiagnosticFacts(root_ / "missing").size() == UnameFacts().size());
}

TEST_F(FakeSystem, UnreadableTextsCountAsEmpty)
{
    // Each value is spoiled differently: 513 characters is one over the accepted length, the next
    // is empty, and 0xC3 must be followed by a continuation byte, which 0x28 is not.
    Write("etc/os-release", "PRETTY_NAME=\"" + std::string(513, 'x') + "\"\nVERSION_ID=\"\"\nBUILD_ID=\xC3\x28\n");
    // The fallback must stay unused because the first file exists, even though none of its values
    // is usable.
    Write("usr/lib/os-release", "PRETTY_NAME=Fallback\n");
    Write("sys/class/dmi/id/sys_vendor", std::string(513, 'v'));
    // The bytes 0xE2 0x82 begin a three-byte UTF-8 character that is cut short.
    Write("sys/class/dmi/id/product_name", "Board \xE2\x82\n");
    Write("proc/cpuinfo", "model name\t: \xFF\xFE\n");
    // A range that runs backwards gives no processor count.
    Write("sys/devices/system/cpu/online", "3-1\n");
    // The number is larger than 64 bits can hold, so it must be dropped rather than wrapped.
    Write("proc/meminfo", "MemTotal: 99999999999999999999 kB\n");
    Write("sys/class/net/eth0/device/placeholder", "");
    const Facts facts = Read();
    EXPECT_TRUE(facts.empty()) << Describe(facts);
}

TEST_F(FakeSystem, ActiveDisplaysAreConnectedAndEnabledConnectors)
{
    std::string edid(128, '\0');
    // The first eight bytes are the fixed EDID header. The vendor follows with its high byte
    // first, 0x4C2D = 19501, and the model with its low byte first, 0x1234 = 4660.
    const unsigned char header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x4C, 0x2D, 0x34, 0x12};
    std::copy(std::begin(header), std::end(header), edid.begin());
    const auto connector =
        [&](const std::string& name, const char* status, const char* enabled, const std::string& data)
    {
        Write("sys/class/drm/" + name + "/status", status);
        Write("sys/class/drm/" + name + "/enabled", enabled);
        Write("sys/class/drm/" + name + "/edid", data);
    };
    connector("card0-eDP-1", "connected\n", "enabled\n", edid);
    connector("card0-HDMI-A-1", "connected\n", "enabled\n", "");
    connector("card0-DP-1", "disconnected\n", "disabled\n", edid);
    connector("card0-DP-2", "connected\n", "disabled\n", edid);
    std::string badHeader = edid;
    // Spoils the header alone, so the display still counts as active but its vendor and model must
    // not be used.
    badHeader[0] = 1;
    connector("card1-DP-3", "connected\n", "enabled\n", badHeader);
    // These two entries are not connectors and must not be taken for displays.
    Write("sys/class/drm/card0/dev", "226:0\n");
    Write("sys/class/drm/version", "drm 1.1.0\n");

    // Of the five connectors, the disconnected one and the disabled one drop out. The empty and
    // the damaged EDID both come down to a bare "External", and equal facts are kept as two
    // entries.
    const Facts expected{
        {L"Active display", L"Built-in, vendor 19501, model 4660"},
        {L"Active display", L"External"},
        {L"Active display", L"External"},
    };
    EXPECT_EQ(Read(), expected);
}

TEST_F(FakeSystem, TextsOfExactly512BytesAreKept)
{
    // The newline would make 513 bytes, so the limit has to apply to the trimmed text.
    Write("sys/class/dmi/id/sys_vendor", std::string(512, 'v') + "\n");
    Write("sys/class/dmi/id/product_name", "  \xC3\xA9l\xC3\xA9gant  \n");
    const Facts expected{{L"Computer model", std::wstring(512, L'v') + L", \x00e9l\x00e9gant"}};
    EXPECT_EQ(Read(), expected);
}

TEST_F(FakeSystem, OsReleaseFallsBackToTheVendorCopy)
{
    Write("usr/lib/os-release", "PRETTY_NAME='Fallback OS'\nVERSION_ID=7\n");
    const Facts expected{{L"Operating system", L"Fallback OS"}, {L"Operating system version", L"7"}};
    EXPECT_EQ(Read(), expected);
}

TEST_F(FakeSystem, AtMost32DevicesOfAKind)
{
    // Forty of each kind is more than the limit, and each gets a distinct value, so the counts
    // below cannot be lowered by equal entries.
    for (int index = 0; index < 40; ++index)
    {
        const std::string name = "eth" + std::to_string(index);
        Link("sys/class/net/" + name + "/device/driver", "sys/bus/pci/drivers/driver" + std::to_string(index));
        Write("sys/class/video4linux/video" + std::to_string(index) + "/name", "Camera " + std::to_string(index));
    }
    const Facts facts = Read();
    const auto count = [&](std::wstring_view label)
    {
        return std::count_if(facts.begin(), facts.end(),
                             [&](const HardwareDiagnosticFact& fact) { return fact.label == label; });
    };
    EXPECT_EQ(count(L"Network adapter driver"), 32);
    EXPECT_EQ(count(L"Video capture device"), 32);
    // Camera nodes are taken in number order, so the first 32 are described.
    EXPECT_NE(std::find(facts.begin(), facts.end(),
                        HardwareDiagnosticFact{L"Video capture device", L"model Camera 31, External camera"}),
              facts.end());
}

TEST(HardwareFacts, ThisMachineGivesSortedNonEmptyFacts)
{
    const Facts facts = ReadHardwareDiagnosticFacts();
    EXPECT_TRUE(std::is_sorted(facts.begin(), facts.end()));
    for (const HardwareDiagnosticFact& fact : facts)
    {
        EXPECT_FALSE(fact.value.empty()) << Describe({fact});
    }
    // sysconf is a second source for the processor count, independent of the files the reader is
    // pointed at.
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    EXPECT_NE(std::find(facts.begin(), facts.end(),
                        HardwareDiagnosticFact{L"Online logical processors", std::to_wstring(online)}),
              facts.end())
        << Describe(facts);
    for (const HardwareDiagnosticFact& fact : UnameFacts())
    {
        EXPECT_NE(std::find(facts.begin(), facts.end(), fact), facts.end());
    }
}

} // namespace
