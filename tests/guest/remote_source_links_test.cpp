/*
 * Tests the links made for remote cameras, microphones and screens, and the parser that gets a
 * stream id back out of a receiver link. The fixture writes a services file and names it in an
 * environment variable; both ReadGuestServices and link creation depend on that variable. Each of
 * the kinds 37, 38 and 39 has its own host, which is how the parser tells them apart.
 */
#include "runtime/guest/GuestServices.h"
#include "runtime/guest/RemoteSourceLinks.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace
{

using namespace Orvex::Native::Guest;

// A guest services file with three link hosts, named by the variable for the test.
class RemoteSourceLinks : public ::testing::Test
{
protected:
    // The process id in the name keeps test processes that run at the same time from overwriting
    // each other's file.
    void SetUp() override
    {
        file_ = std::filesystem::temp_directory_path() / ("orvex-guest-services-" + std::to_string(::getpid()) + ".json");
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before anything reads it.
        std::ofstream(file_) << R"({"stunUrl":"stun:127.0.0.1:3478","signalingHost":"127.0.0.1:9443",)"
                             << R"("remoteLinkHosts":{"camera":"cam.example","audio":"mic.example","screen":"screen.example"}})";
        environment_.Set("ORVEX_GUEST_SERVICES", file_.string());
    }
    void TearDown() override { std::filesystem::remove(file_); }

    std::filesystem::path file_;
    Orvex::Tests::ScopedEnvironment environment_;
};

TEST_F(RemoteSourceLinks, ServicesFileGivesTheEndpointAndHosts)
{
    const GuestServices services = ReadGuestServices();
    EXPECT_EQ(SignalingEndpoint(services), L"wss://127.0.0.1:9443/");
    EXPECT_EQ(services.remoteAudioHost, L"mic.example");
    // Declared later than the fixture's own environment, so it is destroyed first.
    Orvex::Tests::ScopedEnvironment none;
    none.Unset("ORVEX_GUEST_SERVICES");
    EXPECT_EQ(SignalingEndpoint(ReadGuestServices()), L"");
    RemoteSourceLinkRecord record;
    // The kind is valid, so the code is OperationFailed and not InvalidRequest: what is missing is
    // the host.
    EXPECT_EQ(CreateRemoteSourceLink(37, L"Camera", false, record).code, GuestErrorCode::OperationFailed);
}

TEST_F(RemoteSourceLinks, LinksAndTheirStreamIds)
{
    RemoteSourceLinkRecord camera;
    ASSERT_TRUE(CreateRemoteSourceLink(37, L"Camera", true, camera).Succeeded());
    // An 'r' followed by 32 lower-case hex digits. The search below starts at index 1 because 'r'
    // is not a hex digit.
    ASSERT_EQ(camera.streamId.size(), 33u);
    EXPECT_EQ(camera.streamId[0], L'r');
    EXPECT_EQ(camera.streamId.find_first_not_of(L"0123456789abcdef", 1), std::wstring::npos);
    // The 4K request goes only into the share link; the receiver link stays the same.
    EXPECT_EQ(camera.shareUrl, L"https://cam.example/" + camera.streamId + L"?4k=true");
    EXPECT_EQ(camera.receiverUrl, L"https://cam.example/?view=" + camera.streamId);

    // Only kind 37 accepts 4K. A refusal leaves the record untouched, so no stream id is handed
    // out.
    for (const std::int32_t kind : {38, 39})
    {
        RemoteSourceLinkRecord refused;
        const GuestResult result = CreateRemoteSourceLink(kind, L"Remote", true, refused);
        EXPECT_EQ(result.code, GuestErrorCode::InvalidRequest);
        EXPECT_EQ(result.message, L"Choose a supported remote source.");
        EXPECT_TRUE(refused.streamId.empty());
    }
    RemoteSourceLinkRecord other;
    // 36 and 40 are the values just outside the supported range.
    EXPECT_EQ(CreateRemoteSourceLink(36, L"x", false, other).code, GuestErrorCode::InvalidRequest);
    EXPECT_EQ(CreateRemoteSourceLink(40, L"x", false, other).code, GuestErrorCode::InvalidRequest);
    // The kind is fine here; the empty name is what gets refused.
    EXPECT_EQ(CreateRemoteSourceLink(38, L"", false, other).code, GuestErrorCode::InvalidRequest);

    for (const std::int32_t kind : {37, 38, 39})
    {
        RemoteSourceLinkRecord record;
        ASSERT_TRUE(CreateRemoteSourceLink(kind, L"Remote", false, record).Succeeded());
        // The round trip returns the created id, while the same link read as another kind fails
        // because the host belongs to this one.
        EXPECT_EQ(ParseRemoteReceiverStream(kind, record.receiverUrl), record.streamId);
        for (const std::int32_t otherKind : {37, 38, 39})
        {
            if (otherKind != kind)
            {
                EXPECT_FALSE(ParseRemoteReceiverStream(otherKind, record.receiverUrl).has_value());
            }
        }
    }
}

TEST_F(RemoteSourceLinks, ReceiverLinksThatDoNotParse)
{
    const std::wstring prefix = L"https://cam.example/?view=";
    // Ids of 7 to 64 characters parse; 6 and 65 are refused below. A parsed id need not have the
    // form that link creation produces.
    EXPECT_EQ(ParseRemoteReceiverStream(37, prefix + std::wstring(64, L'a')), std::wstring(64, L'a'));
    EXPECT_EQ(ParseRemoteReceiverStream(37, prefix + L"abc1234"), L"abc1234");
    // Besides the two lengths, these fail on a character that is neither letter nor digit, an
    // extra parameter, the scheme, the case of the host, a doubled slash or a missing address. The
    // link has to match the expected prefix exactly.
    for (const std::wstring& text : std::vector<std::wstring>{
             prefix + L"abc123", prefix + std::wstring(65, L'a'), prefix + L"abc-1234", prefix + L"abc_1234",
          prefix + L"abc1234&x=1", L"http://cam.example/?view=abc1234", L"https://CAM.example/?view=abc1234",
          L"https://cam.example//?view=abc1234", L"abc12345"})
    {
        EXPECT_FALSE(ParseRemoteReceiverStream(37, text).has_value()) << std::string(text.begin(), text.end());
    }
}

} // namespace
