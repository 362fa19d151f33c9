#include "runtime/audio/AudioEndpointCatalog.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace
{

using Orvex::Native::Audio::AudioEndpointCatalog;

bool WaitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void AddNode(const std::filesystem::path& folder, const std::string& name)
{
    std::ofstream(folder / name).put('\n');
}

// The device folder stands in for the sound device nodes that appear and vanish when a
// card comes and goes.
TEST(CaptureCatalogEndpointNotifications, ABurstOfDeviceChangesRefreshesOnceUntilStopped)
{
    Orvex::Tests::TemporaryFolder folder;
    AudioEndpointCatalog catalog(folder.Path());
    catalog.Start();
    catalog.Start(); // already listening: nothing changes

    // A card arrives with its nodes at once.
    AddNode(folder.Path(), "controlC1");
    AddNode(folder.Path(), "pcmC1D0c");
    AddNode(folder.Path(), "pcmC1D0p");
    ASSERT_TRUE(WaitFor([&] { return catalog.Snapshot().notificationCount >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(catalog.Snapshot().notificationCount, 1u);
    EXPECT_EQ(catalog.Revision(), 1u);
    EXPECT_TRUE(catalog.Snapshot().enumerated);

    // A refresh on request is numbered but is no notification.
    EXPECT_EQ(catalog.Refresh().revision, 2u);
    EXPECT_EQ(catalog.Snapshot().notificationCount, 1u);

    catalog.Stop();
    catalog.Stop();
    std::filesystem::remove(folder.Path() / "pcmC1D0p");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(catalog.Revision(), 2u) << "a stopped catalog does not listen";

    // Started again, it listens again.
    catalog.Start();
    std::filesystem::remove(folder.Path() / "pcmC1D0c");
    ASSERT_TRUE(WaitFor([&] { return catalog.Snapshot().notificationCount == 2; }));
    EXPECT_EQ(catalog.Revision(), 3u);
}

TEST(CaptureCatalogEndpointNotifications, WithoutADeviceFolderNothingRefreshesByItself)
{
    Orvex::Tests::TemporaryFolder folder;
    AudioEndpointCatalog catalog(folder.Path() / "missing");
    catalog.Start();
    std::filesystem::create_directories(folder.Path() / "missing");
    AddNode(folder.Path() / "missing", "pcmC0D0c");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(catalog.Revision(), 0u);
    catalog.Stop();
}

} // namespace
