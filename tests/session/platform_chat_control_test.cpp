// Platform chat on air in a started session: the Platform Chat sources of the active
// collection as targets, the routing kept in the collection's settings, on-air toggles
// made visible in the scenes, and what the operations answer without their sessions.

#include "foundation/core/SettingValue.h"
#include "runtime/abi/views/PlatformChatView.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/CollectionRecords.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/integrations/PlatformChatAutomaticSettings.h"
#include "runtime/integrations/chat/PlatformChatMessage.h"
#include "runtime/integrations/chat/PlatformChatSources.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "tests/integrations/integrations_session_fixture.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace Integrations = Orvex::Native::Integrations;

namespace
{

// Runs platform chat against a session built from the core and integrations rows only, with its
// database in a temporary folder. Set-up finds the active collection and one of its layouts, and
// the helpers use those ids to create scenes and chat sources through the core session. Routing
// and on-air changes go through the application session, while chat messages are put straight into
// the integrations state, so no chat provider has to answer. The tests then read the outcome back
// from the chat snapshot, the stored core settings and the enabled flags of the scene items. A
// message needs a routed target before it is toggled on air.
class PlatformChatControl : public testing::Test
{
protected:
    void SetUp() override
    {
        // Both variables are set before the session is constructed, so that whatever it looks up
        // through them while starting lies in the temporary folder.
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        ApplicationSessionTables tables;
        AppendCoreSessionRows(tables);
        AppendIntegrationsSessionRows(tables);
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)}, tables);
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_NE(session_->IntegrationsSession(), nullptr);
        Core::CoreSession& core = *session_->CoreSession();
        // The setup is completed only when the session asks for it. The ids are read from the
        // domain state afterwards in either case, so the tests do not depend on which way was
        // taken.
        if (core.IsInitialSetupPending())
        {
            Core::CollectionRecord collection;
            collection.name = L"Show";
            collection.functionality_level = Core::kProFunctionalityLevel;
            Core::LayoutRecord layout;
            layout.name = L"Main";
            ASSERT_TRUE(core.CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
        }
        // The snapshot is held in a local, so both loops read the same state and it stays alive
        // while they run. The collection loop has to come first, because the layout loop compares
        // against the id it finds.
        const auto domain = core.AcquireDomainState();
        for (const Core::CollectionRecord& collection : domain->collections)
        {
            if (collection.is_active)
            {
                collectionId_ = collection.id;
            }
        }
        for (const Core::LayoutRecord& layout : domain->layouts)
        {
            // The empty check keeps the first layout of the active collection; later ones are
            // passed over.
            if (layout.collection_id == collectionId_ && layoutId_.empty())
            {
                layoutId_ = layout.id;
            }
        }
        // Stops the test here when no layout matched, since every source a test places needs this
        // id.
        ASSERT_FALSE(layoutId_.empty());
    }
    void TearDown() override
    {
        if (session_)
        {
            // A test may have begun the shutdown itself, as the one about missing sessions does,
            // so this can be the second call on the same session. The object itself goes when the
            // fixture is destroyed.
            session_->BeginDestroy();
        }
    }

    std::wstring Scene(const std::wstring& name)
    {
        Core::SceneRecord scene;
        // EXPECT is used in the helpers that return a value, because the ASSERT macros of
        // GoogleTest return without one and only compile in void functions. A failure is recorded
        // and the helper still answers with the id it has.
        EXPECT_TRUE(session_->CoreSession()->CreateScene(collectionId_, name, scene).Succeeded());
        return scene.id;
    }

    // A Platform Chat source named `name` placed in every scene given.
    std::wstring ChatSource(const std::wstring& name, const std::vector<std::wstring>& scenes)
    {
        Core::SourceDefinitionRecord source;
        Core::SceneItemRecord item;
        // Creates the source together with its item in the first scene, so `scenes` must not be
        // empty. The loop below starts at 1 and adds the same source to the others: two scenes
        // give one source with two items.
        EXPECT_TRUE(session_->CoreSession()
                        ->CreateSourceInScene(scenes.front(), layoutId_, L"PlatformChat", name, false, source, item)
                        .Succeeded());
        for (std::size_t i = 1; i < scenes.size(); ++i)
        {
            EXPECT_TRUE(session_->CoreSession()->AddSourceToScene(scenes[i], layoutId_, source.id, item).Succeeded());
        }
        return source.id;
    }

    Integrations::PlatformChatSnapshot Snapshot()
    {
        Integrations::PlatformChatSnapshot snapshot;
        const RuntimeResult copied = session_->CopyPlatformChatSnapshot(snapshot, ~0ULL, L"");
        EXPECT_TRUE(copied.Succeeded()) << std::string(copied.message.begin(), copied.message.end());
        return snapshot;
    }

    std::wstring Text(std::wstring_view key)
    {
        std::wstring value;
        // Reads the stored setting from the core session instead of the chat snapshot, so a test
        // can tell what was kept from what is merely reported.
        EXPECT_TRUE(ReadCoreTextSetting(*session_->CoreSession(), key, value).Succeeded());
        return value;
    }
    bool Boolean(std::wstring_view key)
    {
        bool value = false;
        EXPECT_TRUE(ReadCoreBooleanSetting(*session_->CoreSession(), key, value).Succeeded());
        return value;
    }

    // The default of 5 seconds is accepted by the routing, as is 600; the routing test shows 4 and
    // 601 being refused.
    static Integrations::PlatformChatAutomaticSettings Automatic(std::uint32_t showSeconds = 5)
    {
        Integrations::PlatformChatAutomaticSettings settings;
        settings.showSeconds = showSeconds;
        return settings;
    }

    RuntimeResult Route(const std::wstring& base, Integrations::PlatformChatAutomaticSettings settings = Automatic(),
                        std::optional<bool> windows = std::nullopt)
    {
        // Only the base target, the automatic settings and the window option vary between tests.
        // The two other targets stay empty and the flags are fixed, so a difference in the result
        // comes from those three.
        return session_->SetPlatformChatBroadcastRouting(base, L"", L"", true, true, false, std::move(settings),
                                                         windows);
    }

    // Whether every scene item of the source is enabled.
    std::vector<bool> ItemsShown(const std::wstring& sourceId)
    {
        std::vector<bool> shown;
        for (const Core::SceneItemRecord& item : session_->CoreSession()->AcquireDomainState()->scene_items)
        {
            if (item.source_id == sourceId)
            {
                shown.push_back(item.is_enabled);
            }
        }
        return shown;
    }

    // A chat broadcast with one published YouTube message; answers its id.
    std::wstring ChatMessage()
    {
        Integrations::IntegrationsSession& integrations = *session_->IntegrationsSession();
        EXPECT_TRUE(integrations.BeginPlatformChatBroadcast().Succeeded());
        std::wstring id;
        Integrations::IntegrationsSessionTestAccess::WithPlatformChat(
            integrations, [&](Integrations::PlatformChatState& state) {
                // The source is made up on the spot and stored under its own id before the result
                // is applied. The result repeats that id and generation 1, and the expectation
                // below confirms that this pair is accepted.
                Integrations::PlatformChatSourceRuntime runtime;
                runtime.generation = 1;
                runtime.config.kind = Integrations::PlatformChatProviderKind::YouTube;
                runtime.config.sourceId = L"layout|profile";
                runtime.config.platformName = L"YouTube";
                runtime.config.providerAccountId = L"UCme";
                runtime.config.collectionId = collectionId_;
                state.platformChatSources[runtime.config.sourceId] = runtime;
                Integrations::PlatformChatRefreshResult result;
                result.sourceId = runtime.config.sourceId;
                result.generation = 1;
                result.connected = true;
                result.messages.push_back(Integrations::MakePlatformChatMessage(
                    runtime.config, L"m-1", L"Ann", L"hello", Integrations::PlatformChatMessageKind::Text, 1'700'000'000));
                EXPECT_TRUE(Integrations::ApplyPlatformChatRefreshResultLocked(state, std::move(result), 1'700'000'000));
                // The id is read back from the history instead of being assumed to equal m-1.
                // back() relies on the message just applied being the last entry, and publishing
                // needs this id, so it comes after.
                id = state.chatHistory.back().messageId;
                Integrations::PublishPlatformChatMessageLocked(state, id);
            });
        return id;
    }

    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
    // Declared after the folder and the environment, so it is destroyed before them and its
    // database folder outlasts it.
    std::unique_ptr<ApplicationSession> session_;
    std::wstring collectionId_;
    std::wstring layoutId_;
};

TEST_F(PlatformChatControl, TargetsAreThePlatformChatSourcesUsedInScenes)
{
    const std::wstring main = Scene(L"Main");
    const std::wstring pause = Scene(L"Break");
    const std::wstring chat = ChatSource(L"Chat", {main, pause});
    // A Platform Chat source in no scene is no target.
    Core::SourceDefinitionRecord unplaced;
    // This creates the definition without any scene item, unlike ChatSource, which always places
    // what it creates.
    ASSERT_TRUE(session_->CoreSession()->CreateSourceDefinition(L"PlatformChat", L"Spare", unplaced).Succeeded());
    const Integrations::PlatformChatSnapshot snapshot = Snapshot();
    std::vector<std::wstring> labels;
    for (const auto& target : snapshot.broadcastTargets)
    {
        labels.push_back(target.label);
    }
    // One source used in two scenes gives one target, not two. Main was created before Break, yet
    // Break is listed first, so the label does not follow the order of creation. Comparing the
    // whole list also proves that Spare is absent.
    EXPECT_EQ(labels, std::vector<std::wstring>{L"Chat \u2014 Break, Main"});

    // A stored target that no longer names a Platform Chat source is cleared.
    ASSERT_TRUE(session_->CoreSession()
                    ->ApplySettingsAtomically({{L"platformChat.broadcast.base", Core::SettingValue::Text(L"gone")},
                                               {L"platformChat.broadcast.paid", Core::SettingValue::Text(chat)}},
                                              {})
                    .Succeeded());
    // The settings above were written directly, past the checks of the routing call. The snapshot
    // is copied before they are read again, so any clearing done while copying is already visible.
    // Only the dead base entry goes; the paid one names a real source and stays.
    const Integrations::PlatformChatSnapshot restored = Snapshot();
    EXPECT_EQ(Text(L"platformChat.broadcast.base"), L"");
    EXPECT_EQ(Text(L"platformChat.broadcast.paid"), chat);
    EXPECT_TRUE(restored.baseTargetId.empty());
}

TEST_F(PlatformChatControl, RoutingIsValidatedAndStoredInTheCollection)
{
    const std::wstring chat = ChatSource(L"Chat", {Scene(L"Main")});
    // 4 and 601 lie just outside the accepted 5 and 600. 7 lies between them and is refused as
    // well, so a plain range check would not be enough.
    for (const std::uint32_t seconds : {4U, 601U, 7U})
    {
        const RuntimeResult refused = Route(chat, Automatic(seconds));
        EXPECT_EQ(refused.code, RuntimeCode::InvalidArgument) << seconds;
        EXPECT_EQ(refused.message, L"Choose a valid show time and chat type.");
    }
    Integrations::PlatformChatAutomaticSettings settings = Automatic(600);
    settings.platformFilters = {L"YouTube - \"Main\""};
    // The filter names no chat source, so the integrations session drops it.
    const RuntimeResult routed = Route(chat, settings);
    ASSERT_TRUE(routed.Succeeded()) << std::string(routed.message.begin(), routed.message.end());
    EXPECT_EQ(Text(L"platformChat.broadcast.base"), chat);
    EXPECT_EQ(Snapshot().baseTargetId, chat);
    EXPECT_EQ(Snapshot().automatic.showSeconds, 600U);

    // The same routing with the window option writes that option alone.
    const RuntimeResult same = Route(chat, Snapshot().automatic, true);
    ASSERT_TRUE(same.Succeeded()) << std::string(same.message.begin(), same.message.end());
    EXPECT_TRUE(Boolean(L"platformChat.view.allowMultipleUserWindows"));
}

TEST_F(PlatformChatControl, AMessageGoesOnAirInItsTargetsScenes)
{
    const std::wstring chat = ChatSource(L"Chat", {Scene(L"Main"), Scene(L"Break")});
    ASSERT_TRUE(Route(chat).Succeeded());
    const std::wstring message = ChatMessage();
    ASSERT_FALSE(message.empty());

    // Without a wanted state the call flips the current one, so a message that is off air goes on.
    // Passing true, as further down, names the state instead, and repeating it must leave one id
    // in the list, not two.
    const RuntimeResult shown = session_->TogglePlatformChatMessageBroadcast(message, std::nullopt, L"");
    ASSERT_TRUE(shown.Succeeded()) << std::string(shown.message.begin(), shown.message.end());
    EXPECT_EQ(Snapshot().onAirMessageIds, std::vector<std::wstring>{message});
    // One flag for each scene item: the source was placed in two scenes, and both items must be
    // enabled.
    EXPECT_EQ(ItemsShown(chat), (std::vector<bool>{true, true}));
    EXPECT_FALSE(session_->PlatformChatPublicationBlocked()->load());

    // Asking for what already holds changes nothing; an unknown id under a filter is refused.
    EXPECT_TRUE(session_->TogglePlatformChatMessageBroadcast(message, true, L"").Succeeded());
    EXPECT_EQ(Snapshot().onAirMessageIds, std::vector<std::wstring>{message});
    EXPECT_EQ(session_->TogglePlatformChatMessageBroadcast(L"unknown", true, collectionId_).code, RuntimeCode::NotFound);

    ASSERT_TRUE(session_->RemovePlatformChatMessagesFromBroadcast(L"").Succeeded());
    EXPECT_TRUE(Snapshot().onAirMessageIds.empty());
    // Taking the message off air disables the items but does not delete them, so there are still
    // two flags.
    EXPECT_EQ(ItemsShown(chat), (std::vector<bool>{false, false}));
}

TEST_F(PlatformChatControl, PassesAndRefusalsWithoutTheirSessions)
{
    const RuntimeResult moderation = session_->ModeratePlatformChatMessage(L"any", 4, L"");
    EXPECT_EQ(moderation.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(moderation.message, L"This chat action is no longer available. Refresh the chat and try again.");
    // No chat broadcast was begun in this test, since only ChatMessage does that, so sending is
    // refused with this text.
    const RuntimeResult sent = session_->SendPlatformChatMessage(L"hello", L"", L"", L"");
    EXPECT_EQ(sent.message, L"Start the live broadcast before sending chat messages.");

    // After shutdown has begun an advance does nothing.
    session_->BeginDestroy();
    // Nothing is asserted about the outcome; the check is that the call returns after the shutdown
    // has begun.
    session_->AdvanceAutomaticPlatformChat();

    ApplicationSessionTables tables;
    AppendCoreSessionRows(tables);
    // A folder of its own keeps the second database apart from that of the fixture's session. It
    // is declared before the session that uses it and so outlives it.
    Orvex::Tests::TemporaryFolder other;
    ApplicationSession withoutIntegrations(std::vector<std::wstring>{DatabaseArgument(other)}, tables);
    Integrations::PlatformChatSnapshot snapshot;
    EXPECT_EQ(withoutIntegrations.CopyPlatformChatSnapshot(snapshot, 0, L"").code, RuntimeCode::Failed);
    const RuntimeResult unavailable = withoutIntegrations.RemovePlatformChatMessagesFromBroadcast(L"");
    EXPECT_EQ(unavailable.code, RuntimeCode::Failed);
    EXPECT_EQ(unavailable.message, L"Platform Chat is unavailable.");
    // TearDown only looks after `session_`, so this local session has to be shut down by hand.
    withoutIntegrations.BeginDestroy();
}

TEST_F(PlatformChatControl, TheChatViewShowsEachSourceStatusOnce)
{
    Integrations::IntegrationsSession& integrations = *session_->IntegrationsSession();
    // The sources differ in provider, layout, profile and name, so each must yield its own label,
    // such as YouTube - Main.
    std::vector<Integrations::PlatformChatSourceConfig> sources(2);
    sources[0].kind = Integrations::PlatformChatProviderKind::YouTube;
    sources[0].layoutId = L"layout-a";
    sources[0].outputProfileId = L"profile-a";
    sources[0].sourceName = L"Main";
    sources[1].kind = Integrations::PlatformChatProviderKind::Twitch;
    sources[1].layoutId = L"layout-b";
    sources[1].outputProfileId = L"profile-b";
    sources[1].sourceName = L"Side";
    ASSERT_TRUE(integrations.ConfigurePlatformChatSources(sources).Succeeded());
    const std::wstring message = ChatMessage();
    Integrations::IntegrationsSessionTestAccess::WithPlatformChat(
        integrations, [&](Integrations::PlatformChatState& state) {
            for (auto& entry : state.chatHistory)
            {
                // Every history entry gets the raw kind 7, which the view is expected to report as
                // 0. The first image has a cached file and the second has none: the view must give
                // the cached path for the first and fall back to the web address for the second.
                entry.kind = static_cast<Integrations::PlatformChatMessageKind>(7);
                entry.parts = {{L"", L"https://img.test/a", L":a:", true, L"/cache/a.png"},
                               {L"", L"https://img.test/b", L":b:", true, L""}};
            }
            // The history was edited directly, so the revision is raised by hand to mark the
            // change.
            state.platformChatRevision += 1;
        });

    OrvexRuntimePlatformChatSnapshot record{};
    record.size = sizeof(record);
    const RuntimeResult prepared = PreparePlatformChatView(*session_, record, ~0ULL, L"");
    ASSERT_TRUE(prepared.Succeeded()) << std::string(prepared.message.begin(), prepared.message.end());
    // Widens the text one unit at a time, which is enough to search for the plain ASCII labels.
    const std::wstring detail(record.status_detail.data, record.status_detail.data + record.status_detail.length);
    for (const std::wstring_view label : {L"YouTube - Main: ", L"Twitch - Side: "})
    {
        const std::size_t first = detail.find(label);
        EXPECT_NE(first, std::wstring::npos) << std::string(label.begin(), label.end());
        // Searching again from one past the first hit shows that the label occurs once. If the
        // first search found nothing, npos + 1 wraps to 0 and this searches the whole text again,
        // so only the check above fails.
        EXPECT_EQ(detail.find(label, first + 1), std::wstring::npos) << "twice: " << std::string(label.begin(), label.end());
    }
    // Two spaces stand before the Twitch entry and none at the start of the text, so they separate
    // entries and do not lead them.
    EXPECT_NE(detail.find(L"  Twitch - Side: "), std::wstring::npos);
    EXPECT_FALSE(detail.starts_with(L" "));

    // Must stop the test when there are no messages, because the unsigned count minus 1 would wrap
    // to a huge index.
    ASSERT_GE(record.free_message_count, 1U);
    const OrvexRuntimePlatformChatMessageView& view = record.free_messages[record.free_message_count - 1];
    EXPECT_EQ(view.message_kind, 0U);
    ASSERT_EQ(view.part_count, 2U);
    EXPECT_EQ(std::u16string(view.parts[0].image.data, view.parts[0].image.length), u"/cache/a.png");
    EXPECT_EQ(std::u16string(view.parts[1].image.data, view.parts[1].image.length), u"https://img.test/b");
    // The caller releases the owner, and only after the last read through the views. The cast back
    // to the real type is needed for its destructor to run.
    delete static_cast<OwnedPlatformChatSnapshot*>(record.owner);
    (void)message;
}

} // namespace
