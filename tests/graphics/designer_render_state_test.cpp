/*
 * Checks the step that turns a motion snapshot into the state the renderer works on, and the
 * records and ticker feed that the snapshot carries. RenderableSnapshot gives a format that is
 * accepted, and a test changes it and hands it to BuildMotionDesignerRenderState, which consumes
 * it. A format that is refused gives a default state without elements. The second form of the
 * builder refills a state the caller keeps, and must leave the same content as a new state would
 * have.
 */
#include "runtime/graphics/designer/MotionDesignerRenderStateBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native;
using Graphics::BuildMotionDesignerRenderState;
using Motion::MotionDesignerRenderSnapshot;

// A snapshot whose output format renders: 1920 x 1080 at 60/1, progressive, codes
// 1, 3, 1, 1 and 100-nit levels, as the motion side fills a document without one.
MotionDesignerRenderSnapshot RenderableSnapshot()
{
    MotionDesignerRenderSnapshot snapshot;
    auto& s = snapshot.RenderSettings;
    s.Configured = true;
    s.OutputWidth = 1920;
    s.OutputHeight = 1080;
    s.FrameRateNumerator = 60;
    s.FrameRateDenominator = 1;
    s.FrameType = L"progressive";
    s.PixelFormat = 1;
    s.ColorSpace = 3;
    s.ColorRange = 1;
    s.TransferFunction = 1;
    s.SdrWhiteLevelNits = 100;
    s.HdrNominalPeakLevelNits = 100;
    // ResizePolicy and ScaleQuality keep their defaults, which must lie in the accepted range, or
    // every test that starts from this snapshot would be refused.
    return snapshot;
}

TEST(DesignerRenderState, RefusesFormatsItCannotRender)
{
    using Settings = Motion::MotionTemplateAuthoringRenderSettings;
    struct Case
    {
        const char* name;
        // Changes one thing in a snapshot that is otherwise accepted, so a refusal can be traced
        // to that change.
        std::function<void(MotionDesignerRenderSnapshot&)> change;
        bool valid;
    };
    // The output may measure 1 to 8192 on each side, so 8192 passes while 0 and 8193 fail. Resize
    // policies run from 1 to 4. An SDR white level of 0 is refused, but an HDR peak of 0 is
    // accepted here.
    const std::vector<Case> cases = {
        {"as built", [](auto&) {}, true},
        {"8192 square", [](auto& s) { s.RenderSettings.OutputWidth = s.RenderSettings.OutputHeight = 8192; }, true},
        {"8193 wide", [](auto& s) { s.RenderSettings.OutputWidth = 8193; }, false},
        {"8193 high", [](auto& s) { s.RenderSettings.OutputHeight = 8193; }, false},
        {"0 high", [](auto& s) { s.RenderSettings.OutputHeight = 0; }, false},
        {"0 wide", [](auto& s) { s.RenderSettings.OutputWidth = 0; }, false},
        {"failed build", [](auto& s) { s.Result.Code = Motion::MotionErrorCode::CorruptData; }, false},
        {"not configured", [](auto& s) { s.RenderSettings.Configured = false; }, false},
        {"30/0", [](auto& s) { s.RenderSettings.FrameRateDenominator = 0; }, false},
        {"0/1", [](auto& s) { s.RenderSettings.FrameRateNumerator = 0; }, false},
        {"pixel format 0", [](auto& s) { s.RenderSettings.PixelFormat = 0; }, false},
        {"colour space 0", [](auto& s) { s.RenderSettings.ColorSpace = 0; }, false},
        {"colour range 0", [](auto& s) { s.RenderSettings.ColorRange = 0; }, false},
        {"transfer 0", [](auto& s) { s.RenderSettings.TransferFunction = 0; }, false},
        {"no frame type", [](auto& s) { s.RenderSettings.FrameType.clear(); }, false},
        {"SDR white 0", [](auto& s) { s.RenderSettings.SdrWhiteLevelNits = 0; }, false},
        {"resize 0", [](auto& s) { s.RenderSettings.ResizePolicy = 0; }, false},
        {"resize 5", [](auto& s) { s.RenderSettings.ResizePolicy = 5; }, false},
        {"resize 1", [](auto& s) { s.RenderSettings.ResizePolicy = 1; }, true},
        {"scale quality 2", [](auto& s) { s.RenderSettings.ScaleQuality = 2; }, false},
        {"no HDR peak", [](auto& s) { s.RenderSettings.HdrNominalPeakLevelNits = 0; }, true},
        {"no codecs or bitrates", [](auto& s) { s.RenderSettings = Settings(s.RenderSettings); }, true},
    };
    for (const Case& c : cases)
    {
        MotionDesignerRenderSnapshot snapshot = RenderableSnapshot();
        // The element is there so that an empty list in a refused state means it was dropped, not
        // that there was nothing to convert.
        snapshot.Elements.emplace_back().Id = L"e";
        c.change(snapshot);
        const Graphics::MotionDesignerRenderState state = BuildMotionDesignerRenderState(std::move(snapshot));
        EXPECT_EQ(state.valid, c.valid) << c.name;
        // A refused snapshot leaves no partial result. Even "resize 5" reports policy 4, the
        // default, so the bad value does not reach the state.
        if (!c.valid)
        {
            EXPECT_TRUE(state.elements.empty()) << c.name;
            EXPECT_EQ(state.surfaceWidth, 0u) << c.name;
            EXPECT_EQ(state.resizePolicy, 4) << c.name;
        }
    }
}

TEST(DesignerRenderState, CopiesTheHeaderAndKeepsTheRendererValues)
{
    MotionDesignerRenderSnapshot snapshot = RenderableSnapshot();
    // The frame index arrives under another name, as the state's document revision.
    snapshot.FrameIndex = 77;
    // The canvas differs from the 1280 x 720 output set below, so mixing up canvas and surface
    // sizes would show.
    snapshot.CanvasWidth = 1000;
    snapshot.CanvasHeight = 800;
    // The visibility of the guides is what ends up in designerDocumentFlag.
    snapshot.GuidesVisible = true;
    snapshot.RenderSettings.OutputWidth = 1280;
    snapshot.RenderSettings.OutputHeight = 720;
    // The rate stays an exact fraction. Reducing 30000/1001 to a single number would lose
    // precision.
    snapshot.RenderSettings.FrameRateNumerator = 30000;
    snapshot.RenderSettings.FrameRateDenominator = 1001;
    snapshot.RenderSettings.HdrEnabled = true;
    snapshot.RenderSettings.HdrNominalPeakLevelNits = 1000;
    snapshot.RenderSettings.ResizePolicy = 2;
    // The ids are deliberately out of alphabetical order, so a builder that sorted them would
    // fail.
    snapshot.SelectedNodeIds = {L"b", L"a"};
    // The chat direction and gap are carried over as the card direction and gap.
    snapshot.ChatDirection = L"up";
    snapshot.ChatCardGap = 12.5;
    snapshot.CameraGridSlots.emplace_back().Key = L"slot";

    const Graphics::MotionDesignerRenderState state = BuildMotionDesignerRenderState(std::move(snapshot));
    ASSERT_TRUE(state.valid);
    EXPECT_EQ(state.documentRevision, 77u);
    EXPECT_EQ(state.canvasWidth, 1000u);
    EXPECT_EQ(state.canvasHeight, 800u);
    EXPECT_EQ(state.surfaceWidth, 1280u);
    EXPECT_EQ(state.surfaceHeight, 720u);
    EXPECT_EQ(state.frameRateNumerator, 30000u);
    EXPECT_EQ(state.frameRateDenominator, 1001u);
    EXPECT_EQ(state.frameType, L"progressive");
    EXPECT_EQ(state.pixelFormat, 1u);
    EXPECT_EQ(state.colorSpace, 3u);
    EXPECT_EQ(state.colorRange, 1u);
    EXPECT_EQ(state.transferFunction, 1u);
    EXPECT_EQ(state.sdrWhiteLevelNits, 100u);
    EXPECT_EQ(state.hdrNominalPeakLevelNits, 1000u);
    EXPECT_TRUE(state.hdrEnabled);
    EXPECT_EQ(state.resizePolicy, 2);
    EXPECT_EQ(state.scaleQuality, 1);
    EXPECT_TRUE(state.designerDocumentFlag);
    EXPECT_EQ(state.selectedNodeIds, (std::vector<std::wstring>{L"b", L"a"}));
    EXPECT_EQ(state.cardDirection, L"up");
    EXPECT_EQ(state.cardGap, 12.5);
    ASSERT_EQ(state.cameraGridSlots.size(), 1u);
    EXPECT_EQ(state.cameraGridSlots[0].Key, L"slot");
    // Nothing set in the snapshot above feeds the guide size and colours. They are the state's own
    // values and must survive the conversion.
    EXPECT_EQ(state.guideSize, 12.0);
    EXPECT_EQ(state.firstGuideColor[0], 0.82);
    EXPECT_EQ(state.secondGuideColor[0], 0.918);
}

TEST(DesignerRenderState, KindsOutsideOneToTenArriveAsNone)
{
    MotionDesignerRenderSnapshot snapshot = RenderableSnapshot();
    // The values sit on both sides of the limits: 1 and 10 are kept, while 0, 11, 200 and -1
    // become 0. Such elements stay in the list, so indexes into it do not shift.
    const std::vector<std::int32_t> kinds = {0, 1, 4, 10, 11, 200, -1};
    for (const std::int32_t kind : kinds)
        snapshot.Elements.emplace_back().Kind = kind;
    const Graphics::MotionDesignerRenderState state = BuildMotionDesignerRenderState(std::move(snapshot));
    std::vector<std::int32_t> converted;
    for (const auto& element : state.elements)
        converted.push_back(element.kind);
    EXPECT_EQ(converted, (std::vector<std::int32_t>{0, 1, 4, 10, 0, 0, 0}));
}

TEST(DesignerRenderState, AnImageColourFilterBecomesOneOpaqueRecolouringEffect)
{
    struct Case
    {
        bool enabled;
        const wchar_t* image;
        std::size_t effects;
    };
    // The effect needs both the switch and an image path. Turning the filter on without an image
    // adds nothing, and an image without the filter is left as it is.
    for (const Case c : {Case{true, L"", 0}, Case{true, L"/logo.png", 1}, Case{false, L"/logo.png", 0}})
    {
        MotionDesignerRenderSnapshot snapshot = RenderableSnapshot();
        auto& element = snapshot.Elements.emplace_back();
        element.Kind = 5;
        element.ImagePath = c.image;
        element.ImageFilterEnabled = c.enabled;
        // The alpha byte 0x40 is to be ignored: the effect's colour keeps 123456 and gets FF as
        // its alpha, giving 0xFF123456.
        element.ImageFilterColor = 0x40123456;
        const Graphics::MotionDesignerRenderState state = BuildMotionDesignerRenderState(std::move(snapshot));
        // at() throws on an empty list, so a refused snapshot would end the test here instead of
        // reading past the end.
        const auto& out = state.elements.at(0);
        ASSERT_EQ(out.imageEffects.size(), c.effects) << c.enabled << " " << c.image;
        EXPECT_EQ(out.imagePath, c.image);
        if (c.effects == 1)
        {
            EXPECT_EQ(out.imageEffects[0].kind, 5u);
            EXPECT_EQ(out.imageEffects[0].parameters[0], 100.0);
            // The first parameter is 100 and the other fifteen must be 0, so no leftover value can
            // change the effect.
            for (int i = 1; i < 16; ++i)
                EXPECT_EQ(out.imageEffects[0].parameters[i], 0.0);
            EXPECT_EQ(out.imageEffects[0].color, 0xFF123456u);
        }
    }
}

TEST(DesignerRenderState, ConvertsElementsInOrderAndEmptiesTheSnapshot)
{
    MotionDesignerRenderSnapshot snapshot = RenderableSnapshot();
    // Three elements with the same settings but different ids and texts: the ids prove the order,
    // and the first element is then checked in detail.
    for (const wchar_t* id : {L"first", L"second", L"third"})
    {
        auto& element = snapshot.Elements.emplace_back();
        element.Id = id;
        element.Text = std::wstring(L"text of ") + id;
        element.CompositingMode = L"Additive";
        element.Underline = true;
        element.VerticalText = true;
        element.TextFlipVertical = true;
        element.FitAdjustContents = true;
        element.ImageFillWrapY = true;
        element.ImageFlipHorizontal = true;
        element.TickerLoop = false;
        // The two overlay values are later packed into one 64-bit number, and the negative one
        // shows whether the halves stay apart.
        element.RangeOverlayValueA = 7;
        element.RangeOverlayValueB = -1;
        element.QrCustomStyle = true;
        element.QrModuleShape = 2;
        element.QrFinderCenterShape = 4;
        element.StrokeColor = {0.1, 0.2, 0.3, 0.4};
        element.SkewEffects.push_back({10, -20});
        element.InlineImages.push_back({3, L"emote"});
        // The feed is a shared object, so the converted element has to refer to this very one.
        element.TickerFeed = std::make_shared<Core::MotionTickerFeed>();
        // The widths 1, 2 and 3 tell the strokes apart, so both their number and their order can
        // be checked.
        for (double width : {1.0, 2.0, 3.0})
        {
            auto& stroke = element.TextStrokes.emplace_back();
            stroke.Thickness = width;
            stroke.Style = L"Dot";
            stroke.TrimEnd = 50;
        }
        auto& overlay = element.TextRangeOverlays.emplace_back();
        overlay.RangeStart = 2;
        overlay.RangeLength = 5;
        overlay.Strokes.emplace_back().Direction = L"Inside";
        auto& glow = element.Glows.emplace_back();
        glow.Position = L"Inner";
        glow.PaddingAmount = 9;
        element.Shadows.push_back({{0, 0, 0, 1}, 4, 5, 6, 7});
        element.Boundings.push_back({{1, 1, 1, 1}, 1, 2, 3, 4, 5});
    }
    // Region 5 covers elements 0 up to 2 and region 6 covers 1 up to 3, the end not included. They
    // overlap, and each holds two elements.
    for (std::uint64_t key : {5u, 6u})
    {
        auto& region = snapshot.CardRegions.emplace_back();
        region.CardKey = key;
        region.CardWidth = 300;
        region.CardHeight = 100;
        region.FirstElementIndex = key - 5;
        region.EndElementIndex = key - 3;
        region.CardTexts = {L"t" + std::to_wstring(key)};
    }
    snapshot.CardRegions.emplace_back().FirstElementIndex = 2; // ends before it starts
    // Taken before the move, because the builder empties the snapshot's element list.
    const auto feed = snapshot.Elements[0].TickerFeed;

    const Graphics::MotionDesignerRenderState state = BuildMotionDesignerRenderState(std::move(snapshot));
    ASSERT_EQ(state.elements.size(), 3u);
    EXPECT_EQ(state.elements[0].id, L"first");
    EXPECT_EQ(state.elements[1].id, L"second");
    EXPECT_EQ(state.elements[2].text, L"text of third");
    const auto& e = state.elements[0];
    EXPECT_EQ(e.compositingMode, L"Additive");
    EXPECT_EQ(e.textDecorations, 1u);
    // The flags add up to 9. The bits worth 2 and 4 stay clear, so switches that are off must not
    // set their neighbours.
    EXPECT_EQ(e.textLayoutFlags, 1u | 8u);
    EXPECT_EQ(e.fitFlags, 2u);
    // Wrapping in Y is the second bit, so the value is 2, while the horizontal flip below is the
    // first bit of its own word.
    EXPECT_EQ(e.imageFillWrap, 2u);
    EXPECT_EQ(e.imageFlip, 1u);
    EXPECT_EQ(e.tickerLoop, 0);
    // Value A fills the low 32 bits with 7, and B's -1 fills the high 32 bits with ones. B must
    // not spill into the low half.
    EXPECT_EQ(e.rangeOverlayValues, 0xFFFFFFFF00000007ull);
    // Bit 0 says that a custom style is on, the module shape 2 starts at bit 8 and the finder
    // centre shape 4 at bit 24: 1 + 512 + 67108864 = 67109377.
    EXPECT_EQ(e.qrShapes, 1 | (2 << 8) | (4 << 24));
    EXPECT_EQ(e.strokeColor, (Graphics::MotionDesignerColor{0.1, 0.2, 0.3, 0.4}));
    // Pointer equality: the messages are not copied, and whoever publishes to the feed later is
    // seen by the state as well.
    EXPECT_EQ(e.tickerFeed, feed);
    EXPECT_TRUE(e.clearFillPlaceholder);
    // The image filter was not enabled, so no recolouring effect may appear.
    EXPECT_TRUE(e.imageEffects.empty());
    ASSERT_EQ(e.skewEffects.size(), 1u);
    EXPECT_EQ(e.skewEffects[0].skewYDegrees, -20);
    ASSERT_EQ(e.inlineImages.size(), 1u);
    EXPECT_EQ(e.inlineImages[0].second, L"emote");
    ASSERT_EQ(e.textStrokes.size(), 3u);
    EXPECT_EQ(e.textStrokes[0].width, 1.0);
    EXPECT_EQ(e.textStrokes[2].width, 3.0);
    EXPECT_EQ(e.textStrokes[1].style, L"Dot");
    // The direction was not set on these strokes, so the default has to come through, next to the
    // style and trim that were set.
    EXPECT_EQ(e.textStrokes[1].direction, L"Normal");
    EXPECT_EQ(e.textStrokes[1].trimEnd, 50);
    ASSERT_EQ(e.textRangeOverlays.size(), 1u);
    EXPECT_EQ(e.textRangeOverlays[0].rangeStart, 2u);
    EXPECT_EQ(e.textRangeOverlays[0].rangeLength, 5u);
    ASSERT_EQ(e.textRangeOverlays[0].strokes.size(), 1u);
    EXPECT_EQ(e.textRangeOverlays[0].strokes[0].direction, L"Inside");
    ASSERT_EQ(e.glows.size(), 1u);
    EXPECT_EQ(e.glows[0].position, L"Inner");
    EXPECT_EQ(e.glows[0].paddingAmount, 9);
    EXPECT_EQ(e.glows[0].blurType, L"Box");
    ASSERT_EQ(e.shadows.size(), 1u);
    // The spread is the last of the four numbers after the colour, 7, which would show a shifted
    // field order.
    EXPECT_EQ(e.shadows[0].spread, 7);
    ASSERT_EQ(e.boundings.size(), 1u);
    EXPECT_EQ(e.boundings[0].cornerRadius, 5);

    ASSERT_EQ(state.cardRegions.size(), 3u);
    EXPECT_EQ(state.cardRegions[0].cardKey, 5u);
    EXPECT_EQ(state.cardRegions[1].cardKey, 6u);
    EXPECT_EQ(state.cardRegions[1].firstElementIndex, 1u);
    // The snapshot gives an end index but the state a count: 3 - 1 = 2.
    EXPECT_EQ(state.cardRegions[1].elementCount, 2u);
    EXPECT_EQ(state.cardRegions[1].cardWidth, 300u);
    EXPECT_EQ(state.cardRegions[1].cardTexts, std::vector<std::wstring>{L"t6"});
    // An end before the start gives the largest 64-bit count. Code that adds it to the first index
    // would wrap, as 2 + UINT64_MAX is 1, so a reader has to limit it to the element list first.
    EXPECT_EQ(state.cardRegions[2].elementCount, UINT64_MAX);

    // What the caller moved in is left empty.
    MotionDesignerRenderSnapshot kept = RenderableSnapshot();
    kept.Elements.emplace_back().Text = L"x";
    kept.SelectedNodeIds = {L"a"};
    kept.ChatDirection = L"down";
    kept.CardRegions.emplace_back();
    (void)BuildMotionDesignerRenderState(std::move(kept));
    EXPECT_TRUE(kept.Elements.empty());
    EXPECT_TRUE(kept.SelectedNodeIds.empty());
    // The standard promises only that a moved-from string is valid, not that it is empty, so this
    // is a rule the builder itself has to keep.
    EXPECT_TRUE(kept.ChatDirection.empty());
    EXPECT_TRUE(kept.CardRegions.empty());
}

TEST(MotionDesignerRecords, DefaultsAndCopies)
{
    // A default element must be drawable as it stands: visible, opaque, 1 x 1 in size and at full
    // scale.
    const Motion::MotionDesignerRenderElement element;
    EXPECT_TRUE(element.Visible);
    EXPECT_EQ(element.Opacity, 1.0);
    EXPECT_EQ(element.Width, 1.0);
    EXPECT_EQ(element.Height, 1.0);
    EXPECT_EQ(element.FontSize, 14.0);
    EXPECT_EQ(element.FontWeight, 400);
    EXPECT_TRUE(element.WordWrap);
    EXPECT_TRUE(element.TickerLoop);
    // The trim end is 100 by default while the gradient end is 1, so the two use different ranges
    // and must not be mixed.
    EXPECT_EQ(element.StrokeTrimEnd, 100.0);
    EXPECT_EQ(element.GradientAngle, 90.0);
    EXPECT_EQ(element.GradientEndPosition, 1.0);
    EXPECT_EQ(element.ImageFillScaleX, 1.0);
    EXPECT_EQ(element.ImageFillScaleY, 1.0);
    EXPECT_EQ(element.MaskOpacity, 1.0);
    EXPECT_EQ(element.ReflectionFade, 1.0);
    EXPECT_EQ(element.ScaleZ, 1.0);
    EXPECT_EQ(element.QrQuietZoneModules, 4.0);
    EXPECT_EQ(element.TickerGap, 32.0);
    EXPECT_EQ(element.TickerSpeed, 80.0);
    EXPECT_EQ(element.Text3DShading, L"Depth Fade");
    EXPECT_EQ(element.QrLogoShape, L"Rounded");
    EXPECT_EQ(element.FillColor, Motion::MotionDesignerRenderColor{});

    const MotionDesignerRenderSnapshot snapshot;
    // A snapshot that was not filled in counts as not failed, so an empty element list alone is no
    // sign of an error.
    EXPECT_FALSE(snapshot.Result.Failed());
    EXPECT_EQ(snapshot.CanvasWidth, 1920u);
    EXPECT_EQ(snapshot.CanvasHeight, 1080u);
    EXPECT_TRUE(snapshot.Elements.empty());

    Motion::MotionDesignerRenderElement shared;
    shared.TickerFeed = std::make_shared<Core::MotionTickerFeed>();
    // Copying an element copies the pointer, so both share one feed and its count is 2 until the
    // copy goes.
    auto copy = std::make_unique<Motion::MotionDesignerRenderElement>(shared);
    EXPECT_EQ(copy->TickerFeed, shared.TickerFeed);
    copy.reset();
    // Back at 1, so the copy gave up its share and nothing else kept one.
    EXPECT_EQ(shared.TickerFeed.use_count(), 1);
}

TEST(MotionTickerFeed, PublishSkipsARepeatAndKeepsTheOldestWhenFull)
{
    Core::MotionTickerFeed feed;
    feed.Publish(L"a", 1.0);
    // Repeats the latest message, so it is skipped: the first entry keeps its distance of 1.0 and
    // no sequence number is used up.
    feed.Publish(L"a", 2.0);
    feed.Publish(L"b", 3.0);
    // "a" is accepted again because "b" came between: a repeat is judged against the latest
    // message, not the whole list. It gets number 3.
    feed.Publish(L"a", 4.0);
    ASSERT_EQ(feed.messages.size(), 3u);
    EXPECT_EQ(feed.messages[0].sequence, 1u);
    EXPECT_EQ(feed.messages[0].distance, 1.0);
    EXPECT_EQ(feed.messages[2].text, L"a");
    EXPECT_EQ(feed.messages[2].sequence, 3u);

    Core::MotionTickerFeed full;
    // Each text is different, so the repeat rule drops none of them and the feed reaches 256
    // messages.
    for (int i = 0; i < 256; ++i)
        full.Publish(std::to_wstring(i), i);
    // At 256 messages the newcomer takes the place of the newest one: "0" to "254" stay, "255" is
    // lost and "late" is last. The sequence still moves on to 257, so numbers can have gaps.
    full.Publish(L"late", 999);
    ASSERT_EQ(full.messages.size(), 256u);
    EXPECT_EQ(full.messages.front().text, L"0");
    EXPECT_EQ(full.messages[254].text, L"254");
    EXPECT_EQ(full.messages.back().text, L"late");
    EXPECT_EQ(full.messages.back().sequence, 257u);
    EXPECT_EQ(full.sequence, 257u);
}

} // namespace

namespace
{

// Fills the lists and fields that CalmSnapshot leaves empty, so anything that survives a refill
// shows up. Its three elements each yield one image effect, because they have both a path and the
// filter.
MotionDesignerRenderSnapshot BusySnapshot()
{
    MotionDesignerRenderSnapshot snapshot = RenderableSnapshot();
    snapshot.SelectedNodeIds = {L"busy-0"};
    for (int i = 0; i < 3; ++i)
    {
        auto& element = snapshot.Elements.emplace_back();
        element.Id = L"busy-" + std::to_wstring(i);
        element.Kind = 5;
        // Long enough that the text needs its own storage, which a refill may keep but whose
        // content must go.
        element.Text = L"a text long enough to live on the heap " + std::to_wstring(i);
        element.ImagePath = L"/logo.png";
        element.ImageFilterEnabled = true;
        element.Shadows = {{{0, 0, 0, 0.5}, 4, 4, 6, 2}, {{0, 0, 1, 0.5}, -2, 2, 3, 0}};
        element.TextShadows = element.Shadows;
        element.Boundings = {{{1, 1, 1, 0.5}, 2, 2, 2, 2, 4}};
        element.TextBoundings = element.Boundings;
        element.TextStrokes.emplace_back().Thickness = 3;
    }
    return snapshot;
}

// Gives as many simple elements as asked for. Each has one shadow where the busy one has two, so a
// list that was appended to or not shortened is noticed.
MotionDesignerRenderSnapshot CalmSnapshot(std::size_t count)
{
    MotionDesignerRenderSnapshot snapshot = RenderableSnapshot();
    for (std::size_t i = 0; i < count; ++i)
    {
        auto& element = snapshot.Elements.emplace_back();
        element.Id = L"calm-" + std::to_wstring(i);
        element.Kind = 1;
        element.Text = L"calm";
        element.Shadows = {{{1, 0, 0, 1}, 1, 2, 3, 4}};
    }
    return snapshot;
}

} // namespace

// A state refilled frame after frame holds what a state built new from the same snapshot
// holds: the lists kept for their storage are emptied first, an element's image effect
// and selection do not outlive its frame, and a frame with fewer elements has fewer.
TEST(DesignerRenderState, ARefilledStateHoldsOnlyTheNewSnapshot)
{
    Graphics::MotionDesignerRenderState state;
    // This form writes into the caller's state instead of returning a new one, which lets the
    // state keep its storage between frames.
    BuildMotionDesignerRenderState(BusySnapshot(), state);
    ASSERT_EQ(state.elements.size(), 3u);
    // If the busy frame did not really produce effects and shadows, the checks for their absence
    // below would prove nothing.
    ASSERT_EQ(state.elements[0].imageEffects.size(), 1u);
    ASSERT_EQ(state.elements[0].shadows.size(), 2u);

    // The busy frame has three elements, so a count of 2 makes the list shrink and 5 makes it
    // grow.
    for (const std::size_t count : {std::size_t{2}, std::size_t{5}})
    {
        SCOPED_TRACE(count);
        // Refilled in each round, so that the calm frame replaces busy content both times and not
        // the calm frame before it.
        BuildMotionDesignerRenderState(BusySnapshot(), state);
        BuildMotionDesignerRenderState(CalmSnapshot(count), state);
        const Graphics::MotionDesignerRenderState fresh = BuildMotionDesignerRenderState(CalmSnapshot(count));
        ASSERT_TRUE(state.valid);
        // The busy snapshot selected "busy-0". That selection must end with its frame, though the
        // new snapshot says nothing about it.
        EXPECT_TRUE(state.selectedNodeIds.empty());
        ASSERT_EQ(state.elements.size(), count);
        for (std::size_t i = 0; i < count; ++i)
        {
            const Graphics::MotionDesignerRenderElement& out = state.elements[i];
            const Graphics::MotionDesignerRenderElement& expected = fresh.elements[i];
            EXPECT_EQ(out.id, expected.id);
            EXPECT_EQ(out.kind, 1);
            EXPECT_EQ(out.text, L"calm");
            EXPECT_TRUE(out.imagePath.empty());
            EXPECT_TRUE(out.imageEffects.empty());
            EXPECT_TRUE(out.textShadows.empty());
            EXPECT_TRUE(out.textStrokes.empty());
            EXPECT_TRUE(out.textBoundings.empty());
            EXPECT_TRUE(out.boundings.empty());
            // Exactly one shadow: two would mean the old list was kept, and three that the new one
            // was added to it.
            ASSERT_EQ(out.shadows.size(), 1u);
            EXPECT_EQ(out.shadows[0].color, expected.shadows[0].color);
            // The numbers after the shadow's colour were 1, 2, 3, 4, so offsetY is the second and
            // the spread the last. The busy values were 4 and 2.
            EXPECT_EQ(out.shadows[0].offsetY, 2.0);
            EXPECT_EQ(out.shadows[0].spread, 4.0);
            // Defaults the conversion leaves alone are a new element's.
            EXPECT_EQ(out.strokeStyle, expected.strokeStyle);
            EXPECT_EQ(out.horizontalAlign, expected.horizontalAlign);
        }
    }

    // A snapshot that cannot render leaves the default state, without elements.
    MotionDesignerRenderSnapshot failed = CalmSnapshot(2);
    // The state still holds five elements from the last round, so a refusal has to clear them and
    // not just mark the state as invalid.
    failed.RenderSettings.Configured = false;
    BuildMotionDesignerRenderState(std::move(failed), state);
    EXPECT_FALSE(state.valid);
    EXPECT_TRUE(state.elements.empty());
}
