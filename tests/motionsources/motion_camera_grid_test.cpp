// The dynamic camera grid: a slot's elements, the guests a layout shows, guest
// transitions starting and playing, and one frame per layout on its own sink.
#include "runtime/graphics/composition/DynamicCameraGridLayout.h"
#include "runtime/graphics/composition/TextureKeys.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/motionsources/CameraGridGuestTransitions.h"
#include "runtime/motionsources/CameraGridSlotElements.h"
#include "runtime/motionsources/MotionGraphicsSourceProviderInstance.h"
#include "tests/motionsources/support/MotionSourcesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Tests::MotionSources
{
namespace
{

namespace M = Native::Motion;
namespace S = Native::Motion::Sources;
namespace P = Native::Runtime::Providers;
namespace Av = Native::Runtime::Av;
using Input = P::SourceProviderGuestOnScreenInputSnapshot;
using Grid = Native::Core::DynamicCameraGridSettings;
using Rect = Native::Core::DynamicCameraGridSlotRect;

// Times passed to the transition code are in nanoseconds, while the tests count in milliseconds,
// so a start of 1100 ms is written as 1100 * kMillisecond.
constexpr std::uint64_t kMillisecond = 1'000'000;

// Builds the smallest input a slot accepts, with no camera, video source or image. Kind 2 is a
// guest and kind 1 the host, which the key test below shows as "guest:a" and "host:a".
Input Guest(std::wstring id, std::wstring name = {}, std::int32_t kind = 2)
{
    Input input;
    input.kind = kind;
    input.id = std::move(id);
    input.displayName = std::move(name);
    return input;
}

// Returns a pointer into the snapshot's own element list, or null when no element has the id. The
// pointer goes stale once the snapshot is reassigned or grows, so the tests look the element up
// again after each new Slot or Play call.
const M::MotionDesignerRenderElement* Element(const M::MotionDesignerRenderSnapshot& snapshot, std::wstring_view id)
{
    const auto found = std::find_if(snapshot.Elements.begin(), snapshot.Elements.end(),
                                    [&](const auto& element) { return element.Id == id; });
    return found != snapshot.Elements.end() ? &*found : nullptr;
}

// Keeps the order of the element list, so comparing the result with a vector checks both which
// elements exist and the order in which they were appended.
std::vector<std::wstring> Ids(const M::MotionDesignerRenderSnapshot& snapshot)
{
    std::vector<std::wstring> ids;
    for (const auto& element : snapshot.Elements)
    {
        ids.push_back(element.Id);
    }
    return ids;
}

// Holds everything a slot's inputs point to. A setting changed in the middle of a test stays in
// force for the later Slot calls of that test, while each test starts with a fresh fixture.
class MotionCameraGridSlot : public testing::Test
{
protected:
    // Appends one slot to an empty snapshot and hands that back, leaving the call's own result in
    // result_. The rect reads x, y, width, height and avatar size, where 0 leaves the avatar size
    // to the slot code. The index counts from zero but element ids count from one, so index 2
    // gives "slot-3".
    M::MotionDesignerRenderSnapshot Slot(const Input& input, const Rect& rect = {0, 0, 640, 360, 0}, bool occupied = true,
                                         std::uint32_t index = 0)
    {
        M::MotionDesignerRenderSnapshot snapshot;
        S::DynamicCameraGridSlotInputs inputs;
        inputs.grid = &grid_;
        inputs.guestInfo = &guestInfo_;
        inputs.runtimeContext = &runtime_;
        inputs.renderContext = &context_;
        // Without this switch the package and document pointers keep their defaults, so the other
        // tests get exact element lists with no guest info graphic mixed in.
        if (withGraphic_)
        {
            inputs.guestInfoPackage = &package_;
            inputs.guestInfoDocument = &document_;
        }
        result_ = S::AppendDynamicCameraGridSlotRenderElements(inputs, rect, index, input, snapshot, occupied);
        return snapshot;
    }

    Grid grid_;
    P::SourceProviderGuestInfoTemplateSettingsSnapshot guestInfo_;
    S::MotionGraphicsRuntimeContext runtime_;
    P::SourceProviderRuntimeRenderContext context_;
    M::MotionTemplatePackageRecord package_;
    M::MotionTemplateDocumentSnapshot document_;
    bool withGraphic_ = false;
    // Overwritten by each Slot call, so it has to be read before the next one.
    P::SourceProviderResult result_;
    TemporaryFolder folder_;
};

// Checks how a 640 x 360 slot is turned into a frame. Circle and square use the shorter side, 360,
// and are centred at (640 - 360) / 2 = 140, while the rectangle fills the whole slot.
TEST_F(MotionCameraGridSlot, TheContainerShapeSetsTheFramesKindSizeAndCorners)
{
    struct Case
    {
        std::uint32_t shape;
        std::uint32_t cornerStyle;
        std::int32_t kind;
        double x, width, radius;
    };
    // With a radius of 5 percent the rounded frames get 9, which is 5 percent of 180, half the
    // shorter side. Corner style 0 gives no radius, and the circle keeps 0 even with style 1
    // because its kind already makes it round.
    const Case cases[] = {
        {1, 1, M::MotionDesignerRenderElementKindCircle, 140, 360, 0},
        {2, 1, M::MotionDesignerRenderElementKindSquare, 140, 360, 9},
        {2, 0, M::MotionDesignerRenderElementKindSquare, 140, 360, 0},
        {0, 0, M::MotionDesignerRenderElementKindRectangle, 0, 640, 0},
        {0, 1, M::MotionDesignerRenderElementKindRectangle, 0, 640, 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "shape " << c.shape << " corners " << c.cornerStyle);
        grid_.ContainerShape = c.shape;
        grid_.ContainerCornerStyle = c.cornerStyle;
        grid_.ContainerCornerRadiusPercent = 5;
        // An enabled camera with a video source keeps the placeholder's head and body out, so the
        // frame is the only element and can be read as Elements[0].
        Input input = Guest(L"g1", L"Ada");
        input.cameraEnabled = true;
        input.videoSourceId = L"cam";
        const M::MotionDesignerRenderSnapshot snapshot = Slot(input);
        ASSERT_EQ(Ids(snapshot), (std::vector<std::wstring>{L"dynamic-camera-grid-slot-1::__camera-frame"}));
        const M::MotionDesignerRenderElement& frame = snapshot.Elements[0];
        EXPECT_EQ(frame.Kind, c.kind);
        EXPECT_EQ(frame.X, c.x);
        EXPECT_EQ(frame.Width, c.width);
        EXPECT_EQ(frame.Height, 360);
        EXPECT_EQ(frame.CornerRadiusTopLeft, c.radius);
        EXPECT_EQ(frame.CornerRadiusBottomRight, c.radius);
        EXPECT_TRUE(S::DynamicCameraGridElementIsCameraFrame(frame));
    }
}

// Walks down the order of preference for a slot's content: live camera first, then a usable still
// image, then the drawn placeholder.
TEST_F(MotionCameraGridSlot, TheFrameShowsTheCameraElseAUsableImageElseAPlaceholder)
{
    const std::filesystem::path picture = folder_.Path() / "face.png";
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // slot looks for it. Its content is three letters and not a picture, which shows that building
    // the elements checks the path without decoding the image.
    std::ofstream(picture) << "png";
    Input camera = Guest(L"g1");
    camera.cameraEnabled = true;
    // The spaces around the id must be trimmed, since the frame is expected to name "cam-1"
    // exactly. The same guest also has a valid image, which must stay unused while the camera is
    // on.
    camera.videoSourceId = L" cam-1 ";
    camera.imagePath = picture.wstring();
    M::MotionDesignerRenderSnapshot snapshot = Slot(camera, {0, 0, 640, 360, 0}, true, 2);
    ASSERT_EQ(snapshot.Elements.size(), 1u);
    EXPECT_EQ(snapshot.Elements[0].Id, L"dynamic-camera-grid-slot-3::__camera-frame");
    EXPECT_EQ(snapshot.Elements[0].VideoSourceId, L"cam-1");
    EXPECT_TRUE(snapshot.Elements[0].ImagePath.empty());

    Input still = Guest(L"g2");
    // Leading spaces in front of a valid path are trimmed too, so the frame ends up with the plain
    // path.
    still.imagePath = L"  " + picture.wstring();
    snapshot = Slot(still);
    ASSERT_EQ(snapshot.Elements.size(), 1u);
    EXPECT_EQ(snapshot.Elements[0].ImagePath, picture.wstring());

    // Three paths that don't count as images: a bare file name, although such a file exists in the
    // temporary folder, a path that is a folder, and a path with nothing behind it. Each one falls
    // back to the frame plus the placeholder's head and body.
    for (const std::wstring& path : {std::wstring(L"face.png"), folder_.Path().wstring(), std::wstring(L"/no/such.png")})
    {
        still.imagePath = path;
        snapshot = Slot(still);
        EXPECT_EQ(Ids(snapshot), (std::vector<std::wstring>{L"dynamic-camera-grid-slot-1::__camera-frame",
                                                            L"dynamic-camera-grid-slot-1::__placeholder-head",
                                                            L"dynamic-camera-grid-slot-1::__placeholder-body"}))
            << Narrow(path);
    }
    Input card = Guest(L"g3");
    card.identityCard = true;
    EXPECT_EQ(Slot(card, {0, 0, 640, 360, 0}, false).Elements.size(), 3u) << "an empty slot is never an identity card";
}

// An identity card replaces the frame and placeholder with a background, an avatar and initials.
// Live video adds the camera frame after those three, so it lies over the card.
TEST_F(MotionCameraGridSlot, AnIdentityCardShowsInitialsAndLiveVideoOverIt)
{
    struct Case
    {
        Input input;
        std::wstring initials;
    };
    // The initials come from the name, using the first letters of its first and last words, so
    // "ada  de lovelace" gives AL despite the double space. Without a usable name the participant
    // id supplies the letter, as "zed" gives Z, and with neither the kind decides: H for the host,
    // G for a guest.
    Input host = Guest(L"h1", L"  ", 1);
    Input guest = Guest(L"g1", L"  ");
    Input named = Guest(L"g2", L"ada  de lovelace");
    Input byParticipant = Guest(L"g3");
    byParticipant.participantId = L"zed";
    for (const Case& c : {Case{host, L"H"}, Case{guest, L"G"}, Case{named, L"AL"}, Case{byParticipant, L"Z"}})
    {
        Input input = c.input;
        input.identityCard = true;
        const M::MotionDesignerRenderSnapshot snapshot = Slot(input);
        ASSERT_EQ(Ids(snapshot), (std::vector<std::wstring>{L"dynamic-camera-grid-slot-1::__identity-background",
                                                            L"dynamic-camera-grid-slot-1::__identity-avatar",
                                                            L"dynamic-camera-grid-slot-1::__identity-initials"}));
        EXPECT_EQ(snapshot.Elements[2].Text, c.initials);
        // The default rect carries avatar size 0, so the size is derived from the slot: 0.42 * 360
        // = 151.2.
        EXPECT_DOUBLE_EQ(snapshot.Elements[1].Width, 0.42 * 360);
    }
    Input live = named;
    live.identityCard = true;
    live.cameraEnabled = true;
    // The live case sets the enabled camera, the video source and the flowing flag together before
    // it expects a frame over the card.
    live.videoFlowing = true;
    live.videoSourceId = L"cam";
    // The fifth value of the rect is the avatar size chosen by the layout. A non-zero 100 replaces
    // the 151.2 that the slot's height would give.
    const M::MotionDesignerRenderSnapshot snapshot = Slot(live, {0, 0, 640, 360, 100});
    ASSERT_EQ(snapshot.Elements.size(), 4u);
    EXPECT_EQ(snapshot.Elements[1].Width, 100) << "the layout's avatar size wins";
    EXPECT_EQ(snapshot.Elements[3].Id, L"dynamic-camera-grid-slot-1::__camera-frame");
    EXPECT_EQ(snapshot.Elements[3].VideoSourceId, L"cam");
    // The frame's fill is fully transparent, so the card below stays visible wherever the frame
    // has no video to draw.
    EXPECT_EQ(snapshot.Elements[3].FillColor.Alpha, 0.0);
}

// Follows one 200 x 100 box from the 1920 x 1080 document into a slot's region, then takes the
// graphic through its showing cycle and the preview that overrides it.
TEST_F(MotionCameraGridSlot, TheGuestInfoGraphicIsScaledIntoItsRegionAndNamesTheGuest)
{
    document_ = LayerDocument();
    M::MotionTemplateDocumentNodeRecord box = ImageElement(L"box", L"", L"Rectangle");
    box.Width = 200;
    box.Height = 100;
    box.X = 100;
    box.Properties = M::DefaultElementProperties(L"Rectangle", 200, 100);
    document_.Nodes.push_back(box);
    // The length of this storyboard tells how long the graphic takes to leave. It lasts 1.0
    // second, which the phase of 1.5 seconds further down has passed.
    M::MotionTemplateDocumentAnimationRecord out;
    out.Storyboard = L"Transition Out";
    out.DurationSeconds = 1.0;
    document_.Animations.push_back(out);
    withGraphic_ = true;
    const Rect region{100, 50, 960, 540, 0};

    M::MotionDesignerRenderSnapshot snapshot = Slot(Guest(L"g1", L"Ada"), region);
    ASSERT_TRUE(result_.Succeeded()) << Narrow(result_.message);
    const M::MotionDesignerRenderElement* graphic = Element(snapshot, L"dynamic-camera-grid-slot-1::box");
    ASSERT_NE(graphic, nullptr);
    EXPECT_DOUBLE_EQ(graphic->Width, 100) << "1920 x 1080 into 960 x 540: scale 0.5";
    // The box sits at 100 in the document, so it lands 100 * 0.5 = 50 to the right of the region's
    // left edge, which is itself at 100.
    EXPECT_DOUBLE_EQ(graphic->X, 100 + 50);

    // Ten percent of 960 is 96 on each side, which leaves 960 - 192 = 768 for the graphic and a
    // scale of 768 / 1920 = 0.4.
    guestInfo_.MarginLeftPercent = 10;
    guestInfo_.MarginRightPercent = 10;
    snapshot = Slot(Guest(L"g1", L"Ada"), region);
    graphic = Element(snapshot, L"dynamic-camera-grid-slot-1::box");
    ASSERT_NE(graphic, nullptr);
    EXPECT_DOUBLE_EQ(graphic->Width, 80) << "768 of 1920: scale 0.4";
    // Region edge 100, left margin 96 and the box's own offset 100 * 0.4 = 40 add up to 236.
    EXPECT_DOUBLE_EQ(graphic->X, 100 + 96 + 40);
    // At scale 0.4 the document is 1080 * 0.4 = 432 high. It rests on the bottom of the region, so
    // its top lies 540 - 432 = 108 below the region's top edge, at 158.
    EXPECT_DOUBLE_EQ(graphic->Y, 50 + (540 - 432));

    // With the cycle active and showing turned off, the phase counts the time spent leaving. At
    // 1.5 seconds the one-second exit is over, so the box must be gone while the slot itself still
    // succeeds.
    runtime_.guestInfoPresentationActive = true;
    runtime_.guestInfoShowing = false;
    runtime_.guestInfoPhaseSeconds = 1.5;
    snapshot = Slot(Guest(L"g1", L"Ada"), region);
    EXPECT_TRUE(result_.Succeeded());
    EXPECT_EQ(Element(snapshot, L"dynamic-camera-grid-slot-1::box"), nullptr) << "the graphic has left";
    guestInfo_.Preview = true;
    snapshot = Slot(Guest(L"g1", L"Ada"), region);
    EXPECT_NE(Element(snapshot, L"dynamic-camera-grid-slot-1::box"), nullptr) << "a preview ignores the cycle";

    S::MotionTemplateSettings fields;
    // The field's name is trimmed but its value is kept as it stands, spaces included. A name that
    // is blank after trimming adds no field.
    S::AddDynamicCameraGridTemplateField(fields, L" Name ", L" Ada ");
    S::AddDynamicCameraGridTemplateField(fields, L"  ", L"dropped");
    EXPECT_EQ(fields.templateFieldValues, (S::MotionTemplateTextPairs{{L"Name", L" Ada "}}));
}

// Mode 4 eases in and out: 2 * 0.25 * 0.25 = 0.125 in the first half and 1 - 2 * 0.25 * 0.25 =
// 0.875 in the second. Mode 2 squares the progress, mode 3 mirrors that as 1 - 0.5 * 0.5 = 0.75,
// and mode 1 leaves it unchanged.
TEST(MotionCameraGridTransitions, EasingsFollowTheirCurves)
{
    EXPECT_DOUBLE_EQ(S::EaseDynamicCameraGridProgress(0.25, 4), 0.125);
    EXPECT_DOUBLE_EQ(S::EaseDynamicCameraGridProgress(0.75, 4), 0.875);
    EXPECT_DOUBLE_EQ(S::EaseDynamicCameraGridProgress(0.5, 2), 0.25);
    EXPECT_DOUBLE_EQ(S::EaseDynamicCameraGridProgress(0.5, 3), 0.75);
    EXPECT_DOUBLE_EQ(S::EaseDynamicCameraGridProgress(0.3, 1), 0.3);
    // The key joins the kind and the id, so a host and a guest with the same id are told apart. An
    // input without an id gets an empty key.
    EXPECT_EQ(S::DynamicCameraGridGuestKey(Guest(L"a", L"", 1)), L"host:a");
    EXPECT_EQ(S::DynamicCameraGridGuestKey(Guest(L"a")), L"guest:a");
    EXPECT_EQ(S::DynamicCameraGridGuestKey(Guest(L"")), L"");
}

class Presets final : public P::ISourceProviderTransitionPresetSource
{
public:
    // A missing id leaves the output record untouched and returns false, which the transition code
    // reports as an unavailable transition.
    bool TryGetTransitionPreset(std::wstring id, Native::Core::SavedSceneTransitionRecord& out) const override
    {
        const auto found = presets.find(id);
        if (found == presets.end())
        {
            return false;
        }
        out = found->second;
        return true;
    }

    // Sets only the kind and direction. Easing keeps the record's default, under which the
    // playback tests below see progress rise evenly with time.
    static Native::Core::SavedSceneTransitionRecord Kind(std::int32_t kind, std::int32_t direction = 1)
    {
        Native::Core::SavedSceneTransitionRecord record;
        record.transition_kind = kind;
        record.direction = direction;
        return record;
    }

    // Each entry takes a different path: fade and slide can run on one slot, cut changes at once
    // without a transition, and stinger is refused for single slots.
    std::map<std::wstring, Native::Core::SavedSceneTransitionRecord> presets{
        {L"fade", Kind(2)}, {L"slide", Kind(4, 2)}, {L"cut", Kind(1)}, {L"stinger", Kind(6)}};
};

// Keeps one transition state across the Prepare calls of a test. What counts as entering, leaving
// or shifting depends on the assignment seen by the call before.
class MotionCameraGridGuestTransitions : public testing::Test
{
protected:
    // Every guest is given the list's length as slot count, so adding or removing one guest
    // changes the count for all the others. The map key has the same "guest:" form as
    // DynamicCameraGridGuestKey builds for kind 2.
    static S::DynamicCameraGridGuestAssignment Assign(std::vector<std::pair<std::wstring, std::uint32_t>> guests)
    {
        S::DynamicCameraGridGuestAssignment assignment;
        for (const auto& [id, slot] : guests)
        {
            assignment[L"guest:" + id] = {Guest(id), slot, static_cast<std::uint32_t>(guests.size())};
        }
        return assignment;
    }

    // Compares the assignment with state_, then fills active_ with the running transitions and
    // exiting_ with guests who are gone but still drawn. Calls within a test move forward in time.
    P::SourceProviderResult Prepare(const S::DynamicCameraGridGuestAssignment& assignment, std::uint64_t nowMs)
    {
        return S::PrepareDynamicCameraGridGuestTransitions(state_, assignment, settings_, &presets_, nowMs * kMillisecond,
                                                           active_, exiting_);
    }

    S::DynamicCameraGridLayoutTransitionState state_;
    // The order is enter, exit, shift, each a preset id with its length in milliseconds.
    P::SourceProviderGuestTransitionSettings settings_{{L"fade", 300}, {L"fade", 300}, {L"slide", 300}};
    Presets presets_;
    std::vector<S::DynamicCameraGridActiveGuestTransition> active_;
    std::vector<Input> exiting_;
};

TEST_F(MotionCameraGridGuestTransitions, GuestsPresentFromTheStartNeverEnterAndLaterOnesDo)
{
    // The first call only records who is present. Without that rule, all guests would play an
    // entrance when a layout is first shown.
    ASSERT_TRUE(Prepare(Assign({{L"a", 0}, {L"b", 1}, {L"c", 2}}), 1000).Succeeded());
    EXPECT_TRUE(active_.empty());
    ASSERT_TRUE(Prepare(Assign({{L"a", 0}, {L"b", 1}, {L"c", 2}, {L"d", 3}}), 1100).Succeeded());
    ASSERT_EQ(active_.size(), 4u) << "d enters, the others move to four slots";
    const auto& enter = active_[3];
    EXPECT_EQ(enter.phase, S::DynamicCameraGridGuestTransitionPhase::Enter);
    EXPECT_EQ(enter.input.id, L"d");
    EXPECT_EQ(enter.startNanoseconds, 1100 * kMillisecond);
    EXPECT_EQ(enter.durationMilliseconds, 300u);
    // Guest a keeps slot 0 and still shifts, because going from three slots to four changes the
    // place and size that slot 0 stands for.
    const auto& shift = active_[0];
    EXPECT_EQ(shift.phase, S::DynamicCameraGridGuestTransitionPhase::Shift);
    EXPECT_EQ(std::make_pair(shift.fromSlotCount, shift.toSlotCount), std::make_pair(3u, 4u));
    EXPECT_EQ(shift.preset.transition_kind, 4);

    // The transitions started at 1100 ms and last 300 ms. At 1399 they are 299 ms old and still
    // run; at 1400 they have reached their full length and are dropped, so the end is exclusive.
    ASSERT_TRUE(Prepare(Assign({{L"a", 0}, {L"b", 1}, {L"c", 2}, {L"d", 3}}), 1399).Succeeded());
    EXPECT_EQ(active_.size(), 4u);
    ASSERT_TRUE(Prepare(Assign({{L"a", 0}, {L"b", 1}, {L"c", 2}, {L"d", 3}}), 1400).Succeeded());
    EXPECT_TRUE(active_.empty()) << "every transition ends once its duration has passed";
}

TEST_F(MotionCameraGridGuestTransitions, ALeavingGuestExitsAndIsStillDrawn)
{
    Prepare(Assign({{L"a", 0}, {L"b", 1}}), 0);
    // Guest b is about to move from slot 1 of two to slot 0 of one, which would start a shift. A
    // length of 0 turns that off and leaves the exit alone in active_.
    settings_.shift.durationMilliseconds = 0;
    ASSERT_TRUE(Prepare(Assign({{L"b", 0}}), 100).Succeeded());
    ASSERT_EQ(active_.size(), 1u) << "a shift of 0 ms starts nothing";
    EXPECT_EQ(active_[0].phase, S::DynamicCameraGridGuestTransitionPhase::Exit);
    // A leaving guest has no new slot, so its transition starts and ends at the slot it held, here
    // index 0.
    EXPECT_EQ(std::make_pair(active_[0].fromSlotIndex, active_[0].toSlotIndex), std::make_pair(0u, 0u));
    ASSERT_EQ(exiting_.size(), 1u);
    EXPECT_EQ(exiting_[0].id, L"a");

    // The exit of a began at 100 ms and runs until 400, so it is the one transition still active
    // at 150. The arrival of c by a cut must not add a second.
    settings_.enter.transitionId = L"cut";
    ASSERT_TRUE(Prepare(Assign({{L"b", 0}, {L"c", 1}}), 150).Succeeded());
    EXPECT_EQ(active_.size(), 1u) << "a cut starts no transition";
}

// A preset that can't be used makes Prepare return an error, with a different code for a kind that
// slots can't play and for an id that isn't found.
TEST_F(MotionCameraGridGuestTransitions, PresetsThatCannotMoveOneSlotFailTheFrame)
{
    Prepare(Assign({{L"a", 0}}), 0);
    settings_.enter.transitionId = L"stinger";
    const P::SourceProviderResult stinger = Prepare(Assign({{L"a", 0}, {L"b", 1}}), 10);
    EXPECT_EQ(stinger.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(stinger.message, L"The selected transition cannot be used for individual guest slots.");
    settings_.enter.transitionId = L"gone";
    // Guest b is the newcomer in this call as well, so the failed call before must not have
    // recorded b as present. Otherwise there would be no entrance left and the missing preset
    // would not be looked up.
    const P::SourceProviderResult missing = Prepare(Assign({{L"a", 0}, {L"b", 1}}), 20);
    EXPECT_EQ(missing.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(missing.message, L"The selected guest transition is unavailable.");
}

// Applies hand-built transitions to a ready grid, so that positions and opacities can be checked
// at exact moments without going through Prepare.
class MotionCameraGridPlayback : public MotionCameraGridSlot
{
protected:
    // A grid of `slots` slots with one slot group per slot.
    M::MotionDesignerRenderSnapshot Grid4(std::uint32_t slots)
    {
        // The count is written to the shared grid_, which Play's inputs point to as well, so a
        // snapshot should be played before Grid4 is called with another count.
        grid_.ParticipantCount = slots;
        M::MotionDesignerRenderSnapshot snapshot;
        const auto rects = Native::Core::BuildDynamicCameraGridSlotLayout(grid_, 1920, 1080);
        for (std::uint32_t i = 0; i < rects.size(); ++i)
        {
            S::DynamicCameraGridSlotInputs inputs = SlotInputs();
            // This helper returns a value, and a gtest ASSERT can only be used in a function that
            // returns void, so a failure is recorded here and the loop goes on.
            EXPECT_TRUE(S::AppendDynamicCameraGridSlotRenderElements(inputs, rects[i], i, Guest(L"g" + std::to_wstring(i)),
                                                                     snapshot, true)
                            .Succeeded());
        }
        return snapshot;
    }

    // Leaves the guest info package and document unset, so the slots consist of camera frames and
    // placeholders. The pointers refer to fixture members and hold as long as the test runs.
    S::DynamicCameraGridSlotInputs SlotInputs()
    {
        S::DynamicCameraGridSlotInputs inputs;
        inputs.grid = &grid_;
        inputs.guestInfo = &guestInfo_;
        inputs.runtimeContext = &runtime_;
        inputs.renderContext = &context_;
        return inputs;
    }

    // Takes slot indexes from zero, each with the slot count of the layout it belongs to. All
    // transitions last 300 ms, so 75 ms is a progress of 0.25, 120 ms is 0.4 and 150 ms is 0.5.
    static S::DynamicCameraGridActiveGuestTransition Transition(S::DynamicCameraGridGuestTransitionPhase phase,
                                                                std::int32_t kind, std::int32_t direction,
                                                                std::uint32_t from, std::uint32_t fromCount,
                                                                std::uint32_t to, std::uint32_t toCount)
    {
        S::DynamicCameraGridActiveGuestTransition t;
        t.phase = phase;
        // Grid4 seats guest "g" plus the index in each slot, so the input matches the guest who
        // sits in the target slot.
        t.input = Guest(L"g" + std::to_wstring(to));
        t.fromSlotIndex = from;
        t.fromSlotCount = fromCount;
        t.toSlotIndex = to;
        t.toSlotCount = toCount;
        t.startNanoseconds = 1000 * kMillisecond;
        t.durationMilliseconds = 300;
        t.preset = Presets::Kind(kind, direction);
        return t;
    }

    // Moves the snapshot to the given time after the transition's start. The cap is the largest
    // number of slots the layout may have. A failed ASSERT leaves this helper but doesn't stop the
    // test that called it.
    void Play(M::MotionDesignerRenderSnapshot& snapshot, const S::DynamicCameraGridActiveGuestTransition& t,
              std::uint64_t afterMs, std::uint32_t cap = 4)
    {
        ASSERT_TRUE(S::ApplyDynamicCameraGridGuestTransitions(snapshot, {t}, SlotInputs(), cap,
                                                              t.startNanoseconds + afterMs * kMillisecond)
                        .Succeeded());
    }
};

TEST_F(MotionCameraGridPlayback, EnteringGuestsComeInByThePresetsMotion)
{
    using Phase = S::DynamicCameraGridGuestTransitionPhase;
    const std::wstring frame = L"dynamic-camera-grid-slot-1::__camera-frame";
    M::MotionDesignerRenderSnapshot slide = Grid4(4);
    ASSERT_EQ(Element(slide, frame)->Width, 960) << "slot 1 of four is 960 x 540 at (0, 0)";
    Play(slide, Transition(Phase::Enter, 4, 2, 0, 4, 0, 4), 75);
    // At a quarter of the time three quarters of the way remain. The slide starts a full canvas
    // width to the right, so x is 0.75 * 1920 = 1440.
    EXPECT_DOUBLE_EQ(Element(slide, frame)->X, 1440);
    EXPECT_DOUBLE_EQ(Element(slide, frame)->Width, 960);
    EXPECT_DOUBLE_EQ(Element(slide, L"dynamic-camera-grid-slot-2::__camera-frame")->X, 960) << "other slots stay";

    M::MotionDesignerRenderSnapshot swipe = Grid4(4);
    Play(swipe, Transition(Phase::Enter, 3, 2, 0, 4, 0, 4), 75);
    // A swipe travels only the width of its own slot: 0.75 * 960 = 720.
    EXPECT_DOUBLE_EQ(Element(swipe, frame)->X, 720);

    M::MotionDesignerRenderSnapshot move = Grid4(4);
    Play(move, Transition(Phase::Enter, 5, 1, 0, 4, 0, 4), 150);
    const M::MotionDesignerRenderElement& moved = *Element(move, frame);
    // Kind 5 grows the slot from 82 percent to full size while it fades in. Halfway the scale is
    // 0.91, so the width is 960 * 0.91 = 873.6 and the height 540 * 0.91 = 491.4. The slot stays
    // centred, which puts x at (960 - 873.6) / 2 = 43.2 and y at (540 - 491.4) / 2 = 24.3.
    EXPECT_NEAR(moved.Width, 873.6, 1e-9);
    EXPECT_NEAR(moved.Height, 491.4, 1e-9);
    EXPECT_NEAR(moved.X, 43.2, 1e-9);
    EXPECT_NEAR(moved.Y, 24.3, 1e-9);
    EXPECT_DOUBLE_EQ(moved.Opacity, 0.5);

    M::MotionDesignerRenderSnapshot now = Grid4(4);
    Play(now, Transition(Phase::Enter, 2, 1, 0, 4, 0, 4), 0);
    EXPECT_EQ(Element(now, frame)->Opacity, 0.0) << "started this instant: fully away";
}

TEST_F(MotionCameraGridPlayback, LeavingAndFadingMovesDrawCopiesOverTheSlots)
{
    using Phase = S::DynamicCameraGridGuestTransitionPhase;
    M::MotionDesignerRenderSnapshot exit = Grid4(2);
    // Copies are appended behind the slots, so the old element count is also the index of the
    // first copy.
    const std::size_t before = exit.Elements.size();
    // The guest left from index 1 of a three-slot layout, while the snapshot already shows the two
    // who remain. The copy is therefore laid out from the transition's own slot count.
    S::DynamicCameraGridActiveGuestTransition leaving = Transition(Phase::Exit, 2, 1, 1, 3, 1, 3);
    // Replaces the id "g1" that Transition filled in, since that guest still sits in the grid.
    leaving.input = Guest(L"gone");
    Play(exit, leaving, 75);
    ASSERT_GT(exit.Elements.size(), before);
    // The prefix with the guest's id keeps the copy apart from the live element of slot 2, whose
    // own id follows at the end.
    EXPECT_EQ(exit.Elements[before].Id, L"dynamic-camera-grid-exit::gone::dynamic-camera-grid-slot-2::__camera-frame");
    EXPECT_DOUBLE_EQ(exit.Elements[before].Opacity, 0.75);

    M::MotionDesignerRenderSnapshot shift = Grid4(1);
    const std::size_t slots = shift.Elements.size();
    // A fading shift is drawn twice. At 120 of 300 ms the guest's new slot has opacity 0.4, and a
    // copy at the old place has the remaining 0.6.
    Play(shift, Transition(Phase::Shift, 2, 1, 1, 2, 0, 1), 120);
    EXPECT_DOUBLE_EQ(shift.Elements[0].Opacity, 0.4);
    ASSERT_GT(shift.Elements.size(), slots);
    EXPECT_TRUE(shift.Elements[slots].Id.starts_with(L"dynamic-camera-grid-shift-origin::g0::"));
    EXPECT_DOUBLE_EQ(shift.Elements[slots].Opacity, 0.6);

    M::MotionDesignerRenderSnapshot skipped = Grid4(2);
    const std::vector<std::wstring> unchanged = Ids(skipped);
    // The shift starts at index 3, outside the two slots allowed by the cap. It is skipped without
    // an error, since Play requires success, and the snapshot gains no elements.
    Play(skipped, Transition(Phase::Shift, 4, 1, 3, 4, 0, 2), 120, 2);
    EXPECT_EQ(Ids(skipped), unchanged) << "slot 4 does not exist on a layout capped at two";
}

// The guest room, the sink factory and the renderer of a running grid, recording what
// the grid asks of them.
class GuestRoom final : public P::ISourceProviderGuestParticipantSource
{
public:
    bool TryGetParticipant(const std::wstring&, const std::wstring&,
                           P::SourceProviderGuestParticipantSnapshot&) const override
    {
        return false;
    }
    std::vector<P::SourceProviderGuestParticipantSnapshot> ListActiveParticipants(const std::wstring&,
                                                                                  std::size_t) const override
    {
        return {};
    }
    // Hands out the first maxCount inputs in list order. The spotlight target is only recorded and
    // does not filter the list, so tests check the request itself. The lock is needed because a
    // running grid also calls in from its producer.
    std::vector<Input> ListOnScreenInputs(const std::wstring&, const std::wstring&, std::size_t maxCount,
                                          const std::optional<Native::Guest::GuestSpotlightTarget>& target) const override
    {
        std::lock_guard lock(mutex);
        lastMaximum = maxCount;
        lastTarget = target;
        std::vector<Input> listed = inputs;
        listed.resize(std::min(listed.size(), maxCount));
        return listed;
    }
    P::SourceProviderGuestTransitionSettings TransitionSettings() const override { return {}; }
    P::SourceProviderGuestInfoPresentation GuestInfoPresentation() const override { return {}; }
    // With no shared graphic, the slots of these grids carry no guest info elements.
    std::shared_ptr<const P::SourceProviderGuestInfoTemplateSettingsSnapshot> SharedGuestInfoGraphic() const override
    {
        return nullptr;
    }
    // Stores "participant/source" for each call, so a repeated registration shows up as a longer
    // list.
    void RegisterParticipantVideoSink(const std::wstring&, const std::wstring& participantId, const std::wstring& videoSourceId,
                                      std::shared_ptr<Av::IRuntimeVideoSink>) override
    {
        std::lock_guard lock(mutex);
        registered.push_back(participantId + L"/" + videoSourceId);
    }
    void UnregisterParticipantVideoSinks(const std::wstring&) override
    {
        std::lock_guard lock(mutex);
        ++unregistered;
    }

    mutable std::mutex mutex;
    std::vector<Input> inputs;
    mutable std::size_t lastMaximum = 0;
    mutable std::optional<Native::Guest::GuestSpotlightTarget> lastTarget;
    std::vector<std::wstring> registered;
    int unregistered = 0;
};

// Admits every frame and keeps none. Tests look at what reaches FrameRecorder instead.
class NullSink final : public Av::IRuntimeVideoSink
{
public:
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView&, const Native::Core::MediaFrameOrigin*) override
    {
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    OrvexRuntimeQueueAdmission SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Native::Core::MediaFrameOrigin*,
                                                     std::shared_ptr<void>, std::shared_ptr<const Av::VideoFrameLayout>) override
    {
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    OrvexRuntimeQueueAdmission SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&,
                                                             const Native::Core::MediaFrameOrigin*, const Av::GpuFrameRegion&,
                                                             std::shared_ptr<const Av::VideoFrameLayout>) override
    {
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
};

class SinkFactory final : public P::ISourceProviderVideoSinkFactory
{
public:
    // The request is recorded before the outcome is decided, so created also counts calls that
    // return null when failing is set. Purpose 1 marks a layout's output and 2 a guest's camera,
    // as the layout test below expects.
    std::shared_ptr<Av::IRuntimeVideoSink> CreateVideoSink(std::wstring id, std::uint64_t purpose) override
    {
        created.emplace_back(id, purpose);
        return failing ? nullptr : std::make_shared<NullSink>();
    }
    void RemoveSourceFrames(std::wstring id) override { removed.push_back(std::move(id)); }

    std::vector<std::pair<std::wstring, std::uint64_t>> created;
    std::vector<std::wstring> removed;
    bool failing = false;
};

class FrameRecorder final : public S::IMotionGraphicsGpuFrameRenderer
{
public:
    // Takes over the snapshot by value and stores it under its frame id, so each frame can later
    // be traced to the layout it was drawn for.
    P::SourceProviderResult RenderAndSubmitMotionGraphicsFrame(const std::wstring& frameId, const std::wstring&,
                                                               const std::wstring&, M::MotionDesignerRenderSnapshot snapshot,
                                                               Av::IRuntimeVideoSink&, std::uint64_t, std::uint64_t,
                                                               std::wstring&) override
    {
        std::lock_guard lock(mutex);
        frames.emplace_back(frameId, std::move(snapshot));
        return P::OkProviderResult();
    }

    std::size_t FramesOn(const std::wstring& frameId)
    {
        // The running-grid test polls this count while the producer adds frames, so reading the
        // list needs the same lock as writing it.
        std::lock_guard lock(mutex);
        return static_cast<std::size_t>(
            std::count_if(frames.begin(), frames.end(), [&](const auto& frame) { return frame.first == frameId; }));
    }

    std::mutex mutex;
    std::vector<std::pair<std::wstring, M::MotionDesignerRenderSnapshot>> frames;
};

class MotionCameraGridFrames : public MotionLibraryFixture
{
protected:
    // The configuration takes the addresses of the room, renderer and sink factory, which are
    // fixture members. They outlive the grid because each test keeps its grid in a local pointer.
    std::unique_ptr<S::MotionGraphicsSourceProviderInstance> Grid(P::SourceProviderSettings settings = {},
                                                                  P::SourceProviderRuntimeRenderContext context = {})
    {
        S::MotionGraphicsInstanceConfig config;
        config.renderContext = std::move(context);
        config.kind = S::MotionGraphicsProviderKind::DynamicCameraGrid;
        config.session = &Session();
        config.renderer = &renderer_;
        config.sourceId = L"grid";
        config.settings = std::move(settings);
        config.guestParticipantSource = &room_;
        config.videoSinkFactory = &sinks_;
        return std::make_unique<S::MotionGraphicsSourceProviderInstance>(std::move(config));
    }

    // When the frame id is left empty, the grid builds one from its source id and the layout's id.
    // The layout test relies on this for "side".
    static P::SourceProviderLayoutRenderContext Layout(std::wstring id, std::wstring frameId = {})
    {
        P::SourceProviderLayoutRenderContext layout;
        layout.hasLayout = true;
        layout.layoutId = std::move(id);
        layout.frameId = std::move(frameId);
        return layout;
    }

    // Draws one round of layout frames directly, without showing the grid or starting its
    // producer. The grid remembers sinks, registrations and guests between calls, so repeated
    // calls on the same grid depend on each other.
    P::SourceProviderResult Submit(S::MotionGraphicsSourceProviderInstance& grid, const P::SourceProviderSettings& settings,
                                   const P::SourceProviderRuntimeRenderContext& context,
                                   std::shared_ptr<M::MotionDesignerRenderSnapshot>& snapshot)
    {
        std::wstring detail;
        return grid.SubmitDynamicCameraGridLayoutFrames(settings, context, {}, 7, 16'666'666, snapshot, detail);
    }

    GuestRoom room_;
    SinkFactory sinks_;
    FrameRecorder renderer_;
};

TEST_F(MotionCameraGridFrames, TheWindowTakesTheLayoutsSlotsOfTheGuestsInCardOrder)
{
    for (int i = 0; i < 14; ++i)
    {
        room_.inputs.push_back(Guest(L"g" + std::to_wstring(i)));
    }
    const std::unique_ptr<S::MotionGraphicsSourceProviderInstance> grid = Grid();
    P::SourceProviderRuntimeRenderContext context;
    std::vector<Input> window;
    // The room offers 14 guests but the returned list stops at 12. The window is the smaller part
    // that the layout shows, four slots under default settings.
    EXPECT_EQ(grid->ResolveDynamicCameraGridOnScreenInputs({}, context, &window).size(), 12u);
    ASSERT_EQ(window.size(), 4u);
    EXPECT_EQ(window.front().id, L"g0");

    // Five guests are g0 to g4. An allocation that starts at slot 2 and spans three slots shows
    // g2, g3 and g4.
    room_.inputs.resize(5);
    context.sceneItemId = L"allocation";
    context.gridFirstSlot = 2;
    context.gridSlotCount = 3;
    grid->ResolveDynamicCameraGridOnScreenInputs({}, context, &window);
    ASSERT_EQ(window.size(), 3u);
    EXPECT_EQ(window.front().id, L"g2");
    // The first slot, 5, lies just past the last guest's index, 4, so the window comes back empty
    // rather than wrapping round or failing.
    context.gridFirstSlot = 5;
    grid->ResolveDynamicCameraGridOnScreenInputs({}, context, &window);
    EXPECT_TRUE(window.empty());

    // The allocation still starts at 5, which gave an empty window a moment ago. The spotlight
    // asks the room for a single guest with id g3 and fills its window regardless of that start.
    context.spotlightRouteSecondText = L"g3";
    grid->ResolveDynamicCameraGridOnScreenInputs({}, context, &window);
    EXPECT_EQ(room_.lastMaximum, 1u);
    ASSERT_TRUE(room_.lastTarget.has_value());
    EXPECT_EQ(room_.lastTarget->id, L"g3");
    EXPECT_EQ(window.size(), 1u) << "a spotlight ignores the allocation";
}

TEST_F(MotionCameraGridFrames, EveryLayoutGetsItsOwnFrameOnItsOwnSink)
{
    Input camera = Guest(L"g1", L"Ada");
    // The participant id and video source together form the registration "p1/cam-1". The second
    // guest has no video source and therefore gets no sink.
    camera.participantId = L"p1";
    camera.videoSourceId = L"cam-1";
    camera.cameraEnabled = true;
    camera.mediaRoutable = true;
    room_.inputs = {camera, Guest(L"g2", L"Bo")};
    const std::unique_ptr<S::MotionGraphicsSourceProviderInstance> grid = Grid();
    P::SourceProviderRuntimeRenderContext context;
    context.layoutContexts = {Layout(L"main", L"main-out"), Layout(L"side")};
    std::shared_ptr<M::MotionDesignerRenderSnapshot> snapshot;
    ASSERT_TRUE(Submit(*grid, {}, context, snapshot).Succeeded());
    const std::wstring sideFrame = Native::Graphics::LayoutScopedSourceFrameId(L"grid", L"side");
    // One output sink per layout, with the given frame id or the derived one, and one sink for the
    // camera that both layouts share. The set ignores the order of creation, and the size check
    // after it catches duplicates that a set would hide.
    const std::set<std::pair<std::wstring, std::uint64_t>> expected = {{L"main-out", 1}, {sideFrame, 1}, {L"cam-1", 2}};
    EXPECT_EQ(std::set(sinks_.created.begin(), sinks_.created.end()), expected);
    EXPECT_EQ(sinks_.created.size(), 3u);
    ASSERT_EQ(renderer_.frames.size(), 2u);
    // Frames are drawn in the order of layoutContexts.
    EXPECT_EQ(renderer_.frames[0].first, L"main-out");
    EXPECT_EQ(renderer_.frames[1].first, sideFrame);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->CameraGridSlots.size(), 2u);
    EXPECT_EQ(snapshot->CameraGridSlots[0].ContentId, L"cam-1");
    EXPECT_EQ(room_.registered, (std::vector<std::wstring>{L"p1/cam-1"}));

    ASSERT_TRUE(Submit(*grid, {}, context, snapshot).Succeeded());
    EXPECT_EQ(sinks_.created.size(), 3u) << "nothing new: no sink is made again";
    EXPECT_EQ(room_.registered.size(), 1u) << "and nothing is registered again";

    // Only the derived frame of "side" may be removed. The output of "main" and the camera's sink
    // are still in use.
    context.layoutContexts = {Layout(L"main", L"main-out")};
    ASSERT_TRUE(Submit(*grid, {}, context, snapshot).Succeeded());
    EXPECT_EQ(sinks_.removed, (std::vector<std::wstring>{sideFrame})) << "a layout no longer shown loses its sink";

    // Earlier rounds may already have unregistered sinks, so the test checks that releasing adds
    // exactly one call and not a fixed total.
    const int unregistered = room_.unregistered;
    grid->ReleaseDynamicCameraGridVideoSinks();
    EXPECT_EQ(room_.unregistered, unregistered + 1);
    EXPECT_EQ(sinks_.removed.back(), L"cam-1");
}

TEST_F(MotionCameraGridFrames, WithoutALayoutOrASinkTheOutputIsUnavailable)
{
    room_.inputs = {Guest(L"g1")};
    const std::unique_ptr<S::MotionGraphicsSourceProviderInstance> grid = Grid();
    std::shared_ptr<M::MotionDesignerRenderSnapshot> snapshot;
    P::SourceProviderRuntimeRenderContext none;
    // A context with no layout is rejected as an invalid argument, while a layout whose sink can't
    // be made counts as a failure. Both give the same message, so callers must use the code to
    // tell them apart.
    const P::SourceProviderResult missing = Submit(*grid, {}, none, snapshot);
    EXPECT_EQ(missing.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(missing.message, L"Dynamic Camera Grid layout output is unavailable.");

    sinks_.failing = true;
    P::SourceProviderRuntimeRenderContext single;
    single.hasLayout = true;
    single.layoutId = L"main";
    const P::SourceProviderResult unmade = Submit(*grid, {}, single, snapshot);
    EXPECT_EQ(unmade.code, ORVEX_RUNTIME_STATUS_FAILED);
    EXPECT_EQ(unmade.message, L"Dynamic Camera Grid layout output is unavailable.");
    // Holds for both attempts: no frame reaches the renderer when there is no sink to submit it
    // to.
    EXPECT_TRUE(renderer_.frames.empty());
}

TEST_F(MotionCameraGridFrames, ASnapshotWithoutInputsWaitsAndAPreviewDrawsPlaceholders)
{
    const std::unique_ptr<S::MotionGraphicsSourceProviderInstance> grid = Grid();
    P::SourceProviderRuntimeRenderContext preview;
    preview.hasLayout = true;
    preview.layoutId = L"main";
    std::shared_ptr<M::MotionDesignerRenderSnapshot> snapshot;
    // The grid is set to three participants but the room is empty. The call still succeeds and
    // returns a snapshot without elements, so having no guests is not an error.
    ASSERT_TRUE(Submit(*grid, {Int(L"participantCount", 3)}, preview, snapshot).Succeeded());
    ASSERT_NE(snapshot, nullptr);
    EXPECT_TRUE(snapshot->Elements.empty()) << "no guest: the grid waits";

    preview.isPreview = true;
    // Clears the result of the waiting round, so the slots checked next can only come from the
    // preview.
    snapshot.reset();
    ASSERT_TRUE(Submit(*grid, {Int(L"participantCount", 3)}, preview, snapshot).Succeeded());
    ASSERT_EQ(snapshot->CameraGridSlots.size(), 3u);
    // A preview fills all three configured slots without any guest. Keys count from one, so index
    // 2 is "slot-3", and a slot counts as available although it names no content.
    EXPECT_EQ(snapshot->CameraGridSlots[2].Key, L"dynamic-camera-grid-preview-slot-3");
    EXPECT_TRUE(snapshot->CameraGridSlots[2].ContentId.empty());
    EXPECT_TRUE(snapshot->CameraGridSlots[2].ContentAvailable);
}

// Takes a grid through its whole life in order: attach a sink, show, activate, hide, destroy.
// Showing already lays out a snapshot, and activating draws the first frame before it returns.
TEST_F(MotionCameraGridFrames, ARunningGridProducesOnItsLayoutSinksUntilHidden)
{
    room_.inputs = {Guest(L"g1", L"Ada")};
    P::SourceProviderRuntimeRenderContext context;
    context.hasLayout = true;
    context.layoutId = L"main";
    context.frameId = L"main-out";
    context.frameRateNumerator = 60;
    context.frameRateDenominator = 1;
    const std::unique_ptr<S::MotionGraphicsSourceProviderInstance> grid = Grid({}, context);
    NullSink sink;
    grid->AttachVideoSink(sink);
    ASSERT_TRUE(grid->Show().Succeeded());
    ASSERT_NE(grid->CurrentSnapshot(), nullptr);
    EXPECT_EQ(grid->CurrentSnapshot()->CameraGridSlots.size(), 1u) << "the shown frame lays out the guest";
    const P::SourceProviderResult activated = grid->Activate();
    ASSERT_TRUE(activated.Succeeded()) << Narrow(activated.message);
    // The check comes straight after Activate without waiting. It asks for at least one frame
    // because the producer may already have added more.
    EXPECT_GE(renderer_.FramesOn(L"main-out"), 1u) << "the first frame goes to the layout's own sink";
    // Waits at most 100 * 10 ms, about one second, and stops as soon as three frames have arrived.
    // Only the producer can add them, since the test itself draws nothing here.
    for (int i = 0; i < 100 && renderer_.FramesOn(L"main-out") < 3; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(renderer_.FramesOn(L"main-out"), 3u) << "the producer keeps drawing";
    ASSERT_TRUE(grid->Hide().Succeeded());
    EXPECT_FALSE(grid->ProducerRunning());
    EXPECT_NE(std::find(sinks_.removed.begin(), sinks_.removed.end(), L"main-out"), sinks_.removed.end())
        << "hiding gives the layout output up";
    ASSERT_TRUE(grid->Destroy().Succeeded());
}

// The room offers no transition presets here, so a guest joining a layout that has
// seen a frame fails it; hiding forgets every layout's guests.
TEST_F(MotionCameraGridFrames, AfterHideEveryGuestCountsAsPresentFromTheStart)
{
    room_.inputs = {Guest(L"a")};
    const std::unique_ptr<S::MotionGraphicsSourceProviderInstance> grid = Grid();
    P::SourceProviderRuntimeRenderContext context;
    context.hasLayout = true;
    context.layoutId = L"main";
    std::shared_ptr<M::MotionDesignerRenderSnapshot> snapshot;
    // This first frame makes a the known guest of the layout. Without it, b would not count as
    // newly joined in the next call.
    ASSERT_TRUE(Submit(*grid, {}, context, snapshot).Succeeded());
    room_.inputs = {Guest(L"a"), Guest(L"b")};
    const P::SourceProviderResult joined = Submit(*grid, {}, context, snapshot);
    EXPECT_EQ(joined.message, L"The selected guest transition is unavailable.");
    EXPECT_EQ(joined.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);

    ASSERT_TRUE(grid->Hide().Succeeded());
    // The same two guests that just failed now pass, because after the hide this is a first frame
    // again and no preset is looked up.
    ASSERT_TRUE(Submit(*grid, {}, context, snapshot).Succeeded()) << "no entrance after a hide";
}

} // namespace
} // namespace Orvex::Tests::MotionSources
