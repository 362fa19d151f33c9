// The endpoint catalog over the private ALSA configuration: hinted PCMs become
// endpoints per direction with safe names, undescribed ones stay out; bursts of device
// node changes refresh once; a camera link names one endpoint or none.

#include "runtime/audio/AudioEndpointCatalog.h"
#include "tests/audio_devices/support/PrivateSoundServer.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace
{

namespace A = Orvex::Native::Audio;
namespace fs = std::filesystem;
using namespace Orvex::Tests::AudioDevices;
using namespace std::chrono_literals;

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

    EXPECT_TRUE(Named(snapshot, L"undescribed_out").empty());
    EXPECT_TRUE(Named(snapshot, L"default").empty());
    const std::vector<A::AudioEndpointInfo> blank = Named(snapshot, L"blank_out");
    ASSERT_EQ(blank.size(), 2u);
    EXPECT_EQ(blank[0].displayName, L"Audio output");
    EXPECT_EQ(blank[1].displayName, L"Audio input");
    EXPECT_EQ(catalog.Refresh().revision, 2u);
}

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
        EXPECT_EQ(catalog.Revision(), 1u);
        catalog.Stop();
    }
    fs::remove_all(folder);
}

TEST(AudioEndpointCatalogTest, ACameraLinkNamesOneEndpointOrReportsAmbiguity)
{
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
