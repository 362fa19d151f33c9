/*
 * Exercises the virtual camera slots from their small helpers up to the exported C functions. The
 * first tests need no session: they feed results, descriptors, snapshots and layouts to free
 * functions and compare the answers. The fixture tests then run an application session on a
 * temporary database, where settings are stored, slots copied and starts refused before a
 * publisher is involved. The last test reaches the same session through a runtime handle, which
 * changes how the fixture has to tear it down. Statuses and snapshots that come back through the
 * exports own memory, so their texts are read before they are disposed.
 */
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/VirtualCameraExports.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplays.h"
#include "runtime/session/CommittedStateObserver.h"
#include "runtime/session/RuntimeHandleRegistry.h"
#include "runtime/session/VirtualCameraSlotSettings.h"
#include "runtime/session/VirtualCameraSlots.h"
#include "runtime/session/triggers/TriggerContext.h"
#include "runtime/virtualcamera/VirtualCameraNames.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

namespace Core = Orvex::Native::Core;
namespace VirtualCamera = Orvex::Native::Runtime::VirtualCamera;
using namespace Orvex::Native::Runtime;
using OrvexSessionTest::DatabaseArgument;

// Each wide character is cut down to one char, which keeps ASCII texts intact and is enough for
// failure output; it is no encoding conversion.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Copies the text unit by unit into a string of its own, so the result outlives
// DisposeRuntimeStatus. A null data pointer gives an empty text. Units are widened one for one, so
// a surrogate pair would not be joined.
std::wstring StatusText(const OrvexRuntimeStatus& status)
{
    return status.message.data == nullptr
               ? std::wstring()
               : std::wstring(status.message.data, status.message.data + status.message.length);
}

// Several publisher results share a runtime code: 1 and 4 both become InvalidArgument, 5 and 9
// both become Failed. The category stays 9 and the publisher's own message is passed on whatever
// the code.
TEST(VirtualCameraSlots, PublisherResultsBecomeStatusesOfCategoryNine)
{
    using VirtualCamera::VirtualCameraResultCode;
    const struct
    {
        std::uint32_t result;
        RuntimeCode code;
    } cases[] = {{1, RuntimeCode::InvalidArgument}, {2, RuntimeCode::Conflict}, {3, RuntimeCode::NotFound},
                 {4, RuntimeCode::InvalidArgument}, {5, RuntimeCode::Failed},   {9, RuntimeCode::Failed}};
    for (const auto& row : cases)
    {
        const auto status = VirtualCameraResultToRuntimeStatus(VirtualCamera::MakeVirtualCameraResult(
            static_cast<VirtualCameraResultCode>(row.result), L"Camera said no."));
        EXPECT_EQ(status.code, row.code) << row.result;
        EXPECT_EQ(static_cast<std::uint32_t>(status.category), 9u) << row.result;
        EXPECT_EQ(status.message, L"Camera said no.");
    }
    // A failure with an empty message gets a general sentence instead, so the user is not shown a
    // blank error.
    EXPECT_EQ(
        VirtualCameraResultToRuntimeStatus(VirtualCamera::MakeVirtualCameraResult(VirtualCameraResultCode::Failed, L""))
            .message,
        L"Virtual camera could not complete the request.");
    EXPECT_TRUE(VirtualCameraResultToRuntimeStatus(VirtualCamera::OkVirtualCameraResult()).Succeeded());
}

TEST(VirtualCameraSlots, EveryOutputTypeBuildsAFeedItsDisplayKindAccepts)
{
    // Scene and source slots render under the projector kind and replay channels under
    // the replay kind: under the program kind they could never start.
    const struct
    {
        std::uint32_t outputType;
        std::uint32_t displayKind;
        std::uint32_t feedKind;
    } cases[] = {{1, 2, 2}, {2, 1, 1}, {3, 4, 3}, {4, 4, 4}, {5, 7, 6}, {6, 7, 6}, {0, 2, 2}, {9, 2, 2}};
    // The numbers 0 and 9 lie outside the output types 1 to 6 and get the same pair as type 1:
    // display kind 2 with feed kind 2.
    for (const auto& row : cases)
    {
        EXPECT_EQ(VirtualCameraDisplayKind(row.outputType), row.displayKind) << row.outputType;
        Orvex::Native::Graphics::DisplayFeedDescriptor feed;
        feed.kind = row.feedKind;
        feed.layoutId = L"layout";
        // Only the id that belongs to the feed kind is filled in and the other stays empty. Output
        // type 3, for example, gives display kind 4 and feed kind 3, so sceneId is "scene" and
        // sourceId is empty.
        feed.sceneId = row.feedKind == 3 ? L"scene" : L"";
        feed.sourceId = row.feedKind == 4 ? L"source" : (row.feedKind == 6 ? L"__orvex_replay_channel_a" : L"");
        EXPECT_TRUE(ValidateDisplayFeed(row.displayKind, feed).Succeeded()) << row.outputType;
    }
    // The consumer name takes the number as it comes, so 0 stays "virtual-camera-0". The setting
    // key below clamps to 1 to 8 instead: 0 becomes slot 1 and 12 becomes slot 8.
    EXPECT_EQ(VirtualCameraConsumerName(3), L"virtual-camera-3");
    EXPECT_EQ(VirtualCameraConsumerName(0), L"virtual-camera-0");
    EXPECT_EQ(VirtualCameraSettingKey(0, L"outputType"), L"virtualCamera.1.outputType");
    EXPECT_EQ(VirtualCameraSettingKey(12, L"targetId"), L"virtualCamera.8.targetId");
}

// The second argument of the feedback decides: with true the request count stays 0, with false it
// rises to 1. Take then reports that a request was pending.
TEST(VirtualCameraSlots, OnlyStateChangesOfThePublisherItselfAskForASourceDemandRefresh)
{
    auto demand = std::make_shared<SourceDemandRefresh>();
    const auto feedback = MakeVirtualCameraStateFeedback(demand);
    VirtualCamera::VirtualCameraPublisherSnapshot snapshot;
    feedback(snapshot, true);
    EXPECT_EQ(demand->RequestCount(), 0u);
    feedback(snapshot, false);
    EXPECT_EQ(demand->RequestCount(), 1u);
    EXPECT_TRUE(demand->Take());
    // Without a refresh to ask, the feedback does nothing and does not fail.
    MakeVirtualCameraStateFeedback(nullptr)(snapshot, false);
}

TEST(VirtualCameraSlots, EveryStateReachesTheStateObserverUnderTheChainOfItsStart)
{
    auto observer = std::make_shared<CommittedStateObserver>();
    std::vector<std::wstring> facts;
    std::vector<std::wstring> contexts;
    int user = 0;
    // The callback flattens each fact to "key|scope|value" and keeps one context per batch, so the
    // two vectors can be compared as a whole. It refers to locals of this test, which are declared
    // before the observer is registered.
    ASSERT_TRUE(observer
                    ->Register({[&](std::span<const StateFact> batch, const std::wstring& context)
                                {
                                    for (const StateFact& fact : batch)
                                    {
                                        facts.push_back(fact.key + L"|" + fact.scope + L"|" + fact.value);
                                    }
                                    contexts.push_back(context);
                                    return true;
                                },
                                &user},
                               nullptr, {})
                    .Succeeded());
    auto demand = std::make_shared<SourceDemandRefresh>();
    // The third argument is the trigger chain of the start. The feedback keeps it, because the
    // state change may arrive when the thread has no such chain of its own.
    const auto feedback = MakeVirtualCameraStateFeedback(demand, observer, {L"started-by"});
    VirtualCamera::VirtualCameraPublisherSnapshot snapshot;
    snapshot.slot = 2;
    snapshot.state = VirtualCamera::kVirtualCameraPublishing;
    feedback(snapshot, false);
    {
        // With true the feedback reports under the chain in force on the calling thread, here
        // "worker-rule", and not under the one it was made with.
        Triggers::TriggerChainScope scope({L"worker-rule"});
        feedback(snapshot, true);
    }
    // The same state is sent twice and arrives twice: a repeated value is not swallowed on this
    // path. The slot number is part of the key and the publishing state becomes the text "true".
    EXPECT_EQ(facts, (std::vector<std::wstring>{L"VirtualCamera:2|Global|true", L"VirtualCamera:2|Global|true"}));
    EXPECT_EQ(contexts, (std::vector<std::wstring>{L"[\"started-by\"]", L"[\"worker-rule\"]"}));
    // Both calls reached the observer, but just the one with false asked for a refresh.
    EXPECT_EQ(demand->RequestCount(), 1u);
    // Neither the feedback nor the closed scope may leave its chain on the thread, or later work
    // there would be counted as a consequence of it.
    EXPECT_EQ(Triggers::CaptureTriggerChain(), Triggers::TriggerChain{});
}

// The workspace refuses such layouts when it is edited or opened, so a start meets one
// only through a record the core did not check: the start refuses it before rendering.
TEST(VirtualCameraSlots, ALayoutWithoutSizeOrFrameRateHasNoVideoForACamera)
{
    // Each refused row spoils one value: a zero denominator or numerator, a zero width or height,
    // or a negative denominator. A fraction such as 30000/1001, about 29.97 frames a second, is
    // fine.
    const struct
    {
        std::uint32_t width;
        std::uint32_t height;
        std::int32_t numerator;
        std::int32_t denominator;
        bool usable;
    } cases[] = {{1920, 1080, 30, 1, true},  {1920, 1080, 30000, 1001, true}, {1920, 1080, 30, 0, false},
                 {1920, 1080, 0, 1, false},  {0, 1080, 30, 1, false},         {1920, 0, 30, 1, false},
                 {1920, 1080, 30, -1, false}};
    for (const auto& row : cases)
    {
        Core::LayoutRecord layout;
        layout.width = row.width;
        layout.height = row.height;
        layout.frame_rate_num = row.numerator;
        layout.frame_rate_den = row.denominator;
        // The answer is optional and is empty when the layout can be used, so has_value is the
        // opposite of usable.
        const auto refusal = VirtualCameraLayoutVideoRefusal(layout);
        EXPECT_EQ(refusal.has_value(), !row.usable) << row.numerator << "/" << row.denominator;
        if (refusal)
        {
            EXPECT_EQ(refusal->code, RuntimeCode::InvalidArgument);
            EXPECT_EQ(refusal->message, L"Virtual camera video settings are not available for this layout.");
        }
    }
}

TEST(VirtualCameraSlots, AFrameWithoutAGraphicsSessionFailsUnderTheSlotsConsumerName)
{
    // The name comes from the fourth argument, 3. It is filled in even though the capture fails,
    // so the failure can still be traced to its slot.
    const auto capture = CaptureVirtualCameraFrame(nullptr, {}, 2, 3, {1280, 720, 1});
    EXPECT_EQ(capture.ownerId, L"virtual-camera-3");
    EXPECT_EQ(capture.result.code, Orvex::Native::Output::OutputErrorCode::InvalidState);
    EXPECT_EQ(capture.result.message, L"Virtual camera video is not available.");
}

// Gives each test its own folder, environment and session. A test that only needs the C++ session
// uses session_ directly; one that goes through the exports calls Handle, and from then on the
// session is also known to the runtime registry and has to be ended through it.
class VirtualCameraSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both variables are set before the session is built, so a lookup of the home or data
        // folder during start-up already lands in the temporary folder.
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        session_ = std::make_shared<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        OrvexSessionTest::CoreAndGraphicsRows());
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_NE(session_->GraphicsSession(), nullptr);
    }
    void TearDown() override
    {
        if (handle_.id != 0)
        {
            // The registry holds one runtime per process: give it back for the next test.
            DestroyRuntimeHandle(handle_);
            // The fixture's own reference goes first, so it does not keep the session alive while
            // the drain waits up to 60000 ms for the retired runtime.
            session_.reset();
            EXPECT_TRUE(DrainRetiringRuntime(60000).Succeeded());
            return;
        }
        // Without a handle the registry never took part, so the fixture itself begins the shutdown
        // before it lets go of the session.
        session_->BeginDestroy();
        session_.reset();
    }

    // Registers the session on the first call and returns the same handle afterwards; id 0 means
    // not yet registered. A creation has to be reserved first, and its token is handed on to
    // CreateRuntimeHandle. The checks are EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    OrvexRuntimeHandle Handle()
    {
        if (handle_.id == 0)
        {
            std::uint64_t token = 0;
            EXPECT_TRUE(ReserveRuntimeCreation(token).Succeeded());
            EXPECT_TRUE(CreateRuntimeHandle(session_, handle_, token).Succeeded());
        }
        return ToAbiHandle(handle_);
    }

    // Each call acquires the state anew. A snapshot taken earlier does not show later edits, so
    // tests call this again after they change something.
    std::shared_ptr<const Core::DomainSnapshot> Domain() { return session_->CoreSession()->AcquireDomainState(); }

    // Members are destroyed in reverse order, so the session goes before the environment and the
    // folder that holds its database.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    std::shared_ptr<ApplicationSession> session_;
    RuntimeHandle handle_{};
};

TEST_F(VirtualCameraSession, SettingsAreNormalizedWhenStoredAndCopiedForEverySlot)
{
    // The stored columns show the rules for writing. Slot 12 is stored as 8 and slot 0 as 1, type
    // 7 becomes 1, and the target is trimmed. It is kept for types 3 and 4 but dropped for types 1
    // and 5, which have no scene or source to name.
    const struct
    {
        std::uint32_t slot;
        std::uint32_t outputType;
        std::wstring target;
        std::uint32_t storedSlot;
        std::uint32_t storedType;
        std::wstring storedTarget;
    } cases[] = {{2, 1, L"scene-9", 2, 1, L""},
                 {3, 3, L"  scene-9 ", 3, 3, L"scene-9"},
                 {12, 4, L"source-1", 8, 4, L"source-1"},
                 {0, 5, L"x", 1, 5, L""},
                 {4, 7, L"x", 4, 1, L""}};
    for (const auto& row : cases)
    {
        VirtualCameraSlotSettingsState state;
        state.slot = row.slot;
        state.outputType = row.outputType;
        state.targetId = row.target;
        state.requireStopConfirmation = true;
        ASSERT_TRUE(session_->SetVirtualCameraSettings(state).Succeeded()) << row.slot;
        VirtualCameraSlotSettingsState read;
        // Reads the slot where the row should have landed, so a write for slot 12 is looked for
        // under slot 8.
        ASSERT_TRUE(ReadVirtualCameraSlotSettingsFromCore(*session_->CoreSession(), row.storedSlot, read).Succeeded());
        EXPECT_EQ(read.outputType, row.storedType) << row.slot;
        EXPECT_EQ(read.targetId, row.storedTarget) << row.slot;
        EXPECT_TRUE(read.requireStopConfirmation);
    }
    std::vector<VirtualCameraSlotStateSnapshot> slots;
    ASSERT_TRUE(session_->CopyVirtualCameraSlots(slots).Succeeded());
    ASSERT_EQ(slots.size(), 8u);
    // The copy lists the slots in order, with slot n at index n - 1. No camera was started, so
    // each one is in state 0 and has no layout.
    for (std::uint32_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(slots[i].slot, i + 1);
        EXPECT_EQ(slots[i].name, std::wstring(VirtualCamera::VirtualCameraName(i + 1)));
        EXPECT_EQ(slots[i].state, 0u);
        EXPECT_TRUE(slots[i].layoutId.empty());
    }
    EXPECT_EQ(slots[2].outputType, 3u);
    // Index 7 is slot 8, whose target was written by the request for slot 12.
    EXPECT_EQ(slots[7].targetId, L"source-1");
}

TEST_F(VirtualCameraSession, StartRefusesWhatCannotBePublished)
{
    ASSERT_TRUE(OrvexSessionTest::CreateStudioCollection(*session_).Succeeded());
    auto domain = Domain();
    ASSERT_FALSE(domain->layouts.empty());
    // Copied by value: domain is assigned a newer snapshot below, and a reference into the old one
    // could dangle.
    const Core::LayoutRecord layout = domain->layouts.front();
    // A scene of another collection and an audio-only source.
    const auto other = session_->CreateCoreCollection(L"Other", L"#112233", L"#445566", L"#FFFFFF", L"#000000", {},
                                                      1280, 720, false, L"", L"", false, false, 0);
    ASSERT_TRUE(other.Succeeded()) << Narrow(other.message);
    Core::SourceDefinitionRecord made;
    ASSERT_TRUE(session_->CoreSession()
                    ->CreateSourceDefinition(L"AudioInput", L"Microphone", {}, false, made, L"")
                    .Succeeded());
    // Taken again so that the second collection and the microphone are in it. The iterators found
    // below point into this snapshot, so domain must not be reassigned while they are used.
    domain = Domain();
    const auto foreign =
        std::find_if(domain->scenes.begin(), domain->scenes.end(),
                     [&](const Core::SceneRecord& scene) { return scene.collection_id != layout.collection_id; });
    ASSERT_NE(foreign, domain->scenes.end());
    // The audio input is found again by its type value, 6. It serves as a source that exists but
    // has no picture to publish.
    const auto microphone =
        std::find_if(domain->source_definitions.begin(), domain->source_definitions.end(),
                     [](const Core::SourceDefinitionRecord& source) { return source.source_type_value == 6; });
    ASSERT_NE(microphone, domain->source_definitions.end());
    // A scene of the layout's own collection that is hidden.
    Core::SceneRecord hiddenScene;
    ASSERT_TRUE(session_->CoreSession()->CreateScene(layout.collection_id, L"Hidden", hiddenScene).Succeeded());
    ASSERT_TRUE(session_->CoreSession()->SetSceneHidden(hiddenScene.id, true).Succeeded());

    // Stores one slot's settings. The ASSERT inside leaves only this lambda, so after a failed
    // store the test would go on to the next slot.
    const auto set = [&](std::uint32_t slot, std::uint32_t type, std::wstring target)
    {
        VirtualCameraSlotSettingsState state;
        state.slot = slot;
        state.outputType = type;
        state.targetId = std::move(target);
        ASSERT_TRUE(session_->SetVirtualCameraSettings(state).Succeeded());
    };
    set(3, 3, L"");
    set(4, 3, foreign->id);
    set(5, 4, L"");
    set(6, 4, microphone->id);
    set(7, 3, hiddenScene.id);
    // Slot 1 is used for the two layout errors and slots 3 to 7 each carry one spoiled target. A
    // scene of another collection and a hidden scene get the same answer, while an empty target
    // gets its own text that asks the user to choose.
    const struct
    {
        std::wstring layoutId;
        std::uint32_t slot;
        RuntimeCode code;
        std::wstring message;
    } cases[] = {
        {L"  ", 1, RuntimeCode::InvalidArgument, L"Select a layout before starting a virtual camera."},
        {L"no-such-layout", 1, RuntimeCode::NotFound, L"Selected layout could not be found."},
        {layout.id, 3, RuntimeCode::InvalidArgument, L"Select a scene before starting this virtual camera."},
        {layout.id, 4, RuntimeCode::InvalidArgument, L"Selected scene is not available."},
        {layout.id, 5, RuntimeCode::InvalidArgument, L"Select a visual source before starting this virtual camera."},
        {layout.id, 6, RuntimeCode::InvalidArgument, L"Selected source is not available."},
        {layout.id, 7, RuntimeCode::InvalidArgument, L"Selected scene is not available."}};
    for (const auto& row : cases)
    {
        const auto status = session_->StartVirtualCamera(row.layoutId, row.slot);
        EXPECT_EQ(status.code, row.code) << row.slot << " " << Narrow(row.layoutId);
        EXPECT_EQ(status.message, row.message) << row.slot << " " << Narrow(row.layoutId);
    }
    // A refused start must leave no trace: the slots still report state 0, as if none of the calls
    // had been made.
    std::vector<VirtualCameraSlotStateSnapshot> slots;
    ASSERT_TRUE(session_->CopyVirtualCameraSlots(slots).Succeeded());
    for (const auto& slot : slots)
    {
        EXPECT_EQ(slot.state, 0u) << slot.slot;
    }
    // Stopping an idle slot is no failure.
    EXPECT_TRUE(session_->StopVirtualCamera(L"", 2, 0).Succeeded());
}

TEST_F(VirtualCameraSession, APublisherIsGivenTheRenderersDeviceOrAnEmptyLease)
{
    const Core::GpuContextLease lease = VirtualCameraGpuContext(session_->GraphicsSession());
    EXPECT_TRUE(lease.Available());
    // A second lease is taken from the graphics session and the device pointers are compared,
    // which proves that the camera is given the renderer's device and not one made for it.
    const Core::GpuContextLease renderer = session_->GraphicsSession()->AcquireNativeGpuContext();
    EXPECT_EQ(lease.context.device, renderer.context.device);
    // Without a graphics session the lease comes back zeroed, with context size 0 and no owner, so
    // the caller can test Available and need not handle an error.
    const Core::GpuContextLease none = VirtualCameraGpuContext(nullptr);
    EXPECT_FALSE(none.Available());
    EXPECT_EQ(none.context.size, 0u);
    EXPECT_EQ(none.deviceOwner, nullptr);
}

TEST_F(VirtualCameraSession, ExportsCheckTheirRecordsAndAnswerSetupAsUnavailable)
{
    const OrvexRuntimeHandle handle = Handle();
    const std::wstring startRefusal = L"Choose a layout, a valid virtual camera and a stop timeout from 0 to 30000 ms.";
    const std::wstring stopRefusal = L"Choose a valid virtual camera and a stop timeout from 0 to 30000 ms.";
    const char16_t layout[] = u"layout-1";
    const char16_t empty[] = u"";
    // Each row breaks one rule. Slots 0 and 9 are refused here, not clamped as in the settings,
    // and 30001 is one millisecond past the limit. Flag value 2 is refused for a start and flag
    // value 1 for a stop, so the two calls do not accept the same flags.
    const struct
    {
        const char16_t* layoutId;
        std::uint32_t slot;
        std::uint32_t timeout;
        std::uint32_t flags;
        bool start;
        std::wstring message;
    } refused[] = {{empty, 1, 0, 0, true, startRefusal},  {nullptr, 1, 0, 0, true, startRefusal},
                   {layout, 0, 0, 0, true, startRefusal}, {layout, 9, 0, 0, true, startRefusal},
                   {layout, 1, 0, 2, true, startRefusal}, {layout, 1, 30001, 0, true, startRefusal},
                   {layout, 1, 0, 1, false, stopRefusal}, {layout, 1, 30001, 0, false, stopRefusal},
                   {layout, 0, 0, 0, false, stopRefusal}};
    for (const auto& row : refused)
    {
        OrvexRuntimeVirtualCameraControlArgs args{};
        // The record starts zeroed and states its own size, which the exports expect the caller to
        // fill in.
        args.size = sizeof(args);
        args.layoutId = row.layoutId;
        args.slot = row.slot;
        args.stopTimeoutMilliseconds = row.timeout;
        args.flags = row.flags;
        OrvexRuntimeStatus status = row.start ? orvex_runtime_virtual_camera_start(handle, &args)
                                              : orvex_runtime_virtual_camera_stop(handle, &args);
        EXPECT_EQ(status.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(StatusText(status), row.message) << row.slot << " " << row.flags << " " << row.timeout;
        // The status owns its message, so it is released once per call and only after the text has
        // been compared.
        DisposeRuntimeStatus(status);
    }
    // A null layout stops the slot on whatever layout it runs: an idle one is fine.
    OrvexRuntimeVirtualCameraControlArgs stop{};
    stop.size = sizeof(stop);
    stop.slot = 2;
    OrvexRuntimeStatus stopped = orvex_runtime_virtual_camera_stop(handle, &stop);
    EXPECT_EQ(stopped.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    DisposeRuntimeStatus(stopped);

    std::uint32_t result = 0;
    const struct
    {
        std::uint32_t action;
        std::uint32_t* result;
        OrvexRuntimeStatusCode code;
        std::wstring message;
    } setup[] = {
        {0, nullptr, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"The camera setup request is invalid."},
        {2, &result, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"The camera setup request is invalid."},
        {0, &result, ORVEX_RUNTIME_STATUS_UNAVAILABLE, L"This camera setup action is unavailable on this computer."},
        {1, &result, ORVEX_RUNTIME_STATUS_UNAVAILABLE, L"This camera setup action is unavailable on this computer."}};
    for (const auto& row : setup)
    {
        // Cleared before each call, so the 1 found afterwards was written by that very call. It is
        // written for the refused action 2 as well as for the unavailable ones; a null result
        // pointer is refused without a write.
        result = 0;
        OrvexRuntimeStatus status = orvex_runtime_virtual_camera_prepare_setup(handle, row.action, row.result);
        EXPECT_EQ(status.code, row.code) << row.action;
        EXPECT_EQ(StatusText(status), row.message) << row.action;
        if (row.result != nullptr)
        {
            EXPECT_EQ(result, 1u);
        }
        DisposeRuntimeStatus(status);
    }

    // Settings records out of contract.
    OrvexRuntimeVirtualCameraSettingsArgs settings{};
    settings.size = sizeof(settings);
    // Slot 12 is not what gets this record refused, since the same slot is accepted below. Type 7
    // is refused at this boundary, although SetVirtualCameraSettings takes it and stores 1.
    settings.slot = 12;
    settings.outputType = 7;
    OrvexRuntimeStatus bad = orvex_runtime_virtual_camera_set_settings(handle, &settings);
    // The contract texts name the interface, so the host reads the plain replacement.
    EXPECT_EQ(bad.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(StatusText(bad), L"Request could not be completed.");
    DisposeRuntimeStatus(bad);
    settings.outputType = 3;
    // The type is valid now, so the nonzero reserved field alone causes the next refusal. With
    // reserved back at 0 the record is accepted.
    settings.reserved = 1;
    bad = orvex_runtime_virtual_camera_set_settings(handle, &settings);
    EXPECT_EQ(bad.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    DisposeRuntimeStatus(bad);
    settings.reserved = 0;
    const char16_t target[] = u" scene-4 ";
    settings.targetId = target;
    OrvexRuntimeStatus good = orvex_runtime_virtual_camera_set_settings(handle, &settings);
    EXPECT_EQ(good.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    DisposeRuntimeStatus(good);

    // The snapshot: filled once, refused while it owns something, filled again after dispose.
    OrvexRuntimeVirtualCameraSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    OrvexRuntimeStatus filled = orvex_runtime_virtual_camera_get_snapshot(handle, &snapshot);
    ASSERT_EQ(filled.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    DisposeRuntimeStatus(filled);
    ASSERT_EQ(snapshot.count, 8u);
    // The view and its texts belong to the snapshot, so they are read before it is disposed. The
    // settings sent for slot 12 appear here at index 7, with " scene-4 " trimmed.
    const OrvexRuntimeVirtualCameraSlotView& eighth = snapshot.slots[7];
    // A fixed number and not sizeof, so a change to the record's layout that would break callers
    // shows up here.
    EXPECT_EQ(eighth.size, 200u);
    EXPECT_EQ(eighth.slot, 8u);
    EXPECT_EQ(eighth.outputType, 3u);
    EXPECT_EQ(std::u16string(eighth.targetId.data, eighth.targetId.length), u"scene-4");
    EXPECT_EQ(std::u16string(eighth.name.data, eighth.name.length), u"Orvex Virtual Camera 8");
    EXPECT_EQ(eighth.state, 0u);
    // The snapshot still has an owner. Filling it again would overwrite the pointer through which
    // its memory is released, so the call is refused.
    OrvexRuntimeStatus again = orvex_runtime_virtual_camera_get_snapshot(handle, &snapshot);
    EXPECT_EQ(again.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(StatusText(again), L"Request could not be completed.");
    DisposeRuntimeStatus(again);
    orvex_runtime_virtual_camera_snapshot_dispose(&snapshot);
    // Dispose leaves a record that can be passed in again as it is: the size is set and the owner
    // is null, so the next call needs no preparation.
    EXPECT_EQ(snapshot.size, 32u);
    EXPECT_EQ(snapshot.owner, nullptr);
    OrvexRuntimeStatus refilled = orvex_runtime_virtual_camera_get_snapshot(handle, &snapshot);
    EXPECT_EQ(refilled.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    DisposeRuntimeStatus(refilled);
    orvex_runtime_virtual_camera_snapshot_dispose(&snapshot);
    // Disposing null must simply return.
    orvex_runtime_virtual_camera_snapshot_dispose(nullptr);
}

} // namespace
