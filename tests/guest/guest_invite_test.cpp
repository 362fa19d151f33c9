/*
 * Checks the path from a room and a participant to a guest invite link: a stream id is derived,
 * the query is built in a fixed order, sealed into a token and posted to a link service, and the
 * answer is validated before it is copied into the link. A fake service on this machine records
 * the requests and supplies the answers, and the openssl command line decrypts the tokens
 * independently of the code under test. The service host comes from a file named by the
 * ORVEX_GUEST_SERVICES environment variable, so that variable has to point at the wanted file
 * before a link is created or checked.
 */
#include "runtime/guest/GuestInvite.h"

#include "foundation/network/HttpTrust.h"
#include "foundation/security/EncodingHelpers.h"
#include "runtime/guest/GuestSignalingJson.h"
#include "tests/foundation/support/H_TestCertificates.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/guest/support/FakeLinkService.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace
{

using namespace Orvex::Native::Guest;
namespace Net = Orvex::Tests::Network;
using Orvex::Tests::Guest::FakeLinkService;

// Lets wide results be compared with plain UTF-8 literals and printed readably when a check fails.
std::string Narrow(const std::wstring& text) { return WideToUtf8Text(text); }

GuestRoomRecord InviteRoom()
{
    // The flags are a mix of true and false so that both 1 and 0 appear in the query, and the
    // space in the room code has to come out as %20.
    GuestRoomRecord room;
    room.id = L"r1";
    room.name = L"Studio";
    room.roomCode = L"Studio Code";
    room.askAllToUnmute = true;
    room.waitingRoomEnabled = true;
    room.hideProfilePictures = false;
    room.lockSession = true;
    room.playJoinLeaveSound = false;
    return room;
}

GuestParticipantRecord InviteParticipant()
{
    GuestParticipantRecord participant;
    participant.roomId = L"r1";
    participant.id = L"p-1";
    // The accented letter and the ampersand exercise percent-encoding. The stream id has outer
    // spaces, capitals and a dot, all of which must be gone in "gueststream".
    participant.name = L"Ren\u00e9 Smith";
    participant.headline = L"CEO & co";
    participant.streamId = L"  Guest.Stream ";
    participant.stage = GuestParticipantStage::OnScreen;
    return participant;
}

TEST(GuestInviteLinks, StreamIds)
{
    const std::wstring hundred(100, L'Q');
    struct Case
    {
        std::wstring text;
        std::wstring id;
    };
    // Letters are lowered and anything but ASCII letters and digits is dropped, so the accented
    // letter and the underscore vanish. A leading digit gets a "g" in front, and text with nothing
    // left becomes "guest". The limit of 60 includes that prefix: "g", "1" and 58 letters make 60.
    for (const Case& c : {
             Case{L"", L"guest"},
             Case{L"!!-- ..", L"guest"},
             Case{L"42 Main", L"g42main"},
             Case{L"Caf\u00e9 Guest_1", L"cafguest1"},
             Case{hundred, std::wstring(60, L'q')},
             Case{L"1" + hundred, L"g1" + std::wstring(58, L'q')},
         })
    {
        EXPECT_EQ(BuildGuestStreamId(c.text), c.id) << Narrow(c.text);
    }
    GuestParticipantRecord participant;
    participant.id = L"Guest-7";
    // A stream id of mere whitespace counts as missing, so the participant id is used, and it goes
    // through the same cleaning: "Guest-7" becomes "guest7".
    participant.streamId = L" \t ";
    EXPECT_EQ(ResolveGuestStreamId(participant), L"guest7");
    participant.streamId = L" Other ";
    EXPECT_EQ(ResolveGuestStreamId(participant), L"other");
}

TEST(GuestInviteLinks, QueryItemsInOrder)
{
    GuestRoomRecord room = InviteRoom();
    GuestParticipantRecord participant = InviteParticipant();
    // The whole string is compared, so adding, dropping or moving a parameter fails here. The same
    // stream id has to appear in both "push" and "orvexstreamid", while "orvexguestkey" keeps the
    // participant id unchanged.
    EXPECT_EQ(Narrow(BuildGuestInviteQuery(room, participant)),
              "room=Studio%20Code&push=gueststream&orvexguestkey=p-1&orvexstreamid=gueststream&webcam"
              "&orvexnativewebrtc=1&orvexguestmedia=1&orvexrequiredevicechoice=1&orvexmode=stream_guest"
              "&orvexrole=participant&orvexstate=on_screen&orvexrouting=hd&label=Ren%C3%A9%20Smith"
              "&orvextitle=CEO%20%26%20co&orvexaskunmute=1&orvexmuteentry=1&orvexallowunmute=1&orvexallowrename=1"
              "&orvexplaysound=0&orvexwaitingroom=1&orvexhideprofiles=0&orvexlocked=1&quality=0&maxframerate=30"
              "&password=false");

    struct Case
    {
        std::uint32_t stage;
        const char* state;
        const char* routing;
    };
    // Stages are given as raw numbers so that values without a mapping of their own can be tried:
    // 3 and 9 get the same state and routing as 0. OnScreen is covered by the full query above.
    for (const Case& c : {Case{0, "backstage", "low_bitrate"}, Case{1, "waiting", "name_only"},
                          Case{2, "active", "name_only"}, Case{3, "backstage", "low_bitrate"},
                          Case{5, "removed", "paused"}, Case{6, "disconnected", "paused"},
                          Case{9, "backstage", "low_bitrate"}})
    {
        participant.stage = static_cast<GuestParticipantStage>(c.stage);
        const std::string query = Narrow(BuildGuestInviteQuery(room, participant));
        // The ampersands on both sides make the two values match whole and next to each other, so
        // a longer state name with the same start would not pass.
        EXPECT_NE(query.find(std::string("&orvexstate=") + c.state + "&orvexrouting=" + c.routing + "&"),
                  std::string::npos)
            << c.stage;
    }

    // A password is written only when it is enabled and not blank. It is trimmed outside but keeps
    // its inner space, encoded as %20. Switching the flag off gives "false" again although the
    // text is still set.
    room.passwordEnabled = true;
    room.password = L"    ";
    EXPECT_TRUE(Narrow(BuildGuestInviteQuery(room, participant)).ends_with("&password=false"));
    room.password = L"  s3cret pass ";
    EXPECT_TRUE(Narrow(BuildGuestInviteQuery(room, participant)).ends_with("&password=s3cret%20pass"));
    room.passwordEnabled = false;
    EXPECT_TRUE(Narrow(BuildGuestInviteQuery(room, participant)).ends_with("&password=false"));

    participant.fourK = true;
    room.fps = 50;
    const std::string fourK = Narrow(BuildGuestInviteQuery(room, participant));
    // The 4K flag changes the quality value and also adds a final "4k=true" after the password, so
    // the password is no longer the last parameter.
    EXPECT_TRUE(fourK.ends_with("&quality=4k&maxframerate=50&password=false&4k=true")) << fourK;

    participant.name = std::wstring(1, static_cast<wchar_t>(0xD800)); // not writable as UTF-8
    // A name that cannot be encoded leaves an empty label; the parameter stays in its place and
    // the rest of the query is still built.
    EXPECT_NE(Narrow(BuildGuestInviteQuery(room, participant)).find("&label=&orvextitle="), std::string::npos);
}

// What the guest page does with a token: OpenSSL's command-line decryption.
std::string DecryptWithOpenssl(const std::string& token)
{
    // EXPECT is used because ASSERT macros need a function returning void. The three characters
    // "v1." are a plain prefix and have to be cut off before the base64url text is decoded.
    EXPECT_TRUE(token.starts_with("v1."));
    std::vector<std::byte> sealed;
    EXPECT_TRUE(Orvex::Native::Core::Security::Base64UrlDecode(token.substr(3), sealed));
    // The process id in the name keeps test processes that run side by side from overwriting each
    // other's token.
    const std::filesystem::path in =
        std::filesystem::temp_directory_path() / ("orvex-guest-token-" + std::to_string(::getpid()) + ".bin");
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before openssl opens the file.
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(sealed.data()),
                                              static_cast<std::streamsize>(sealed.size()));
    // The digest is named because newer OpenSSL versions default to another one and would derive a
    // different key from the same passphrase. The salt needs no argument: openssl reads it from
    // the header at the start of the data.
    const std::string command = "openssl enc -d -aes-256-cbc -md md5 -pass pass:" +
                                std::string(kSigraRouteTokenPassphrase) + " -in " + in.string() + " 2>/dev/null";
    std::string plain;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        std::array<char, 4096> buffer{};
        std::size_t read = 0;
        // A read may return less than a full buffer, so just the bytes received are appended, and
        // zero ends the loop. The count is used because fread adds no terminator.
        while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        {
            plain.append(buffer.data(), read);
        }
        // The exit status is known only after pclose. If the pipe could not be opened at all, the
        // text stays empty and the caller's comparison fails instead.
        EXPECT_EQ(::pclose(pipe), 0) << "openssl could not decrypt the token";
    }
    std::filesystem::remove(in);
    return plain;
}

TEST(GuestInviteLinks, TheServiceKeepsATokenThatOpensslDecryptsToTheQuery)
{
    // Has to outlive the link calls below, as they reach the host it provides.
    FakeLinkService service;
    const GuestRoomRecord room = InviteRoom();
    GuestParticipantRecord participant = InviteParticipant();

    GuestParticipantInviteLink link;
    const GuestResult made = CreateGuestParticipantInviteLink(room, participant, link);
    ASSERT_TRUE(made.Succeeded()) << Narrow(made.message) << " " << Narrow(made.detail);
    EXPECT_EQ(Narrow(link.url), "https://" + service.Host() + "/s/Ab12cd34");
    EXPECT_EQ(link.code, L"Ab12cd34");
    EXPECT_EQ(link.expiresAt, L"2027-01-01T00:00:00Z");
    EXPECT_EQ(link.streamId, L"gueststream");
    EXPECT_EQ(link.query, BuildGuestInviteQuery(room, participant));
    // Kept for two later checks: the recorded body has to hold exactly this token, and the next
    // link must not reuse it.
    const std::string first = service.LastToken();
    EXPECT_EQ(DecryptWithOpenssl(first), Narrow(link.query));

    const std::vector<Net::RecordedRequest> requests = service.server->Requests();
    // The list was taken before the later calls, so one link has to mean one request, with no
    // retry or probe beforehand.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/api/sigraShortInvite");
    EXPECT_EQ(requests[0].Values("Accept"), std::vector<std::string>{"application/json"});
    EXPECT_EQ(requests[0].Values("Content-Type"), std::vector<std::string>{"application/json"});
    EXPECT_FALSE(requests[0].Has("Authorization"));
    // The token is the only member, so the query with the guest's name and room leaves the host in
    // encrypted form only.
    EXPECT_EQ(requests[0].body, "{\"token\":\"" + first + "\"}");

    ASSERT_TRUE(CreateGuestParticipantInviteLink(room, participant, link).Succeeded());
    EXPECT_NE(service.LastToken(), first); // a fresh salt every time
    EXPECT_EQ(DecryptWithOpenssl(service.LastToken()), Narrow(link.query));

    participant.fourK = true;
    ASSERT_TRUE(CreateGuestParticipantInviteLink(room, participant, link).Succeeded());
    // For 4K the flag appears twice: visibly on the short link and inside the encrypted query. The
    // path and code stay as before.
    EXPECT_EQ(Narrow(link.url), "https://" + service.Host() + "/s/Ab12cd34?4k=true");
    EXPECT_TRUE(Narrow(link.query).ends_with("&4k=true"));
    EXPECT_EQ(DecryptWithOpenssl(service.LastToken()), Narrow(link.query));
    EXPECT_TRUE(IsExpectedGuestInviteUrl(link.url, link.code, true));
    // The flag has to agree with the link in both directions; the form table further down has the
    // opposite case, a plain link checked as 4K.
    EXPECT_FALSE(IsExpectedGuestInviteUrl(link.url, link.code, false));
}

TEST(GuestInviteLinks, ServiceAnswersThatAreRefused)
{
    FakeLinkService service;
    struct Case
    {
        const char* name;
        std::string body;
        unsigned status;
        std::wstring message;
        std::uint32_t nativeCode;
    };
    // This fragment also closes the JSON object, so the bodies that append it leave theirs open,
    // and the one without an expiry has to bring its own brace.
    const std::string expiry = R"(,"expiresAt":"soon"})";
    // "Guest invite link service returned no link." and "... an unexpected link." hold
    // "ice" (in "service"), which the guest text rule treats as technical wording: both
    // reach the host as the generic sentence of their code.
    const std::wstring kNoLink = L"Guest media is unavailable.";
    const std::wstring kUnexpected = kNoLink;
    // HOST stands for the fake service's own host and port. The cases fall into three groups:
    // fields that are missing or malformed, well-formed fields whose URL is not the expected one,
    // and answers that fail as a whole. Just the HTTP failure puts its status into nativeCode; the
    // others leave it at 0.
    const std::vector<Case> cases{
        {"five characters", R"({"url":"https://HOST/s/Ab123","code":"Ab123")" + expiry, 200,
         kNoLink, 0},
        {"dash", R"({"url":"https://HOST/s/Ab-1234","code":"Ab-1234")" + expiry, 200,
         kNoLink, 0},
        {"no expiry", R"({"url":"https://HOST/s/Ab12cd34","code":"Ab12cd34"})", 200,
         kNoLink, 0},
        {"blank url", R"({"url":"  ","code":"Ab12cd34")" + expiry, 200, kNoLink, 0},
        {"another host", R"({"url":"https://elsewhere.example/s/Ab12cd34","code":"Ab12cd34")" + expiry, 200,
         kUnexpected, 0},
        {"another path", R"({"url":"https://HOST/x/Ab12cd34","code":"Ab12cd34")" + expiry, 200,
         kUnexpected, 0},
        {"trailing slash", R"({"url":"https://HOST/s/Ab12cd34/","code":"Ab12cd34")" + expiry, 200,
         kUnexpected, 0},
        {"plain http", R"({"url":"http://HOST/s/Ab12cd34","code":"Ab12cd34")" + expiry, 200,
         kUnexpected, 0},
        {"status 500", "{}", 500, L"Guest invite link could not be created.", 500},
        {"empty body", "", 200, L"Guest invite link could not be created.", 0},
    };
    GuestParticipantInviteLink link;
    // One link is reused for the whole table, so a refused answer that wrote its URL before the
    // checks were finished would show up.
    link.url = L"untouched";
    for (const Case& c : cases)
    {
        service.Answer(c.body, c.status);
        const GuestResult result = CreateGuestParticipantInviteLink(InviteRoom(), InviteParticipant(), link);
        EXPECT_EQ(static_cast<int>(result.code), 3) << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
        EXPECT_EQ(result.nativeCode, c.nativeCode) << c.name;
        EXPECT_EQ(link.url, L"untouched") << c.name;
    }

    service.Answer(R"({"URL":"https://HOST:443/s/Ab12cd34","Code":"Ab12cd34","EXPIRESAT":"x"})");
    // The host of this service carries its own port, so ":443" cannot follow it; the
    // form is refused here but a production host without a port accepts it.
    EXPECT_TRUE(CreateGuestParticipantInviteLink(InviteRoom(), InviteParticipant(), link).Failed());
    // The member names differ in case from those used above and are still found. The expiry is
    // kept as plain text: "x" is no date, yet it is accepted.
    service.Answer(R"({"URL":"https://HOST/s/Ab12cd34","Code":"Ab12cd34","EXPIRESAT":"x"})");
    EXPECT_TRUE(CreateGuestParticipantInviteLink(InviteRoom(), InviteParticipant(), link).Succeeded());
    EXPECT_EQ(link.expiresAt, L"x");

    // Nothing listens: the service cannot be reached.
    service.environment.Set("ORVEX_GUEST_SERVICES", service.file.string() + ".unreachable");
    std::ofstream(service.file.string() + ".unreachable")
        << R"({"linkServiceHost":"127.0.0.1:)" << Net::UnusedLoopbackPort() << R"("})";
    const GuestResult unreachable = CreateGuestParticipantInviteLink(InviteRoom(), InviteParticipant(), link);
    EXPECT_EQ(static_cast<int>(unreachable.code), 3);
    EXPECT_EQ(unreachable.message, L"Guest invite link could not be created.");
    // The exact value is left open because it depends on how the connection fails; it just must
    // not be 0, unlike the refused answers above.
    EXPECT_NE(unreachable.nativeCode, 0u);
    std::filesystem::remove(service.file.string() + ".unreachable");
}

TEST(GuestInviteLinks, ExpectedLinkForm)
{
    Orvex::Tests::ScopedEnvironment environment;
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("orvex-guest-invite-host-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << R"({"linkServiceHost":"go.example"})";
    // The expected host is read from this file, so it has to be written and named before the first
    // check.
    environment.Set("ORVEX_GUEST_SERVICES", file.string());
    struct Case
    {
        std::wstring url;
        std::wstring code;
        bool fourK;
        bool expected;
    };
    // The scheme may be in capitals and the default port may be spelled out, but 8443 is refused.
    // The code needs at least 6 characters, so "abc12" fails, and 17 are too many. The code in the
    // URL has to equal the one passed in, so "abc1234" does not match "abc123", and the host must
    // match in full, not just at its start.
    for (const Case& c : {
             Case{L"https://go.example/s/abc123", L"abc123", false, true},
             Case{L"HTTPS://go.example:443/s/abc123", L"abc123", false, true},
             Case{L"https://go.example/s/abc123?4k=true", L"abc123", true, true},
             Case{L"https://go.example/s/abc123", L"abc123", true, false},
             Case{L"https://go.example:8443/s/abc123", L"abc123", false, false},
             Case{L"https://go.example/s/abc12", L"abc12", false, false},
             Case{L"https://go.example/s/abc1234", L"abc123", false, false},
             Case{L"https://go.example.evil/s/abc123", L"abc123", false, false},
             Case{L"https://go.example/s/" + std::wstring(17, L'a'), std::wstring(17, L'a'), false, false},
         })
    {
        EXPECT_EQ(IsExpectedGuestInviteUrl(c.url, c.code, c.fourK), c.expected) << Narrow(c.url);
    }
    std::filesystem::remove(file);
}

TEST(GuestInviteLinks, ApplyingALinkKeepsTheStreamIdCanonical)
{
    GuestParticipantRecord participant;
    participant.id = L"Guest-9";
    participant.streamId = L"old";
    // The values are positional: URL, code, query, expiry, stream id. Each has outer spaces to
    // show that applying trims them; the stream id is also lowered and loses its inner space.
    GuestParticipantInviteLink link{L" https://x/s/abc123 ", L" abc123 ", L" room=a ", L" later ", L" New Stream "};
    ApplyGuestParticipantInviteLink(participant, link);
    EXPECT_EQ(participant.inviteUrl, L"https://x/s/abc123");
    EXPECT_EQ(participant.inviteCode, L"abc123");
    EXPECT_EQ(participant.inviteQuery, L"room=a");
    EXPECT_EQ(participant.inviteExpiresAt, L"later");
    EXPECT_EQ(participant.streamId, L"newstream");
    // Blank and empty differ here. A stream id of spaces replaces the old one with the cleaned
    // participant id, while an empty one below leaves the participant's own value in place and
    // only cleans it, so "Kept" becomes "kept".
    link.streamId = L"   ";
    ApplyGuestParticipantInviteLink(participant, link);
    EXPECT_EQ(participant.streamId, L"guest9"); // blank: the participant id
    link.streamId.clear();
    participant.streamId = L"Kept";
    ApplyGuestParticipantInviteLink(participant, link);
    EXPECT_EQ(participant.streamId, L"kept");
}

} // namespace
