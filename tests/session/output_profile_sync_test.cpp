// The output sessions of the layouts' output profiles on a running session: which
// pairs are configured, when a configured or running session is left alone, which
// sessions a full pass removes, the refusals with their diagnostic lines, prepared
// broadcast targets and the stream key that only the configuration sees.

#include "runtime/core/CoreSession.h"
#include "runtime/core/accounts/BroadcastAccountClient.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/WorkspaceSession.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplaysWindowState.h"
#include "runtime/session/OutputProfileRenderState.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{

namespace Core = Orvex::Native::Core;
namespace Output = Orvex::Native::Output;
using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;

// Converts one character at a time, so only ASCII text comes through unchanged. That is enough for
// the ids and English messages it puts into test failure output.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Runs the sync against `workspace`, a private copy of the committed domain state. Tests edit the
// copy and pass it in, so no edit reaches the core unless a test calls the core itself. The
// members are public because the refusal cases are plain functions that get the fixture by
// reference, and protected access through a base reference would not compile.
class OutputProfileSync : public ::testing::Test
{
public:
    // A fatal assertion here makes gtest skip the test body but still run TearDown, which is why
    // TearDown checks the session before using it.
    void SetUp() override
    {
        // Set before the session is built, so that a data path derived from this variable falls
        // inside the temporary folder.
        environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
        ApplicationSessionTables tables = CoreAndGraphicsRows();
        AppendAudioSessionRows(tables);
        AppendOutputSessionRows(tables);
        session = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder)}, tables);
        ASSERT_NE(session->CoreSession(), nullptr);
        ASSERT_NE(session->OutputCoordinator(), nullptr) << Narrow(session->Outcome().outputStartupMessage);
        Core::CoreSession& core = *session->CoreSession();
        ASSERT_TRUE(CompleteShowSetup(core));
        workspace = *core.AcquireDomainState();
        ASSERT_FALSE(workspace.layouts.empty());
        // Points into `workspace.layouts`. Assigning a new snapshot to `workspace` replaces what
        // it points to, so a test that does this must take the pointer again.
        layout = &workspace.layouts.front();
        // Starts the copy without destinations, so the pairs a pass sees are just those a test
        // adds.
        layout->destination_profile_ids.clear();
    }
    // Ends the session while the capture, the environment and the folder are still alive; as
    // members they are destroyed only after TearDown has returned.
    void TearDown() override
    {
        if (session)
        {
            session->BeginDestroy();
            session.reset();
        }
    }

    // Leaves the render settings, audio tracks and alpha mode at the record's defaults, and tests
    // change them through the returned reference. That reference has the short life described at
    // Add.
    Core::OutputProfileRecord& AddRecording(const std::wstring& id)
    {
        Core::OutputProfileRecord profile;
        profile.id = id;
        profile.collection_id = layout->collection_id;
        profile.name = L"Recording " + id;
        profile.kind = static_cast<std::int32_t>(Core::OutputProfileKind::Recording);
        profile.output_folder = (folder.Path() / "recordings").wstring();
        return Add(std::move(profile));
    }
    // Names no account, so the pass streams to `target_url` as it stands. Once a test sets
    // `broadcast_account_id`, the rules of that account's platform apply instead.
    Core::OutputProfileRecord& AddStream(const std::wstring& id)
    {
        Core::OutputProfileRecord profile;
        profile.id = id;
        profile.collection_id = layout->collection_id;
        profile.name = L"Stream " + id;
        profile.kind = static_cast<std::int32_t>(Core::OutputProfileKind::Broadcast);
        profile.target_url = L"rtmp://127.0.0.1:1935/live";
        return Add(std::move(profile));
    }
    // Lists the profile on the layout and stores it, since a pair needs both: an id on the layout
    // without its profile is refused as missing. The returned reference points into a vector, so
    // the next Add may invalidate it. Finish editing one profile before adding another, or look it
    // up again with Profile.
    Core::OutputProfileRecord& Add(Core::OutputProfileRecord profile)
    {
        // The id has to be read before the next statement moves the profile away.
        layout->destination_profile_ids.push_back(profile.id);
        workspace.output_profiles.push_back(std::move(profile));
        return workspace.output_profiles.back();
    }
    // Finds the profile afresh on each call, so it still works after later additions have moved
    // the records. An unknown id throws, which fails the test instead of editing the wrong record.
    Core::OutputProfileRecord& Profile(const std::wstring& id)
    {
        for (Core::OutputProfileRecord& profile : workspace.output_profiles)
        {
            if (profile.id == id)
            {
                return profile;
            }
        }
        throw std::out_of_range("no such profile");
    }
    // The key shared by the coordinator's sessions, the runtime bindings, the targeted set and the
    // prepared targets: layout id, a bar, profile id. Profile "rec" on layout "L1" gives "L1|rec".
    std::wstring SessionId(const std::wstring& profileId) const { return layout->id + L"|" + profileId; }

    // A null id set is what makes the pass a full one; an empty set would still be a targeted pass
    // that lists nothing.
    RuntimeResult Full() { return session->SyncOutputSessionsFromProfiles(workspace, nullptr, nullptr); }
    // Takes bare profile ids and turns them into session ids on the current layout. The keys of
    // `targets` are not converted, so a caller must build them with SessionId.
    RuntimeResult
    Targeted(const std::set<std::wstring>& profileIds,
             const std::map<std::wstring, Core::Security::BroadcastAccountStreamTarget>* targets = nullptr)
    {
        std::set<std::wstring> ids;
        for (const std::wstring& id : profileIds)
        {
            ids.insert(SessionId(id));
        }
        return session->SyncOutputSessionsFromProfiles(workspace, &ids, targets);
    }

    // Returns a copy, so changing it has no effect on the coordinator; Mark has to store its copy
    // back.
    std::optional<Output::OutputSessionSnapshot> CoordinatorSession(const std::wstring& profileId)
    {
        for (Output::OutputSessionSnapshot& snapshot : session->OutputCoordinator()->Snapshot())
        {
            if (snapshot.sessionId == SessionId(profileId))
            {
                return snapshot;
            }
        }
        return std::nullopt;
    }
    // Asks the session, not the coordinator. The two can disagree, for instance when a pass is
    // refused halfway, so tests check both.
    bool Bound(const std::wstring& profileId)
    {
        ApplicationSession::OutputProfileRuntimeBinding binding;
        return session->FindOutputProfileRuntimeBinding(SessionId(profileId), binding);
    }
    // Puts a marked copy of the coordinator's session in its place, so that a later
    // configure shows by replacing it.
    void Mark(const std::wstring& profileId, Output::OutputSessionState state = Output::OutputSessionState::Configured)
    {
        // Starts from the stored session so that only the name and the state differ from what the
        // pass configured. The assertion below leaves just this helper when there is no session;
        // the test itself goes on.
        std::optional<Output::OutputSessionSnapshot> snapshot = CoordinatorSession(profileId);
        ASSERT_TRUE(snapshot.has_value());
        snapshot->destinationName = L"marked";
        snapshot->state = state;
        session->OutputCoordinator()->StoreConfiguredSession(*snapshot);
    }
    // False both when a configure has replaced the marked copy and when the session is gone, so a
    // false result alone does not tell the two apart.
    bool Marked(const std::wstring& profileId)
    {
        const std::optional<Output::OutputSessionSnapshot> snapshot = CoordinatorSession(profileId);
        return snapshot && snapshot->destinationName == L"marked";
    }

    // Declared first and so destroyed last, after the session and the environment that refer to
    // paths inside it.
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    ScopedCapture capture;
    std::unique_ptr<ApplicationSession> session;
    Core::DomainSnapshot workspace;
    Core::LayoutRecord* layout = nullptr;
};

// Shows the division of work between the passes: configuring happens only for pairs that are
// named, while the full pass is there to clean up.
TEST_F(OutputProfileSync, ATargetedPassConfiguresTheListedPairsAndAFullPassConfiguresNothing)
{
    AddRecording(L"rec-a");
    AddRecording(L"rec-b");
    // Both recordings are valid and listed on the layout, so the missing session and the zero
    // bindings come from the kind of pass and not from a refusal.
    ASSERT_TRUE(Full().Succeeded());
    EXPECT_FALSE(CoordinatorSession(L"rec-a").has_value());
    EXPECT_EQ(session->OutputProfileRuntimeBindingCount(), 0u);

    const RuntimeResult first = Targeted({L"rec-a"});
    ASSERT_TRUE(first.Succeeded()) << static_cast<int>(first.code) << Narrow(first.message)
                                   << Narrow(capture->Events(L"Output preparation").empty()
                                                 ? L""
                                                 : capture->Events(L"Output preparation").back().message);
    const std::optional<Output::OutputSessionSnapshot> configured = CoordinatorSession(L"rec-a");
    ASSERT_TRUE(configured.has_value());
    EXPECT_EQ(configured->kind, Output::OutputDestinationKind::Recording);
    EXPECT_EQ(configured->destinationName, L"Recording rec-a");
    EXPECT_EQ(configured->layoutName, layout->name);
    EXPECT_EQ(configured->width, layout->width);
    // rec-b is as valid as rec-a but was not in the set, so it must be left out.
    EXPECT_FALSE(CoordinatorSession(L"rec-b").has_value());
    EXPECT_TRUE(Bound(L"rec-a"));
    EXPECT_EQ(session->OutputProfileRuntimeBindingCount(), 1u);

    // A pair the layout no longer lists is not configured, and that is no failure.
    layout->destination_profile_ids = {L"rec-a"};
    EXPECT_TRUE(Targeted({L"rec-b"}).Succeeded());
    EXPECT_FALSE(CoordinatorSession(L"rec-b").has_value());
}

// Each round proves both halves: the mark survives a targeted and a full pass while nothing has
// changed, then disappears once one input differs. The mark itself does not count as a change,
// although it alters the stored destination name.
TEST_F(OutputProfileSync, AnUnchangedSessionIsNotConfiguredAgainAndAnyChangeConfiguresIt)
{
    struct Change
    {
        const char* name;
        // Gets the workspace, the layout and the profile, because a session's configuration draws
        // on the layout as well as on the profile's own columns.
        void (*apply)(Core::DomainSnapshot&, Core::LayoutRecord&, Core::OutputProfileRecord&);
    };
    const Change changes[] = {
        {"a profile column",
         [](Core::DomainSnapshot&, Core::LayoutRecord&, Core::OutputProfileRecord& p) { p.recording_format = L"mp4"; }},
        {"the layout's name",
         [](Core::DomainSnapshot&, Core::LayoutRecord& l, Core::OutputProfileRecord&) { l.name = L"Renamed"; }},
        {"an audio track", [](Core::DomainSnapshot&, Core::LayoutRecord&, Core::OutputProfileRecord& p)
         { p.audio_tracks.front().delay_ms = 40; }},
        {"the render settings",
         [](Core::DomainSnapshot&, Core::LayoutRecord& l, Core::OutputProfileRecord&) { l.frame_rate_num = 60; }},
    };
    // One profile serves all rounds, so the changes add up: in the second round the format is
    // already mp4 and only the layout's name is new.
    AddRecording(L"rec");
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.name);
        // Creates the session in the first round. In later rounds the previous change has already
        // been configured, so this finds nothing to do and Mark starts from a current session.
        ASSERT_TRUE(Targeted({L"rec"}).Succeeded());
        Mark(L"rec");
        ASSERT_TRUE(Targeted({L"rec"}).Succeeded());
        ASSERT_TRUE(Full().Succeeded());
        EXPECT_TRUE(Marked(L"rec")) << "an unchanged session was configured again or removed";

        // Profile looks the record up again, and the edit goes only to the test's copy, which the
        // next pass receives.
        change.apply(workspace, *layout, Profile(L"rec"));
        ASSERT_TRUE(Targeted({L"rec"}).Succeeded());
        EXPECT_FALSE(Marked(L"rec")) << "a changed session kept its old configuration";
    }
}

// Reconfiguring a session in use would replace settings its output is working with, so a changed
// profile has to wait. The test makes a change that would otherwise count and expects the mark,
// the binding and the state to stay.
TEST_F(OutputProfileSync, AnActiveSessionIsNeverReconfigured)
{
    using State = Output::OutputSessionState;
    for (const State state : {State::Starting, State::Running, State::Stopping, State::Reconnecting, State::Paused})
    {
        SCOPED_TRACE(static_cast<int>(state));
        // A session that left the configured state stays in the coordinator's table, so
        // every state gets a profile of its own.
        const std::wstring id = L"rec-" + std::to_wstring(static_cast<int>(state));
        AddRecording(id);
        ASSERT_TRUE(Targeted({id}).Succeeded());
        Mark(id, state);
        // Copied before the rename, since the binding is compared with the old name: "Recording
        // rec-N" must remain there while the profile already says "Recording rec-N+".
        const std::wstring configuredName = Profile(id).name;
        Profile(id).name += L"+";
        ASSERT_TRUE(Targeted({id}).Succeeded());
        EXPECT_TRUE(Marked(id));
        // Nothing was handed to the coordinator: the binding still holds the profile the
        // session runs with.
        ApplicationSession::OutputProfileRuntimeBinding binding;
        ASSERT_TRUE(session->FindOutputProfileRuntimeBinding(SessionId(id), binding));
        EXPECT_EQ(binding.profile.name, configuredName);
        ASSERT_TRUE(CoordinatorSession(id).has_value());
        EXPECT_EQ(CoordinatorSession(id)->state, state);
    }
}

// The state decides here: both profiles vanish in the same way, but only the session still in its
// configured state loses its coordinator entry and binding.
TEST_F(OutputProfileSync, AFullPassRemovesTheSessionsOfGoneProfilesButARunningOneKeepsItsBinding)
{
    AddRecording(L"idle");
    AddRecording(L"running");
    ASSERT_TRUE(Targeted({L"idle", L"running"}).Succeeded());
    // Only the stored state changes and no output is really started; the pass goes by the state it
    // finds in the coordinator.
    Mark(L"running", Output::OutputSessionState::Running);
    EXPECT_EQ(session->OutputProfileRuntimeBindingCount(), 2u);

    // Both the layout's list and the profiles are emptied. Clearing the profiles alone would leave
    // ids that refer to nothing, and the pass would be refused before removing anything.
    layout->destination_profile_ids.clear();
    workspace.output_profiles.clear();
    ASSERT_TRUE(Full().Succeeded());
    EXPECT_FALSE(CoordinatorSession(L"idle").has_value());
    EXPECT_FALSE(Bound(L"idle"));
    EXPECT_TRUE(Bound(L"running"));
    EXPECT_EQ(session->OutputProfileRuntimeBindingCount(), 1u);
}

// Every case adds a valid stream, spoils one thing, and expects the exact code and message with
// the stream left unconfigured. The coordinator is shared by all cases, so one stream that slipped
// through would also show in the cases after it.
TEST_F(OutputProfileSync, RefusalsEndTheWholePass)
{
    struct Case
    {
        const char* name;
        // A function pointer, so the lambdas cannot capture and receive the fixture as their
        // argument. Each runs after the stream has been added and may change or extend what is
        // there.
        void (*arrange)(OutputProfileSync&);
        RuntimeCode code;
        std::wstring message;
        // The stage of the diagnostic line, or empty for a refusal that writes none.
        std::wstring stage;
    };
    const Case cases[] = {
        {"a missing profile", [](OutputProfileSync& t) { t.layout->destination_profile_ids.push_back(L"gone"); },
         RuntimeCode::NotFound, L"Output layout destination references a missing output profile.", L""},
        {"a profile of another collection, even untargeted",
         [](OutputProfileSync& t) { t.AddRecording(L"other").collection_id = L"another-collection"; },
         RuntimeCode::InvalidArgument, L"Output layout destination belongs to a different collection.", L""},
        {"a layout without a frame rate", [](OutputProfileSync& t) { t.layout->frame_rate_den = 0; },
         RuntimeCode::InvalidArgument, L"Output synchronization requires assigned layout dimensions and frame rate.",
         L""},
        {"a stream of a missing account",
         [](OutputProfileSync& t) { t.Profile(L"stream").broadcast_account_id = L"no-account"; }, RuntimeCode::NotFound,
         L"Broadcast output references a missing account.", L""},
        {"a Twitch stream over HLS",
         [](OutputProfileSync& t)
         {
             // The account must exist in the workspace, or the case would end earlier with the
             // missing account refusal instead of the protocol one.
             Core::BroadcastAccountRecord account;
             account.id = L"twitch";
             account.subtype = L"TwitchAccount";
             t.workspace.broadcast_accounts.push_back(account);
             t.Profile(L"stream").broadcast_account_id = L"twitch";
             t.Profile(L"stream").streaming_protocol = 3;
         },
         RuntimeCode::InvalidArgument, L"Choose RTMP or RTMPS for this broadcast account.", L""},
        {"audio without a track", [](OutputProfileSync& t) { t.Profile(L"stream").audio_tracks.clear(); },
         RuntimeCode::InvalidArgument, L"Output requires an audio track.", L"resolve-audio"},
        {"a saved render profile that stands for the layout",
         [](OutputProfileSync& t)
         {
             // The default render profile's id is refused as invalid rather than reported as
             // unknown, which sets this case apart from the next one.
             t.Profile(L"stream").render_settings_mode = Core::kOutputRenderSavedProfile;
             t.Profile(L"stream").render_profile_id = Core::kDefaultRenderProfileId;
         },
         RuntimeCode::InvalidArgument, L"Output profile requires valid render settings.", L"resolve-render"},
        {"an unknown render profile",
         [](OutputProfileSync& t)
         {
             // The spaces around the id do not turn it into an empty one: it is still looked up,
             // and the result is NotFound.
             t.Profile(L"stream").render_settings_mode = Core::kOutputRenderSavedProfile;
             t.Profile(L"stream").render_profile_id = L"  missing  ";
         },
         RuntimeCode::NotFound, L"Output profile references an unknown render profile.", L"resolve-render"},
        {"a recording with an alpha channel on the layout's settings",
         [](OutputProfileSync& t)
         {
             // Relies on the record's default render settings, which follow the layout; the
             // recording would need settings of its own.
             t.AddRecording(L"alpha").alpha_channel_mode = L"Straight";
             // Puts the refused recording ahead of the valid stream, so the stream must stay
             // unconfigured because the pass ended and not because of a fault of its own.
             t.layout->destination_profile_ids = {L"alpha", L"stream"};
         },
         RuntimeCode::InvalidArgument, L"Recording alpha-channel output requires explicit render settings.",
         L"resolve-render"},
    };
    // Taken before any profile is added, so every case begins with an empty destination list and
    // none of the previous case's edits.
    const Core::DomainSnapshot start = workspace;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        workspace = start;
        // The assignment above replaced the snapshot's contents, so the pointer is taken again
        // before AddStream uses it.
        layout = &workspace.layouts.front();
        AddStream(L"stream");
        c.arrange(*this);
        // The capture keeps lines from earlier cases, so a case is judged by how many it adds:
        // none for an empty stage, otherwise exactly one.
        const std::size_t linesBefore = capture->Events(L"Output preparation").size();
        // Names "alpha" in every case although just the last one has it; an unlisted pair is no
        // failure. The ids "gone" and "other" are left out on purpose: their refusals show that
        // listed destinations are checked even when the pass does not target them.
        std::set<std::wstring> ids = {SessionId(L"stream"), SessionId(L"alpha")};
        const RuntimeResult result = session->SyncOutputSessionsFromProfiles(workspace, &ids, nullptr);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, c.message);
        EXPECT_FALSE(CoordinatorSession(L"stream").has_value());
        const std::vector<RecordedEvent> lines = capture->Events(L"Output preparation");
        if (c.stage.empty())
        {
            EXPECT_EQ(lines.size(), linesBefore);
        }
        else
        {
            ASSERT_EQ(lines.size(), linesBefore + 1);
            // Searching backwards from position 0 can match only at the start, so a result of 0
            // means the line begins with this stage.
            EXPECT_EQ(lines.back().message.rfind(L"stage=" + c.stage + L" profile=", 0), 0u)
                << Narrow(lines.back().message);
        }
    }
}

// Calls the resolver directly, without a pass, so the refusal can come only from the render
// settings and not from accounts, audio or the coordinator.
TEST_F(OutputProfileSync, ARecordingWithAnAlphaChannelResolvesOnlyOnItsOwnSettings)
{
    const std::vector<Core::LayoutPresetOptionRecord> options = session->CoreSession()->LayoutPresetOptions();
    Core::OutputProfileRecord& profile = AddRecording(L"alpha");
    // An empty mode and "none" are treated like "Straight" here: neither lifts the demand for
    // explicit render settings.
    for (const wchar_t* mode : {L"Straight", L"", L"none"})
    {
        profile.alpha_channel_mode = mode;
        profile.render_settings_mode = Core::kOutputRenderActiveLayout;
        Output::OutputRenderProfileState state;
        EXPECT_EQ(ResolveOutputProfileRenderState(workspace, *layout, options, profile, state).message,
                  L"Recording alpha-channel output requires explicit render settings.");
        profile.render_settings_mode = Core::kOutputRenderDirectSettings;
        const RuntimeResult own = ResolveOutputProfileRenderState(workspace, *layout, options, profile, state);
        EXPECT_TRUE(own.Succeeded()) << Narrow(own.message);
        // With direct settings the output has no shared render profile, so the configuration
        // carries the output profile's own id, here "alpha".
        EXPECT_EQ(state.config.renderProfileId, L"alpha");
    }
}

// Spaces around a stored id must not hide the render profile, and the resolved configuration has
// to carry the clean id, because later comparisons work on exact text.
TEST_F(OutputProfileSync, ASavedRenderProfileIsFoundByItsTrimmedId)
{
    const std::vector<Core::LayoutPresetOptionRecord> options = session->CoreSession()->LayoutPresetOptions();
    Core::RenderProfileRecord render;
    render.id = L"render-custom";
    render.name = L"Custom";
    workspace.render_profiles.push_back(render);
    Core::OutputProfileRecord& profile = AddStream(L"stream");
    profile.render_settings_mode = Core::kOutputRenderSavedProfile;
    // Two spaces in front and one behind: the lookup must trim both ends to reach "render-custom".
    profile.render_profile_id = L"  render-custom ";
    Output::OutputRenderProfileState state;
    const RuntimeResult resolved = ResolveOutputProfileRenderState(workspace, *layout, options, profile, state);
    ASSERT_TRUE(resolved.Succeeded()) << Narrow(resolved.message);
    EXPECT_EQ(state.config.renderProfileId, L"render-custom");
    // The id still names a render profile that exists, so the refusal that follows is about the
    // mode alone.
    profile.render_settings_mode = 3;
    EXPECT_EQ(ResolveOutputProfileRenderState(workspace, *layout, options, profile, state).message,
              L"Output profile requires valid render settings.");
}

// Ignored means success without a session or a binding, in both kinds of pass. A refusal here
// would stop the whole pass and with it the other outputs.
TEST_F(OutputProfileSync, ProfilesOfKindSevenAreIgnored)
{
    Core::OutputProfileRecord& profile = AddRecording(L"seven");
    profile.kind = 7;
    EXPECT_TRUE(Targeted({L"seven"}).Succeeded());
    EXPECT_TRUE(Full().Succeeded());
    EXPECT_FALSE(CoordinatorSession(L"seven").has_value());
    EXPECT_FALSE(Bound(L"seven"));
}

// The sender kinds are configured from their profiles like the mux kinds: the NDI and
// OMT senders under the profile's name, DeckLink on its device (the destination name
// when none is given) with "auto" for an empty format code.
TEST_F(OutputProfileSync, SenderProfilesConfigureTheirSessionsFromTheProfilesColumns)
{
    // The explicit return type matters: without it the lambda would return a copy, and the columns
    // set on the result below would never reach the workspace.
    const auto add = [&](const wchar_t* id, Core::OutputProfileKind kind) -> Core::OutputProfileRecord&
    {
        Core::OutputProfileRecord profile;
        profile.id = id;
        profile.collection_id = layout->collection_id;
        profile.name = std::wstring(L"Sender ") + id;
        profile.destination_name = std::wstring(L"Desk ") + id;
        profile.kind = static_cast<std::int32_t>(kind);
        return Add(std::move(profile));
    };
    add(L"ndi", Core::OutputProfileKind::Ndi).ndi_groups = L"studio,backup";
    // A recording with this mode and the same default render settings is refused, whereas the NDI
    // sender is accepted. The profile is looked up by id because the reference from the line above
    // was not kept.
    Profile(L"ndi").alpha_channel_mode = L"Straight";
    add(L"omt", Core::OutputProfileKind::Omt);
    // All edits through `deck` come before the next add, which may move the records and leave this
    // reference dangling.
    Core::OutputProfileRecord& deck = add(L"deck", Core::OutputProfileKind::DeckLink);
    deck.decklink_format_code = L"";
    deck.decklink_duplex_mode = L"half";
    deck.decklink_has_timing_offset_pixels = true;
    deck.decklink_timing_offset_pixels = -3;
    Core::OutputProfileRecord& named = add(L"deck2", Core::OutputProfileKind::DeckLink);
    // Given together with a destination name, "Desk deck2", so the check on the device name below
    // proves that the explicit device wins.
    named.decklink_device_name = L"DeckLink Mini Monitor";
    named.decklink_format_code = L"Hp30";

    const RuntimeResult synced = Targeted({L"ndi", L"omt", L"deck", L"deck2"});
    ASSERT_TRUE(synced.Succeeded()) << Narrow(synced.message);
    struct Expected
    {
        const wchar_t* id;
        Output::OutputDestinationKind kind;
    };
    for (const Expected& e : {Expected{L"ndi", Output::OutputDestinationKind::Ndi},
                              Expected{L"omt", Output::OutputDestinationKind::Omt},
                              Expected{L"deck", Output::OutputDestinationKind::DeckLink},
                              Expected{L"deck2", Output::OutputDestinationKind::DeckLink}})
    {
        SCOPED_TRACE(Narrow(e.id));
        const std::optional<Output::OutputSessionSnapshot> configured = CoordinatorSession(e.id);
        ASSERT_TRUE(configured.has_value());
        EXPECT_EQ(configured->kind, e.kind);
        EXPECT_EQ(configured->state, Output::OutputSessionState::Configured);
        EXPECT_EQ(configured->width, layout->width);
        EXPECT_TRUE(Bound(e.id));
    }
    const Output::OutputSessionSnapshot ndi = *CoordinatorSession(L"ndi");
    EXPECT_EQ(ndi.ndiSenderName, L"Sender ndi");
    EXPECT_EQ(ndi.ndiGroups, L"studio,backup");
    EXPECT_EQ(CoordinatorSession(L"omt")->omtSenderName, L"Sender omt");
    const Output::OutputSessionSnapshot deckSession = *CoordinatorSession(L"deck");
    // No device was named, so the destination name "Desk deck" stands in for it; the profile's own
    // name, "Sender deck", is not used.
    EXPECT_EQ(deckSession.deckLinkDeviceName, L"Desk deck");
    EXPECT_EQ(deckSession.deckLinkFormatCode, L"auto");
    EXPECT_EQ(deckSession.deckLinkDuplexMode, L"half");
    EXPECT_TRUE(deckSession.deckLinkHasTimingOffsetPixels);
    EXPECT_EQ(deckSession.deckLinkTimingOffsetPixels, -3);
    EXPECT_EQ(CoordinatorSession(L"deck2")->deckLinkDeviceName, L"DeckLink Mini Monitor");
    EXPECT_EQ(CoordinatorSession(L"deck2")->deckLinkFormatCode, L"Hp30");
    // One binding per sender, so no kind was configured in the coordinator without being recorded
    // in the session.
    EXPECT_EQ(session->OutputProfileRuntimeBindingCount(), 4u);

    // A change of a sender column configures that session again.
    Mark(L"ndi");
    Profile(L"ndi").ndi_groups = L"studio";
    ASSERT_TRUE(Targeted({L"ndi"}).Succeeded());
    EXPECT_FALSE(Marked(L"ndi"));
    EXPECT_EQ(CoordinatorSession(L"ndi")->ndiGroups, L"studio");
}

// An external monitor whose display this machine does not have is refused by the
// coordinator, and that refusal ends the pass without a binding.
TEST_F(OutputProfileSync, AnExternalMonitorOnAMissingDisplayEndsThePassUnbound)
{
    Core::OutputProfileRecord profile;
    profile.id = L"wall";
    profile.collection_id = layout->collection_id;
    profile.name = L"Wall";
    profile.kind = static_cast<std::int32_t>(Core::OutputProfileKind::ExternalMonitor);
    profile.monitor_id = L"display:9";
    profile.fullscreen = true;
    Add(std::move(profile));
    const RuntimeResult synced = Targeted({L"wall"});
    EXPECT_TRUE(synced.Failed());
    EXPECT_EQ(synced.message, L"Selected external monitor is unavailable.");
    EXPECT_FALSE(CoordinatorSession(L"wall").has_value());
    // The profile got as far as the coordinator, so this also shows that a binding is not left
    // behind for a session the coordinator turned down.
    EXPECT_FALSE(Bound(L"wall"));
}

// A missing target is a reason to wait and not an error: the pass succeeds and skips the stream
// until a later pass brings the target.
TEST_F(OutputProfileSync, AYouTubeStreamWaitsForItsPreparedTarget)
{
    Core::BroadcastAccountRecord account;
    account.id = L"yt";
    account.subtype = L"YouTubeAccount";
    workspace.broadcast_accounts.push_back(account);
    // The stream keeps its own `target_url`, ending in "/live", so the test can tell that the
    // account holds it back and that the prepared address later replaces it.
    AddStream(L"yt-stream").broadcast_account_id = L"yt";

    ASSERT_TRUE(Targeted({L"yt-stream"}).Succeeded());
    EXPECT_FALSE(CoordinatorSession(L"yt-stream").has_value());
    EXPECT_FALSE(Bound(L"yt-stream"));

    // Keyed by session id, not by profile id, so that the same profile on two layouts could have
    // two targets.
    std::map<std::wstring, Core::Security::BroadcastAccountStreamTarget> targets;
    targets[SessionId(L"yt-stream")].ingestUrl = L"rtmp://127.0.0.1:1935/prepared";
    targets[SessionId(L"yt-stream")].streamKey = L"prepared-key";
    ASSERT_TRUE(Targeted({L"yt-stream"}, &targets).Succeeded());
    const std::optional<Output::OutputSessionSnapshot> configured = CoordinatorSession(L"yt-stream");
    ASSERT_TRUE(configured.has_value());
    // The ingest address and the key are joined with a slash: ".../prepared" and "prepared-key"
    // become ".../prepared/prepared-key".
    EXPECT_EQ(configured->targetUrl, L"rtmp://127.0.0.1:1935/prepared/prepared-key");
    EXPECT_TRUE(Bound(L"yt-stream"));

    // A prepared target always configures again, even when nothing else changed.
    Mark(L"yt-stream");
    ASSERT_TRUE(Targeted({L"yt-stream"}, &targets).Succeeded());
    EXPECT_FALSE(Marked(L"yt-stream"));
}

// Follows one key through everything the pass leaves behind: it may appear in the coordinator's
// target address, but not in the fingerprint, the refusal, the recorded events or the crash
// reports.
TEST_F(OutputProfileSync, TheStreamKeyIsUnlockedOnlyForStreamingAndNeverWritten)
{
    Core::CoreSession& core = *session->CoreSession();
    // The same text is stored under both purposes, so the searches below would catch a leak from
    // either secret.
    const std::wstring key = L"live_secret_key_123";
    std::wstring streamKeyId;
    ASSERT_TRUE(core.ReplaceSecretForPurpose(L"output.streaming.stream-key", key, streamKeyId).Succeeded());
    std::wstring passphraseId;
    ASSERT_TRUE(core.ReplaceSecretForPurpose(L"output.srt.passphrase", key, passphraseId).Succeeded());

    AddStream(L"stream").secret_id = streamKeyId;
    ASSERT_TRUE(Targeted({L"stream"}).Succeeded());
    const std::optional<Output::OutputSessionSnapshot> configured = CoordinatorSession(L"stream");
    ASSERT_TRUE(configured.has_value());
    EXPECT_EQ(configured->targetUrl, L"rtmp://127.0.0.1:1935/live/" + key);
    ApplicationSession::OutputProfileRuntimeBinding binding;
    ASSERT_TRUE(session->FindOutputProfileRuntimeBinding(SessionId(L"stream"), binding));
    // The fingerprint stays in the binding for comparing configurations, so it must not contain
    // the key in readable form.
    EXPECT_EQ(binding.configFingerprint.find(key), std::wstring::npos);

    // A secret sealed for another purpose does not open for a stream.
    Profile(L"stream").secret_id = passphraseId;
    // Gives the pass a changed column besides the secret, so the session is not left alone as
    // unchanged and the unlocking is really tried.
    Profile(L"stream").name = L"Changed";
    const RuntimeResult refused = Targeted({L"stream"});
    EXPECT_TRUE(refused.Failed());
    EXPECT_EQ(refused.message.find(key), std::wstring::npos);
    const std::vector<RecordedEvent> lines = capture->Events(L"Output preparation");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().message.rfind(L"stage=unlock-destination ", 0), 0u) << Narrow(lines.back().message);
    // Goes through every captured category, not just the preparation lines, because the key could
    // also surface in an event written by another part of the session.
    for (const RecordedEvent& event : capture->Events())
    {
        EXPECT_EQ(event.message.find(key), std::wstring::npos) << Narrow(event.category);
    }
    for (const Orvex::Native::Runtime::Ops::CrashDiagnosticRecord& report : capture->Reports())
    {
        EXPECT_EQ(report.technicalDetails.find(key), std::wstring::npos);
        EXPECT_EQ(report.message.find(key), std::wstring::npos);
    }
}

// Here the edits go through the core, since the refresh takes the committed state itself and never
// sees the fixture's copy. The copy only supplies the layout's ids.
TEST_F(OutputProfileSync, TheRefreshSynchronizesTheCommittedWorkspaceUnlessLightweight)
{
    Core::CoreSession& core = *session->CoreSession();
    Core::OutputProfileRecord record;
    record.collection_id = layout->collection_id;
    record.name = L"Saved recording";
    record.kind = static_cast<std::int32_t>(Core::OutputProfileKind::Recording);
    record.output_folder = (folder.Path() / "recordings").wstring();
    Core::OutputProfileRecord saved;
    ASSERT_TRUE(core.UpsertOutputProfile(record, L"", saved, false, true).Succeeded());
    ASSERT_TRUE(core.SetLayoutDestinationProfiles(layout->id, {saved.id}, Core::LayoutDestinationChange::Replace,
                                                  layout->collection_id)
                    .Succeeded());
    std::set<std::wstring> ids = {SessionId(saved.id)};
    // The refresh runs a full pass, which configures nothing, so the session has to be created by
    // a targeted one first. The state is acquired after the edits above so that it includes them.
    ASSERT_TRUE(session->SyncOutputSessionsFromProfiles(*core.AcquireDomainState(), &ids, nullptr).Succeeded());
    ASSERT_TRUE(CoordinatorSession(saved.id).has_value());

    ASSERT_TRUE(
        core.SetLayoutDestinationProfiles(layout->id, {}, Core::LayoutDestinationChange::Replace, layout->collection_id)
            .Succeeded());
    // The destination has already been taken off the committed layout, yet a lightweight refresh
    // leaves the session in place. The same call with false then removes it, so the flag is the
    // only difference.
    ASSERT_TRUE(session->RefreshGraphicsSceneRenderState(nullptr, nullptr, true).Succeeded());
    EXPECT_TRUE(CoordinatorSession(saved.id).has_value());
    const RuntimeResult full = session->RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
    ASSERT_TRUE(full.Succeeded()) << Narrow(full.message);
    EXPECT_FALSE(CoordinatorSession(saved.id).has_value());
    EXPECT_FALSE(Bound(saved.id));
}

// Checks a table of codes and then the text, which must arrive unchanged or, for a localized
// result, already resolved.
TEST(OutputResultStatus, OutputCodesBecomeRuntimeCodes)
{
    const std::pair<Output::OutputErrorCode, RuntimeCode> cases[] = {
        {Output::OutputErrorCode::InvalidArgument, RuntimeCode::InvalidArgument},
        {Output::OutputErrorCode::InvalidState, RuntimeCode::Failed},
        {Output::OutputErrorCode::NotFound, RuntimeCode::NotFound},
        {Output::OutputErrorCode::Unavailable, RuntimeCode::Failed},
        {Output::OutputErrorCode::Unsupported, RuntimeCode::InvalidArgument},
        {Output::OutputErrorCode::Failed, RuntimeCode::Failed},
        {Output::OutputErrorCode::TimedOut, RuntimeCode::Failed},
        {Output::OutputErrorCode::Canceled, RuntimeCode::TimedOut},
        {static_cast<Output::OutputErrorCode>(12), RuntimeCode::Failed},
    };
    for (const auto& [output, runtime] : cases)
    {
        const RuntimeResult status =
            OutputResultToRuntimeStatus(Output::MakeOutputResult(output, L"Output stopped working."));
        EXPECT_EQ(status.code, runtime) << static_cast<int>(output);
        EXPECT_EQ(status.message, L"Output stopped working.");
    }
    EXPECT_TRUE(OutputResultToRuntimeStatus(Output::OkOutputResult()).Succeeded());
    // This result carries a message id instead of text. The conversion has to look it up, since
    // the caller expects the same sentence that a pass gives for a missing profile.
    EXPECT_EQ(OutputResultToRuntimeStatus(
                  Output::MakeLocalizedOutputResult(Output::OutputErrorCode::NotFound, L"native.a5153ad5de2012b6"))
                  .message,
              L"Output layout destination references a missing output profile.");
}

// The answer decides whether a stream without a target has to wait, so a platform missing from the
// list would be configured from its profile's own address.
TEST(OutputProviderTargets, ThePlatformsThatPrepareTheirTargetsAreKnownWithoutCase)
{
    for (const wchar_t* subtype :
         {L"YouTubeAccount", L"youtubehlsaccount", L"XAccount", L"TwitchAccount", L"RestreamAccount", L"KickAccount",
          L"VimeoAccount", L"FacebookAccount", L"LinkedInAccount"})
    {
        EXPECT_TRUE(RequiresProviderPreparedBroadcastTarget(subtype)) << Narrow(subtype);
    }
    // The whole name has to match: the empty subtype, the bare "YouTube" and "TwitchAccounts" with
    // one letter too many are all rejected.
    for (const wchar_t* subtype : {L"", L"CustomRtmp", L"YouTube", L"TwitchAccounts"})
    {
        EXPECT_FALSE(RequiresProviderPreparedBroadcastTarget(subtype)) << Narrow(subtype);
    }
}

} // namespace

namespace
{

// Two event ids compete: the core's stored profiles say storedEvent1, while the sessions were
// configured with startedEvent1. The dock must take the second only while the broadcast is under
// way, otherwise the chat would jump to another event when the profile is edited.
TEST_F(OutputProfileSync, ALiveChatDockFollowsTheEventTheRunningBroadcastWasStartedWith)
{
    Core::CoreSession& core = *session->CoreSession();
    Core::BroadcastAccountRecord account;
    account.name = L"Channel";
    account.subtype = L"YouTubeAccount";
    account.provider_account_id = L"UCchannel";
    account.provider_refresh_token_secret_id = L"sec_refresh";
    // Stored as a sign-in stores it.
    Core::BroadcastAccountRecord savedAccount;
    const Core::CoreResult stored =
        core.RunDomainEdit(L"closed", [&](Core::WorkspaceSession& edit)
                           { return edit.UpsertBroadcastAccountProviderState(account, savedAccount); });
    ASSERT_TRUE(stored.Succeeded()) << Narrow(stored.message);

    using State = Output::OutputSessionState;
    struct Case
    {
        State state;
        const wchar_t* event;
    };
    // Running and reconnecting sessions keep the event they started with. A session that is merely
    // configured has not begun and a stopping one is on its way out, so both fall back to the
    // stored event.
    const Case cases[] = {{State::Configured, L"storedEvent1"},
                          {State::Running, L"startedEvent1"},
                          {State::Reconnecting, L"startedEvent1"},
                          {State::Stopping, L"storedEvent1"}};
    std::map<std::wstring, std::wstring> expected;
    std::vector<std::wstring> profiles;
    for (const Case& c : cases)
    {
        Core::OutputProfileRecord record;
        record.collection_id = layout->collection_id;
        record.name = L"Live " + std::to_wstring(static_cast<int>(c.state));
        record.kind = static_cast<std::int32_t>(Core::OutputProfileKind::Broadcast);
        record.broadcast_provider_subtype = L"YouTubeAccount";
        record.broadcast_account_id = savedAccount.id;
        record.broadcast_event_id = L"storedEvent1";
        Core::OutputProfileRecord saved;
        const Core::CoreResult upserted = core.UpsertOutputProfile(record, L"", saved, false, false);
        ASSERT_TRUE(upserted.Succeeded()) << Narrow(upserted.message);
        profiles.push_back(saved.id);
        // Keyed by the dock's id, the prefix "live-chat-" and the profile's id, so the check below
        // does not depend on the order of the docks.
        expected[L"live-chat-" + saved.id] = c.event;
    }

    // Each session was configured from its profile as it was when its broadcast began.
    workspace = *core.AcquireDomainState();
    // The snapshot was replaced by the line above, so the pointer from SetUp has to be taken
    // again.
    layout = &workspace.layouts.front();
    layout->destination_profile_ids = profiles;
    // Without prepared targets these YouTube streams would be skipped, and there would be no
    // sessions to mark.
    std::map<std::wstring, Core::Security::BroadcastAccountStreamTarget> targets;
    std::set<std::wstring> ids;
    for (const std::wstring& id : profiles)
    {
        // Changes the copy only. The committed profile keeps storedEvent1, which is how the
        // session and the stored profile come to differ.
        Profile(id).broadcast_event_id = L"startedEvent1";
        Profile(id).streaming_protocol = 1;
        targets[SessionId(id)].ingestUrl = L"rtmp://127.0.0.1:1935/live2";
        targets[SessionId(id)].streamKey = L"key";
        ids.insert(SessionId(id));
    }
    const RuntimeResult configured = session->SyncOutputSessionsFromProfiles(workspace, &ids, &targets);
    ASSERT_TRUE(configured.Succeeded()) << Narrow(configured.message);
    // Profiles were added in the order of the cases, so one index serves both arrays. The
    // configured case is left as the pass made it, and the other three get their state through
    // Mark.
    for (std::size_t index = 0; index < profiles.size(); ++index)
    {
        if (cases[index].state != State::Configured)
        {
            Mark(profiles[index], cases[index].state);
        }
    }

    std::vector<CustomBrowserDockState> docks;
    session->AppendLiveChatBrowserDocks(layout->collection_id, docks);
    // One dock per profile whatever the state: the state selects the event and does not decide
    // whether there is a dock.
    ASSERT_EQ(docks.size(), profiles.size());
    for (const CustomBrowserDockState& dock : docks)
    {
        SCOPED_TRACE(Narrow(dock.id));
        EXPECT_TRUE(dock.liveChat);
        // An unexpected dock id makes `at` throw, so a wrong dock fails the test instead of being
        // compared with an empty event.
        EXPECT_EQ(dock.url, L"https://www.youtube.com/live_chat?is_popout=1&v=" + expected.at(dock.id));
    }
}

} // namespace
