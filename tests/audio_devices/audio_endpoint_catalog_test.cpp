// The endpoint catalog over the private ALSA configuration: hinted PCMs become
// endpoints per direction with safe names, undescribed ones stay out; bursts of device
// node changes refresh once; a camera link names one endpoint or none.

#include "runtime/audio/AudioEndpointCatalog.h"
#include "tests/audio_devices/support/PrivateSoundServer.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace
{

namespace A = Orvex::Native::Audio;
namespace fs = std::filesystem;
using namespace Orvex::Tests::AudioDevices;
using namespace std::chrono_literals;

// Collects copies in snapshot order. A PCM that both plays and records is listed once per
// direction under the same id, so a result of size 2 is normal and its order shows which direction
// came first.
std::vector<A::AudioEndpointInfo> Named(const A::AudioEndpointCatalogSnapshot& snapshot, const std::wstring& id)
{
    std::vector<A::AudioEndpointInfo> found;
    for (const A::AudioEndpointInfo& endpoint : snapshot.endpoints)
    {
        if (endpoint.id == id)
        {
            found.push_back(endpoint);
        }
    }
    return found;
}

TEST(AudioEndpointCatalogTest, HintedPcmsAreEndpointsPerDirectionOutputFirstWithSafeNames)
{
    A::AudioEndpointCatalog catalog;
    const A::AudioEndpointCatalogSnapshot snapshot = catalog.Refresh();
    EXPECT_TRUE(snapshot.enumerated);
    EXPECT_EQ(snapshot.revision, 1u);

    const std::vector<A::AudioEndpointInfo> studio = Named(snapshot, kStudioPcmId);
    ASSERT_EQ(studio.size(), 2u);
    EXPECT_EQ(studio[0].flow, A::AudioEndpointFlow::Output);
    EXPECT_EQ(studio[1].flow, A::AudioEndpointFlow::Input);
    EXPECT_EQ(studio[0].displayName, L"Studio speakers");

    // undescribed_out has a hint without a description and default has no hint at all, so neither
    // may be listed.
    EXPECT_TRUE(Named(snapshot, L"undescribed_out").empty());
    EXPECT_TRUE(Named(snapshot, L"default").empty());
    // The configured description is three spaces, which counts as no name, so each direction falls
    // back to its generic one.
    const std::vector<A::AudioEndpointInfo> blank = Named(snapshot, L"blank_out");
    ASSERT_EQ(blank.size(), 2u);
    EXPECT_EQ(blank[0].displayName, L"Audio output");
    EXPECT_EQ(blank[1].displayName, L"Audio input");
    // The configuration has not changed in between: the revision counts refreshes, not
    // differences.
    EXPECT_EQ(catalog.Refresh().revision, 2u);
}

// The ids marked default, outputs first.
std::vector<std::pair<std::wstring, A::AudioEndpointFlow>> Defaults(const A::AudioEndpointCatalogSnapshot& snapshot)
{
    std::vector<std::pair<std::wstring, A::AudioEndpointFlow>> found;
    // Nothing is sorted here. The order is the snapshot's own, so comparing the result with an
    // ordered list also checks that outputs precede inputs.
    for (const A::AudioEndpointInfo& endpoint : snapshot.endpoints)
    {
        if (endpoint.isDefault)
        {
            found.emplace_back(endpoint.id, endpoint.flow);
        }
    }
    return found;
}

// Puts another definition of "default" into the private home's .asoundrc and the
// original back when destroyed. Files are replaced, never rewritten in place, so ALSA
// sees a new file even within the same second.
class DefaultDefinition
{
public:
    // HOME must already be set, which the sound server environment does before the tests run. The
    // whole file is kept in memory as the text that Set, Append and the destructor start from.
    DefaultDefinition() : file_(fs::path(std::getenv("HOME")) / ".asoundrc")
    {
        std::stringstream text;
        text << std::ifstream(file_).rdbuf();
        original_ = text.str();
    }
    ~DefaultDefinition() { Write(original_); }
    // A copy would restore the file a second time, perhaps over a definition set since.
    DefaultDefinition(const DefaultDefinition&) = delete;
    DefaultDefinition& operator=(const DefaultDefinition&) = delete;

    // Starts from the original text each time, so calls replace one another instead of piling up.
    // The block searched for must match what WriteAlsaConfiguration writes character for
    // character; change both together.
    void Set(const std::string& definition)
    {
        const std::string block = "pcm.!default {\n  type pulse\n  device \"studio\"\n}\n";
        std::string text = original_;
        const std::size_t at = text.find(block);
        ASSERT_NE(at, std::string::npos);
        // Only the default PCM changes: passing "booth_out" in quotes leaves pcm.!default
        // "booth_out", an alias, with the other definitions as they were.
        text.replace(at, block.size(), "pcm.!default " + definition + "\n");
        Write(text);
    }

    // Builds on the original as well, so a definition put in by an earlier Set is gone afterwards.
    void Append(const std::string& more) { Write(original_ + more); }

private:
    void Write(const std::string& text)
    {
        const fs::path next = file_.parent_path() / "asoundrc.next";
        // The stream is a temporary that closes at the end of this statement, so the text is
        // complete before the rename. The new file lies in the same folder because a rename cannot
        // cross file systems.
        std::ofstream(next) << text;
        fs::rename(next, file_);
    }

    fs::path file_;
    std::string original_;
};

// The defaults over the user's definitions, with no sound server to reach: the
// number of wrong answers as exit status, each named on the error stream.
int CheckDefaultsWithoutServer()
{
    using Flow = A::AudioEndpointFlow;
    using Defaulted = std::vector<std::pair<std::wstring, Flow>>;
    const Defaulted pulse = {{L"pulse", Flow::Output}, {L"pulse", Flow::Input}};
    ::setenv("PULSE_SERVER", "unix:/nonexistent/orvex/native", 1);
    const Defaulted studio = {{kStudioPcmId, Flow::Output}, {kStudioPcmId, Flow::Input}};
    const Defaulted booth = {{kBoothPcmId, Flow::Output}, {kBoothPcmId, Flow::Input}};
    // Each definition must lead back to a listed PCM. The original plays to studio; the next four
    // reach booth through an alias, a pulse device, a plug's named slave and a slave written
    // inline; the last names no device and matches the plain pulse PCM.
    const struct
    {
        // Null means the file is left alone. That gives the original only while no Set has run, so
        // this case has to stay first.
        const char* definition;
        Defaulted defaults;
    } cases[] = {
        {nullptr, studio},
        {"\"booth_out\"", booth},
        {"{\n  type pulse\n  device \"booth\"\n  hint { show on description \"Elsewhere\" }\n}", booth},
        {"{\n  type plug\n  slave.pcm \"booth_out\"\n}", booth},
        {"{\n  type plug\n  slave { pcm { type pulse device \"booth\" } }\n}", booth},
        {"{\n  type pulse\n}", pulse},
    };
    // Used only after PULSE_SERVER points to a socket that does not exist, because ALSA keeps the
    // hook's answer from its first reading of the configuration.
    A::AudioEndpointCatalog catalog;
    DefaultDefinition configuration;
    int failures = 0;
    for (const auto& c : cases)
    {
        if (c.definition != nullptr)
        {
            configuration.Set(c.definition);
        }
        // The lists are compared whole, so an additional default or a swapped direction fails just
        // as a wrong id does.
        if (Defaults(catalog.Refresh()) != c.defaults)
        {
            std::fprintf(stderr, "wrong default for %s\n", c.definition ? c.definition : "the original");
            ++failures;
        }
    }
    // A default that is none of the listed PCMs leaves one fallback per direction.
    configuration.Set("{\n  type null\n}");
    const Defaulted fallback = Defaults(catalog.Refresh());
    // Only the count and the directions are checked; which endpoint serves as fallback is left
    // open.
    if (fallback.size() != 2 || fallback[0].second != Flow::Output || fallback[1].second != Flow::Input)
    {
        std::fprintf(stderr, "no single fallback per direction\n");
        ++failures;
    }
    std::fflush(stderr);
    // The caller hands this value to _Exit, which runs no destructors of its own. The locals here
    // are destroyed on return, before that, so the .asoundrc shared with the parent is already
    // restored.
    return failures == 0 ? 0 : 1;
}

TEST(AudioEndpointCatalogTest, WhileTheSoundServerRunsTheDefaultIsItsOwnPcm)
{
    // The server's ALSA hook makes "default" the server's PCM, over the user's file.
    A::AudioEndpointCatalog catalog;
    const A::AudioEndpointCatalogSnapshot listed = catalog.Refresh();
    ASSERT_EQ(Named(listed, L"pulse").size(), 2u);
    const std::vector<std::pair<std::wstring, A::AudioEndpointFlow>> pulse = {{L"pulse", A::AudioEndpointFlow::Output},
                                                                              {L"pulse", A::AudioEndpointFlow::Input}};
    EXPECT_EQ(Defaults(listed), pulse);
}

TEST(AudioEndpointCatalogTest, WithoutAServerTheDefaultIsThePcmTheUsersDefinitionMakesIt)
{
    // The hook's answer stays with a process once ALSA has read its configuration, so
    // this runs in a fresh process that never reached the server.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style starts the program again instead of continuing a forked copy. The child
    // inherits HOME, and with it the private .asoundrc, while SoundServerEnvironment skips its
    // setup there.
    EXPECT_EXIT(std::_Exit(CheckDefaultsWithoutServer()), ::testing::ExitedWithCode(0), "");
}

TEST(AudioEndpointCatalogTest, AChangedConfigurationFileRefreshesTheCatalogAndOtherFilesDoNot)
{
    // The process id keeps concurrent runs apart, and remove_all clears what an earlier process
    // with the same id may have left.
    const fs::path folder = fs::temp_directory_path() / ("orvex-snd-quiet-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Declared outside the inner scope so that the catalog is stopped and gone before the
    // destructor replaces .asoundrc once more.
    DefaultDefinition configuration;
    {
        A::AudioEndpointCatalog catalog(folder);
        catalog.Start();
        // The file lies in the same folder as .asoundrc, so this checks that changes are told
        // apart by file name and not just by folder.
        std::ofstream(fs::path(std::getenv("HOME")) / "notes.txt") << "not ALSA's";
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(catalog.Snapshot().notificationCount, 0u) << "a file ALSA does not read changes nothing";

        // Append creates asoundrc.next and renames it over .asoundrc; these steps together must
        // still count as one notification.
        configuration.Append("pcm.added_out {\n  type pulse\n  device \"booth\"\n"
                             "  hint { show on description \"Added speakers\" }\n}\n");
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (catalog.Snapshot().notificationCount == 0 && std::chrono::steady_clock::now() < end)
        {
            std::this_thread::sleep_for(20ms);
        }
        const A::AudioEndpointCatalogSnapshot changed = catalog.Snapshot();
        EXPECT_EQ(changed.notificationCount, 1u);
        EXPECT_EQ(Named(changed, L"added_out").size(), 2u) << "the refresh reads the new configuration";
        catalog.Stop();
    }
    fs::remove(fs::path(std::getenv("HOME")) / "notes.txt");
    fs::remove_all(folder);
}

// The name is trimmed first, then refused if nothing is left or if it equals the id regardless of
// case, as PULSE does for pulse. A direction outside the enumeration, such as 9, gets the neutral
// "Audio device".
TEST(AudioEndpointCatalogTest, FriendlyNamesFallBackWhenBlankOrTheIdItself)
{
    EXPECT_EQ(A::SafeAudioEndpointFriendlyName(A::AudioEndpointFlow::Output, L"  Desk  ", L"hw:0"), L"Desk");
    EXPECT_EQ(A::SafeAudioEndpointFriendlyName(A::AudioEndpointFlow::Input, L"PULSE", L"pulse"), L"Audio input");
    EXPECT_EQ(A::SafeAudioEndpointFriendlyName(A::AudioEndpointFlow::Output, L"", L"pulse"), L"Audio output");
    EXPECT_EQ(A::SafeAudioEndpointFriendlyName(static_cast<A::AudioEndpointFlow>(9), L" ", L"x"), L"Audio device");
}

TEST(AudioEndpointCatalogTest, ABurstOfDeviceNodeChangesRefreshesOnce)
{
    const fs::path folder = fs::temp_directory_path() / ("orvex-snd-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        A::AudioEndpointCatalog catalog(folder);
        catalog.Start();
        // Three files appear back to back in the watched folder, and the catalog has to merge them
        // into a single refresh.
        for (const char* node : {"pcmC0D0p", "pcmC0D0c", "controlC0"})
        {
            std::ofstream(folder / node) << "";
        }
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (catalog.Snapshot().notificationCount == 0 && std::chrono::steady_clock::now() < end)
        {
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_EQ(catalog.Snapshot().notificationCount, 1u);
        // The burst is over: nothing more arrives.
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(catalog.Snapshot().notificationCount, 1u);
        // Revision 1 means the burst caused the only refresh; Start by itself adds none.
        EXPECT_EQ(catalog.Revision(), 1u);
        catalog.Stop();
    }
    fs::remove_all(folder);
}

TEST(AudioEndpointCatalogTest, ACameraLinkNamesOneEndpointOrReportsAmbiguity)
{
    // Cam is listed twice with one parent path: a repeated id is still a single endpoint. Twin and
    // Twin2 are different ids below 1-4, which makes that path ambiguous, and 1-9 has no entry.
    const std::vector<A::AudioCaptureAssociationCandidate> candidates = {
        {L"hw:CARD=Cam,DEV=0", L"/sys/devices/usb1/1-2"},   {L"hw:CARD=Cam,DEV=0", L"/sys/devices/usb1/1-2"},
        {L"hw:CARD=Other,DEV=0", L"/sys/devices/usb1/1-3"}, {L"hw:CARD=Twin,DEV=0", L"/sys/devices/usb1/1-4"},
        {L"hw:CARD=Twin2,DEV=0", L"/sys/devices/usb1/1-4"},
    };
    const A::AudioCaptureAssociation one = A::SelectUniqueCaptureAssociation(L"/sys/devices/usb1/1-2", candidates);
    EXPECT_EQ(one.status, A::AudioCaptureAssociationStatus::Found);
    EXPECT_EQ(one.endpointId, L"hw:CARD=Cam,DEV=0");
    EXPECT_EQ(A::SelectUniqueCaptureAssociation(L"/sys/devices/usb1/1-4", candidates).status,
              A::AudioCaptureAssociationStatus::Ambiguous);
    EXPECT_EQ(A::SelectUniqueCaptureAssociation(L"/sys/devices/usb1/1-9", candidates).status,
              A::AudioCaptureAssociationStatus::NotFound);
    EXPECT_EQ(A::AudioEndpointCatalog::FindCaptureEndpointForVideoDevice(L"v4l2:usb-none:Nothing").status,
              A::AudioCaptureAssociationStatus::NotFound);
}

} // namespace
