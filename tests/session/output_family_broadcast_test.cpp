// A broadcast family whose platform prepares the stream target: a Twitch account
// signed in against the loopback broker hands out an ingest on a local nginx, the
// family start saves the given details, streams there and clears the details after
// the start; a refused stream target leaves the output out of the start with the
// platform's name in its message.

#include "runtime/core/CoreSession.h"
#include "runtime/core/accounts/BroadcastAccountClient.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/persistence/BroadcastDraftStore.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/session/support/twitch_broadcast_session.h"
#include "tests/support/BrokerFixture.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/NginxRtmp.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace Core = Orvex::Native::Core;
namespace Output = Orvex::Native::Output;
namespace Rig = Orvex::Native::Core::Security::Testing;
namespace TestNet = Orvex::Tests::Network;
namespace fs = std::filesystem;
using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
using State = Output::OutputSessionState;

// Runs a whole application session against a loopback broker and a local nginx. A test first gives
// the broker its answer with Reply, then starts the family or edits its details through the
// session, and then reads three things back: the result items, the requests the broker recorded
// and the bytes nginx received. The answer has to be in place before the start, because the stream
// target is asked for while the start runs.
class OutputFamilyBroadcast : public TwitchBroadcastSession
{
protected:
    // The order matters: the skip check comes before anything is built, the broker and nginx are
    // up before the session, and the session is checked last.
    void SetUp() override
    {
        // TearDown also runs after a skip, so at this point nothing may be half built that it
        // could not take down.
        if (!fs::exists("/usr/lib/nginx/modules/ngx_rtmp_module.so"))
        {
            GTEST_SKIP() << "nginx's RTMP module is not installed (scripts/setup installs it)";
        }
        // This override replaces the inherited SetUp, so the broker's part has to be called by
        // name.
        BrokerSuite::SetUp();
        nginx = std::make_unique<Orvex::Tests::NginxRtmp>(folder.Path() / "nginx", port);
        // A failed ASSERT here returns from SetUp, and GoogleTest then leaves out the test body
        // but still runs TearDown.
        ASSERT_TRUE(nginx->Start());
        ApplicationSessionTables tables = CoreAndGraphicsRows();
        AppendAudioSessionRows(tables);
        // The output rows are what the coordinator check below relies on; if the coordinator is
        // missing, the startup message in the failure text tells why.
        AppendOutputSessionRows(tables);
        StartSession(tables);
        ASSERT_NE(session->OutputCoordinator(), nullptr) << Narrow(session->Outcome().outputStartupMessage);
    }
    void TearDown() override
    {
        // The session goes first so that no output is still streaming when its server goes away.
        StopSession();
        nginx.reset();
        // broker_ can be unset here, since a skipped SetUp returns before BrokerSuite::SetUp is
        // reached.
        if (broker_)
        {
            BrokerSuite::TearDown();
        }
    }

    // Builds a start of family 1 with complete details for the one Twitch destination. Tests that
    // need a variant copy the details out of it and change single fields.
    OutputFamilyStartRequest Request() const
    {
        OutputFamilyStartRequest request;
        request.family = 1;
        OutputFamilyBroadcastDetails details;
        // The blanks around the id are deliberate: the tests that use this request also show that
        // an id is matched without its surrounding blanks.
        details.destinationId = L"  " + profileId + L" ";
        details.title = L"Evening show";
        details.privacyStatus = L"public";
        details.latency = L"normal";
        request.details.push_back(details);
        return request;
    }
    // Returns a copy of this destination's session as it is now, or nothing if the coordinator
    // does not list it. Later changes need another call.
    std::optional<Output::OutputSessionSnapshot> Find()
    {
        for (Output::OutputSessionSnapshot& snapshot : session->OutputCoordinator()->Snapshot())
        {
            if (snapshot.sessionId == sessionId)
            {
                return snapshot;
            }
        }
        return std::nullopt;
    }
    // Counts recorded requests by searching their bodies for the JSON text of the operation field.
    // A request counts once however often the text occurs in it.
    std::size_t OperationsSent(const std::string& operation) const
    {
        std::size_t count = 0;
        for (const TestNet::RecordedRequest& request : Requests())
        {
            // The closing quote is part of the search, so "stream-target" does not also match a
            // longer operation name that begins the same way. The text must have no blank after
            // the colon.
            count += request.body.find("\"operation\":\"" + operation + "\"") != std::string::npos ? 1 : 0;
        }
        return count;
    }

    // Chosen once per test object, so that nginx and the ingest URL in the broker's answer use the
    // same port.
    std::uint16_t port = Orvex::Tests::FreeLoopbackPort();
    // Stays null when SetUp skips; resetting a null pointer in TearDown does nothing.
    std::unique_ptr<Orvex::Tests::NginxRtmp> nginx;
};

// Starts twice: first without details, to see the refusal that stays local, then with them, to
// follow the target from the broker's answer through to the bytes nginx records.
TEST_F(OutputFamilyBroadcast, APreparedTwitchTargetStreamsToTheIngestAndTheDetailsAreClearedAfterTheStart)
{
    // The pieces join to one JSON object with the port in the middle: an ingest URL ending in /app
    // and the stream key show. The coordinator's target URL further down is made from these two.
    Reply("/api/desktopBroadcastAccountResolve", "\"operation\":\"stream-target\"", 200,
          R"({"ingestUrl":"rtmp://127.0.0.1:)" + std::to_string(port) + R"(/app","streamKey":"show"})");

    // Without details the destination is not started.
    OutputFamilyStartRequest bare;
    bare.family = 1;
    OutputFamilyStartResult refused;
    // The call itself succeeds even though nothing starts; the reason is on the destination's
    // item.
    ASSERT_TRUE(session->StartOutputFamily(bare, refused).Succeeded());
    ASSERT_EQ(refused.items.size(), 1u);
    EXPECT_EQ(refused.items[0].message, L"Broadcast details are required before this destination can start.");
    EXPECT_EQ(refused.items[0].provider, 2u);
    EXPECT_EQ(refused.items[0].accountDisplayName, L"streamer");
    // The missing details are noticed before the broker is asked for a target.
    EXPECT_EQ(OperationsSent("stream-target"), 0u);

    OutputFamilyStartResult result;
    const RuntimeResult started = session->StartOutputFamily(Request(), result);
    ASSERT_TRUE(started.Succeeded()) << Narrow(started.message);
    ASSERT_EQ(result.items.size(), 1u);
    const OutputFamilyStartItemResult& item = result.items[0];
    EXPECT_EQ(item.status, 0u) << Narrow(item.message);
    // Only these two flags are compared, so others may be set as well. The flag for needed details
    // stays on although the details were given: it describes the destination, not something still
    // to be done.
    EXPECT_EQ(item.flags & (kOutputStartItemStarted | kOutputStartItemNeedsBroadcastDetails),
              kOutputStartItemStarted | kOutputStartItemNeedsBroadcastDetails);
    // This session runs without integrations: the broadcast goes live, and the start
    // says that its platform chat could not begin.
    EXPECT_EQ(result.message, L"All assigned outputs started. Platform Chat could not start for this broadcast.");
    EXPECT_EQ(result.startedCount, 1u);
    // The count covers both starts. The first one added nothing, so the second asked exactly once.
    EXPECT_EQ(OperationsSent("stream-target"), 1u);

    const std::optional<Output::OutputSessionSnapshot> running = Find();
    // This has to be an ASSERT, because the lines below dereference the optional.
    ASSERT_TRUE(running.has_value());
    // Ingest URL, a slash and the stream key: /app and show give /app/show.
    EXPECT_EQ(running->targetUrl, L"rtmp://127.0.0.1:" + std::to_wstring(port) + L"/app/show");
    EXPECT_TRUE(running->connected);
    // The connected flag alone would not show that media arrives. The recording grows while the
    // stream runs, so its size is polled.
    EXPECT_TRUE(Eventually([&] { return nginx->RecordedBytes() > 4096; }));
    // Used for this start and not kept for the next one.
    Core::BroadcastCreateDefaultsRecord defaults;
    ASSERT_TRUE(session->CoreSession()->BroadcastCreateDefaults(profileId, defaults).Succeeded());
    // The start saved the details under the profile in order to use them; if they were kept, a
    // later start without details would silently reuse the old title.
    EXPECT_FALSE(defaults.hasSavedDetails);

    const RuntimeResult stopped = session->StopOutputFamily(1, 10000, {}, 0);
    ASSERT_TRUE(stopped.Succeeded()) << Narrow(stopped.message);
    // Polled, so the test does not depend on the last session having ended at the moment the stop
    // returns.
    EXPECT_TRUE(Eventually([&] { return !session->HasActiveOutputSessions(); }));
}

// One destination that cannot get its target must not turn the whole call into an error: the call
// succeeds and the item carries the failure.
TEST_F(OutputFamilyBroadcast, ARefusedStreamTargetLeavesTheOutputOutOfTheStart)
{
    // The body fragment limits this answer to the stream target request, so the 503 does not apply
    // to other operations on the same path.
    Reply("/api/desktopBroadcastAccountResolve", "\"operation\":\"stream-target\"", 503, R"({"error":"unavailable"})");
    OutputFamilyStartResult result;
    ASSERT_TRUE(session->StartOutputFamily(Request(), result).Succeeded());
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_NE(result.items[0].status, 0u);
    // Neither flag may be set: the output was not started, and it was not kept as chosen for the
    // start either.
    EXPECT_EQ(result.items[0].flags & (kOutputStartItemSelected | kOutputStartItemStarted), 0u);
    // Only the beginning is compared, which leaves room for further text after this sentence.
    EXPECT_TRUE(result.items[0].message.starts_with(
        L"Twitch stream settings could not be loaded. Reconnect the account and try again."))
        << Narrow(result.items[0].message);
    // The family's only output failed, so there is nothing left to be ready.
    EXPECT_FALSE(result.ready);
    EXPECT_EQ(result.message, L"No output was started. Review the failed destinations and try them again.");
    EXPECT_FALSE(session->HasActiveOutputSessions());
}

// Follows details saved ahead of a start through saving, reading and clearing, then checks which
// source each mode reads once the profile has nothing of its own.
TEST_F(OutputFamilyBroadcast, ATwitchEventIsSavedForLaterAndClearedButNeverSelected)
{
    OutputFamilyBroadcastDetails details = Request().details.front();
    // Mode 2 with an event id asks for an existing event, which is refused for this account.
    details.eventMode = 2;
    details.eventId = L"existing";
    Core::Security::BroadcastEventSummary event;
    const RuntimeResult refused = session->SelectOutputProfileBroadcastEvent(details, event);
    EXPECT_EQ(refused.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(refused.message, L"Enter details for this broadcast account.");

    // A start time of blanks is no start time: the details wait for the start.
    details.eventMode = 1;
    // The blanks must be treated as empty; otherwise they would count as a scheduled time. The
    // returned event shows an empty start time below.
    details.scheduledStartUtc = L"   ";
    const RuntimeResult saved = session->SelectOutputProfileBroadcastEvent(details, event);
    ASSERT_TRUE(saved.Succeeded()) << Narrow(saved.message);
    EXPECT_EQ(saved.message, L"Broadcast details saved locally. The connected service will receive them only when "
                             L"Start Broadcast is selected.");
    EXPECT_EQ(event.status, L"draft");
    EXPECT_EQ(event.title, L"Evening show");
    EXPECT_EQ(event.scheduledStartUtc, L"");
    Core::BroadcastCreateDefaultsRecord defaults;
    // Read with the plain id although the details were sent with blanks around it, so they were
    // stored under the trimmed id.
    ASSERT_TRUE(session->CopyBroadcastProfileCreateDefaults(profileId, defaults).Succeeded());
    EXPECT_TRUE(defaults.hasSavedDetails);
    EXPECT_EQ(defaults.title, L"Evening show");
    // Saving stays local: the broker has not been asked for a target.
    EXPECT_EQ(OperationsSent("stream-target"), 0u);

    // Clearing accepts an id with surrounding blanks too, while an id that belongs to no profile
    // gives NotFound.
    ASSERT_TRUE(session->ClearOutputProfileBroadcastEvent(L" " + profileId + L" ").Succeeded());
    ASSERT_TRUE(session->CopyBroadcastProfileCreateDefaults(profileId, defaults).Succeeded());
    EXPECT_FALSE(defaults.hasSavedDetails);
    EXPECT_EQ(session->ClearOutputProfileBroadcastEvent(L"no-such-profile").code, RuntimeCode::NotFound);

    // With nothing saved on the profile, mode 2 falls back to the create form's details;
    // mode 0 keeps to the profile's own and mode 1 always reads the form.
    Core::Security::BroadcastEventRequest form;
    form.title = L"Form title";
    form.privacyStatus = L"public";
    form.latency = L"normal";
    form.rememberForNext = true;
    // Saves the form both as this profile's entry and as the shared one.
    const Core::CoreResult savedForm = session->CoreSession()->SaveBroadcastForm({{profileId, form}}, form);
    ASSERT_TRUE(savedForm.Succeeded()) << Narrow(savedForm.message);
    // Removes the profile's own details again. Without this step mode 0 could find the entry just
    // saved, and the fallback of mode 2 would not be tested.
    ASSERT_TRUE(session->ClearOutputProfileBroadcastEvent(profileId).Succeeded());
    struct Case
    {
        std::uint32_t mode;
        bool saved;
        std::wstring title;
    };
    // The profile is empty and the form is filled, so mode 0 finds nothing, while modes 1 and 2
    // both return the form's title.
    for (const Case& c : {Case{0, false, L""}, Case{1, true, L"Form title"}, Case{2, true, L"Form title"}})
    {
        Core::BroadcastCreateDefaultsRecord read;
        ASSERT_TRUE(session->CopyBroadcastDefaults(profileId, c.mode, read).Succeeded()) << c.mode;
        EXPECT_EQ(read.hasSavedDetails, c.saved) << c.mode;
        EXPECT_EQ(read.title, c.title) << c.mode;
    }
}

// Goes through the refused combinations first and then saves a valid one, which must store the
// details without starting an output.
TEST_F(OutputFamilyBroadcast, SavedBroadcastDetailsNeedOneSharedRecordAndEachDestinationOnce)
{
    OutputFamilyBroadcastDetails shared = Request().details.front();
    shared.destinationId.clear();
    // The shared record is marked as the form entry and names no destination; the other record is
    // tied to one profile.
    shared.isFormEntry = true;
    const OutputFamilyBroadcastDetails destination = Request().details.front();
    struct Case
    {
        const char* name;
        std::uint32_t flags;
        std::vector<OutputFamilyBroadcastDetails> details;
        std::wstring message;
    };
    // Each row breaks one rule and keeps to the others. For example, "twice" has exactly one
    // shared record, so only the repeated destination can cause its refusal. Flags 10 are the 2 of
    // the other rows plus 8.
    const std::vector<Case> cases = {
        {"two shared", 2, {shared, destination, shared}, L"Broadcast details are not valid."},
        {"twice", 2, {shared, destination, destination}, L"Choose each broadcast output only once."},
        {"no shared", 2, {destination}, L"Review the broadcast details and try again."},
        {"scheduled on Twitch",
         10,
         {shared, destination},
         L"Choose a supported destination and a future date and time to create a scheduled broadcast."},
    };
    for (const Case& c : cases)
    {
        OutputFamilyStartRequest request;
        request.family = 1;
        request.flags = c.flags;
        request.details = c.details;
        OutputFamilyStartResult result;
        const RuntimeResult refused = session->StartOutputFamily(request, result);
        EXPECT_EQ(refused.code, RuntimeCode::InvalidArgument) << c.name;
        EXPECT_EQ(refused.message, c.message) << c.name;
    }

    OutputFamilyStartRequest request;
    request.family = 1;
    request.flags = kOutputFamilyStartSaveBroadcastDetails;
    request.details = {shared, destination};
    OutputFamilyStartResult result;
    const RuntimeResult saved = session->StartOutputFamily(request, result);
    ASSERT_TRUE(saved.Succeeded()) << Narrow(saved.message);
    // Ready here means that the details were accepted; no session becomes active.
    EXPECT_TRUE(result.ready);
    EXPECT_EQ(result.message, L"Broadcast details saved.");
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].runtimeSessionId, sessionId);
    // Compared as a whole, so the item may not also carry the selected or started flag.
    EXPECT_EQ(result.items[0].flags, kOutputStartItemBroadcastDetailsSaved);
    EXPECT_FALSE(session->HasActiveOutputSessions());
    Core::BroadcastCreateDefaultsRecord defaults;
    ASSERT_TRUE(session->CopyBroadcastProfileCreateDefaults(profileId, defaults).Succeeded());
    EXPECT_EQ(defaults.title, L"Evening show");
}

} // namespace
