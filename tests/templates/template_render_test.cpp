// One member of every built-in family drawn on lavapipe at the end of its entrance,
// checked without golden images: solid rectangles show their fill, texts leave ink,
// nothing is drawn outside the content, and the Join Screen's QR code scans.

#include "platform-linux/gpu/GpuLayer.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/RenderThreadClock.h"
#include "runtime/graphics/designer/MotionDesignerRenderStateBuilder.h"
#include "runtime/motion/packages/BuiltInMotionTemplates.h"
#include "runtime/motion/render/MotionDocumentRenderSnapshot.h"
#include "runtime/motion/templates/TemplateFamilies.h"
#include "tests/motion/support/MotionPackageFixtures.h"
#include "tests/support/QrCodeReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace
{

namespace M = Orvex::Native::Motion;
namespace G = Orvex::Native::Graphics;
using namespace Orvex::Native::Motion::Templates::Detail;
using M::MotionDesignerRenderElement;

// Takes the low byte of each wide character, so only ASCII comes through as it was. A middle dot
// (U+00B7) becomes the single byte B7, which is not UTF-8. That is enough for failure messages,
// the only use made of it here.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// An axis-aligned area in picture pixels, with the right and bottom edges outside it, so two boxes
// that share an edge never both contain a point. Widening by a negative amount shrinks the box and
// may turn it inside out: 0 to 4 shrunk by 3 gives 3 to 1, which contains nothing. UncoveredPoint
// tests for that case.
struct Box
{
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;

    bool Contains(double x, double y) const { return x >= left && x < right && y >= top && y < bottom; }
    Box Widened(double by) const { return {left - by, top - by, right + by, bottom + by}; }
};

Box BoxOf(const MotionDesignerRenderElement& e)
{
    return {e.X, e.Y, e.X + e.Width, e.Y + e.Height};
}

// A captured frame in memory. A default one has zero width and no bytes, which is how Capture
// reports failure, so callers compare the width with the document's before they read pixels.
struct Picture
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t rowBytes = 0;
    std::vector<std::uint8_t> bgra;

    // Blue, green, red, alpha.
    const std::uint8_t* At(std::uint32_t x, std::uint32_t y) const
    {
        // Rows are rowBytes apart, which may be more than four bytes a pixel times the width. The
        // factors are widened to size_t before multiplying so that a large offset does not wrap at
        // 32 bits. Nothing is range-checked: x and y must lie inside the picture.
        return bgra.data() + std::size_t{y} * rowBytes + std::size_t{x} * 4;
    }
};

using Family = void (*)(BuiltInCatalog&, const M::MotionTemplateAuthoringRenderSettings&);

// The first member of a family, or the one whose name ends in `name`.
M::Templates::BuiltInMotionTemplateDefinition Member(Family family, const std::wstring& name = L"")
{
    // The whole family is built anew on each call and one definition is moved out, so the result
    // does not depend on this local catalog.
    BuiltInCatalog catalog;
    family(catalog, Orvex::Tests::ConfiguredAuthoring());
    for (auto& d : catalog)
    {
        if (name.empty() || d.Name.ends_with(name))
        {
            return std::move(d);
        }
    }
    // A non-fatal failure, because gtest's fatal assertions cannot be used in a function that
    // returns a value. The caller carries on with a default definition.
    ADD_FAILURE() << "no member " << Narrow(name);
    return {};
}

// The snapshot at the end of the entrance: playing "Transition In", 0.1 s past its
// longest animation.
M::MotionDesignerRenderSnapshot EndOfEntrance(const M::MotionTemplateDocumentSnapshot& document,
                                              M::Sources::MotionTemplateTextPairs fieldValues = {})
{
    // With a longest animation of 0.6 s the snapshot is taken at 0.7 s, when the entrance has come
    // to rest and element boxes no longer move.
    const double seconds = M::Sources::MotionTemplateStoryboardDurationSeconds(document, L"Transition In") + 0.1;
    M::Sources::MotionTemplateSettings settings;
    settings.templateWidth = document.Width;
    settings.templateHeight = document.Height;
    settings.isWidget = document.WidgetTemplate;
    // The phase is passed twice, here and in the context below, and the two must agree.
    settings.playbackPhase = 1;
    settings.templateFieldValues = std::move(fieldValues);
    M::Sources::MotionGraphicsRuntimeContext context;
    context.phase = 1;
    // Both clocks get the same value, as if the phase had begun at time zero.
    context.elapsedSeconds = seconds;
    context.phaseElapsedSeconds = seconds;
    return M::Sources::BuildMotionDocumentRenderSnapshot(document, settings, context, false, nullptr);
}

// Starts one graphics session for each test and uses it for every capture in that test, which may
// be dozens. Validation errors raised on the way fail the test at its end, even when the pixels
// are right.
class BuiltInTemplateRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Read before the session starts, so errors from start-up count too. The counter is not
        // reset here, hence the comparison with a baseline rather than with zero.
        validationErrorsBefore_ = Orvex::Platform::Gpu::ValidationErrorCount();
        G::GraphicsSessionConfig config;
        config.frameRateNumerator = 30;
        config.frameRateDenominator = 1;
        session_.Start(config);
    }

    void TearDown() override
    {
        // Stopping comes first so that errors raised while the session shuts down are part of the
        // count compared next.
        session_.Stop();
        EXPECT_EQ(Orvex::Platform::Gpu::ValidationErrorCount(), validationErrorsBefore_)
            << Orvex::Platform::Gpu::LastValidationMessage();
    }

    // Renders a snapshot at the given size and takes over the pixel buffer. The snapshot is left
    // untouched, so a test can capture it, copy it without one element and capture the copy.
    Picture Capture(const M::MotionDesignerRenderSnapshot& snapshot, std::uint32_t width, std::uint32_t height)
    {
        G::MotionDesignerRenderState state = G::BuildMotionDesignerRenderState(snapshot);
        EXPECT_TRUE(state.valid);
        G::GraphicsOutputVideoFrame frame =
            session_.CaptureMotionDesignerDocumentFrame(std::move(state), width, height);
        Picture picture;
        EXPECT_GE(frame.cpuRowBytes, width * 4);
        EXPECT_EQ(frame.cpuPixels.size(), std::size_t{frame.cpuRowBytes} * height);
        // The expectations above record a failure but do not return, so the same conditions are
        // tested again to keep a short buffer away from At. A frame 1920 by 1080 needs at least
        // 7680 bytes a row, and exactly rowBytes times 1080 in all.
        if (frame.cpuRowBytes < width * 4 || frame.cpuPixels.size() != std::size_t{frame.cpuRowBytes} * height)
        {
            return picture;
        }
        picture.width = width;
        picture.height = height;
        picture.rowBytes = frame.cpuRowBytes;
        picture.bgra = std::move(frame.cpuPixels);
        return picture;
    }

    G::GraphicsSession session_{std::make_shared<G::VirtualRenderThreadClock>()};

private:
    std::uint64_t validationErrorsBefore_ = 0;
};

// How far an element's own effects draw past its box: a blur fades out over three times
// its radius, a box glow over its size.
double EffectReach(const MotionDesignerRenderElement& e)
{
    // The result is the largest single reach, not a sum, and callers apply it to all four sides. A
    // stroke of 2 beside a shadow reaching 38 gives 38. Too large a value only makes the checks
    // skip more points; too small a one would report legitimate pixels as stray.
    double reach = e.StrokeThickness;
    for (const auto* shadows : {&e.Shadows, &e.TextShadows})
    {
        for (const auto& s : *shadows)
        {
            // Offset 4, 6 with spread 2 and blur 10 gives 6 + 2 + 30 = 38. Negative spread or blur
            // counts as zero, so it cannot cut the reach short.
            reach = std::max(reach, std::max(std::abs(s.OffsetX), std::abs(s.OffsetY)) + std::max(s.Spread, 0.0) +
                                        3.0 * std::max(s.Blur, 0.0));
        }
    }
    for (const auto& g : e.Glows)
    {
        // Size 8 with padding 5 gives 24 + 5 = 29.
        reach = std::max(reach, 3.0 * std::max(g.Size, 0.0) + std::max(g.PaddingAmount, 0.0));
    }
    for (const auto* boundings : {&e.Boundings, &e.TextBoundings})
    {
        for (const auto& b : *boundings)
        {
            reach = std::max({reach, b.PaddingLeft, b.PaddingTop, b.PaddingRight, b.PaddingBottom});
        }
    }
    for (const auto& s : e.TextStrokes)
    {
        // An outline 4 thick counts as 6, half as much again as its thickness.
        reach = std::max(reach, 1.5 * s.Thickness);
    }
    return reach;
}

// Turns a colour channel from 0 to 1 into the byte expected in the picture: 0.5 gives 127.5, which
// rounds to 128. Values outside the range are clamped first.
int Level(double channel)
{
    return static_cast<int>(std::lround(std::clamp(channel, 0.0, 1.0) * 255.0));
}

// A rectangle whose every inner pixel is its fill colour: opaque, flat, upright, drawn
// plainly and where its box says (a fit-to-text shape takes its target's size).
bool IsSolidRectangle(const MotionDesignerRenderElement& e)
{
    // Anything that could alter the inner colour rules the element out, and a wrongly excluded
    // rectangle merely goes unchecked. Opacity of 0.999 is still 254.7 of 255, inside the
    // tolerance of ExpectFills. Rounded corners are allowed because UncoveredPoint stays clear of
    // them. A new element property that affects fill or placement needs a condition here.
    return e.Kind == M::MotionDesignerRenderElementKindRectangle && e.Visible && e.Opacity >= 0.999 &&
           e.FillColor.Alpha >= 0.999 && !e.GradientEnabled && e.ImagePath.empty() && e.VideoSourceId.empty() &&
           e.StrokeThickness == 0.0 && e.RotationDegrees == 0.0 && e.RotationXDegrees == 0.0 &&
           e.RotationYDegrees == 0.0 && !e.CubeGeometry && e.SkewEffects.empty() && e.MaskImagePath.empty() &&
           !e.FitToTextEnabled && e.FeatherAmount == 0.0 && e.Glows.empty() && e.CropLeft == 0.0 && e.CropTop == 0.0 &&
           e.CropRight == 0.0 && e.CropBottom == 0.0 && e.CompositingMode == L"Blend";
}

// Where an element may draw: its box with its effects, and a fit-to-text shape around
// its target too.
Box ReachedBox(const std::vector<MotionDesignerRenderElement>& elements, const MotionDesignerRenderElement& e)
{
    Box box = BoxOf(e);
    if (e.FitToTextEnabled)
    {
        for (const MotionDesignerRenderElement& target : elements)
        {
            if (target.Id == e.FitTargetId)
            {
                const Box t = BoxOf(target);
                // One padding serves all sides: the largest fit padding plus the largest offset.
                // Paddings of 10 and 4 with an offset of 0, -6 give 16. The zero in the list keeps
                // negative paddings from shrinking the area.
                const double pad =
                    std::max({e.FitPaddingLeft, e.FitPaddingTop, e.FitPaddingRight, e.FitPaddingBottom, 0.0}) +
                    std::max(std::abs(e.FitOffsetX), std::abs(e.FitOffsetY));
                // The union of the shape's own box and its padded target, so the result holds
                // whichever of the two the shape is drawn at.
                box = {std::min(box.left, t.left - pad), std::min(box.top, t.top - pad),
                       std::max(box.right, t.right + pad), std::max(box.bottom, t.bottom + pad)};
            }
        }
    }
    return box.Widened(EffectReach(e) + 2.0);
}

// A point well inside the rectangle, clear of its rounded corners and of every later
// element's box with its effects; none when later elements cover it all.
std::optional<std::pair<std::uint32_t, std::uint32_t>>
UncoveredPoint(const std::vector<MotionDesignerRenderElement>& elements, std::size_t index, const Picture& picture)
{
    // The index must be the element's place in the list, since a later place means painted on top.
    const MotionDesignerRenderElement& e = elements[index];
    // The largest corner radius applies to every side. Radius 12 insets by 15, so a box of 300 by
    // 40 leaves 270 by 10 to search.
    const double corner = std::max(
        {e.CornerRadiusTopLeft, e.CornerRadiusTopRight, e.CornerRadiusBottomRight, e.CornerRadiusBottomLeft, 0.0});
    const Box inner = BoxOf(e).Widened(-(corner + 3.0));
    // A pill 40 high with radius 20 is inset by 23 from both top and bottom and turns inside out.
    // Such shapes have no point to offer and are skipped.
    if (inner.right <= inner.left || inner.bottom <= inner.top)
    {
        return std::nullopt;
    }
    // Twelve steps give a grid of 13 by 13 points, searched row by row from the top left. The
    // first free point wins.
    constexpr int kSteps = 12;
    for (int j = 0; j <= kSteps; ++j)
    {
        for (int i = 0; i <= kSteps; ++i)
        {
            // Snaps to a pixel centre, so that the cast below yields that same pixel: 40.5 becomes
            // pixel 40. On the last step this may land up to half a pixel past the inner edge,
            // which the three pixels of inset absorb.
            const double x = std::floor(inner.left + (inner.right - inner.left) * i / kSteps) + 0.5;
            const double y = std::floor(inner.top + (inner.bottom - inner.top) * j / kSteps) + 0.5;
            // Parts of a rectangle may hang outside the picture. Those points are dropped before
            // the cast to unsigned, which a negative value would not survive.
            if (x < 0.0 || y < 0.0 || x >= picture.width || y >= picture.height)
            {
                continue;
            }
            bool covered = false;
            // Earlier elements need no look: the rectangle is opaque and hides them.
            for (std::size_t later = index + 1; later < elements.size() && !covered; ++later)
            {
                const MotionDesignerRenderElement& l = elements[later];
                // Even a faint later element counts as covering, since it would tint the pixel.
                // Hidden ones and those at zero opacity are ignored.
                covered = l.Visible && l.Opacity > 0.0 && ReachedBox(elements, l).Contains(x, y);
            }
            if (!covered)
            {
                return std::pair{static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
            }
        }
    }
    return std::nullopt;
}

// Every solid rectangle shows its fill colour, within four levels a channel, at a point
// no later element reaches. The number of rectangles checked.
int ExpectFills(const M::MotionDesignerRenderSnapshot& snapshot, const Picture& picture)
{
    int checked = 0;
    for (std::size_t i = 0; i < snapshot.Elements.size(); ++i)
    {
        const MotionDesignerRenderElement& e = snapshot.Elements[i];
        if (!IsSolidRectangle(e))
        {
            continue;
        }
        const auto point = UncoveredPoint(snapshot.Elements, i, picture);
        // A rectangle without a free point is not a failure and is not counted. The total checked
        // at the end of the family test keeps this from hiding that nothing was compared.
        if (!point)
        {
            continue;
        }
        const std::uint8_t* p = picture.At(point->first, point->second);
        // In the byte order of the picture, with full alpha because IsSolidRectangle admits only
        // opaque fills.
        const int expected[4] = {Level(e.FillColor.Blue), Level(e.FillColor.Green), Level(e.FillColor.Red), 255};
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_NEAR(p[c], expected[c], 4) << Narrow(e.Id) << " channel "
                                              << "BGRA"[c] << " at " << point->first << ", " << point->second;
        }
        ++checked;
    }
    return checked;
}

// The share of the element's box (within the picture) where the two pictures differ by
// more than four levels in a channel.
double ChangedShare(const Picture& with, const Picture& without, const Box& box)
{
    // Rounding outward takes in pixels the box covers only partly: 10.4 to 20.2 becomes columns 10
    // to 20. Clamping to the picture keeps every index valid for At. Both pictures must have the
    // same size, as only the first one's is used.
    const auto x0 = static_cast<std::uint32_t>(std::clamp(std::floor(box.left), 0.0, double(with.width)));
    const auto x1 = static_cast<std::uint32_t>(std::clamp(std::ceil(box.right), 0.0, double(with.width)));
    const auto y0 = static_cast<std::uint32_t>(std::clamp(std::floor(box.top), 0.0, double(with.height)));
    const auto y1 = static_cast<std::uint32_t>(std::clamp(std::ceil(box.bottom), 0.0, double(with.height)));
    // A box wholly outside the picture clamps to nothing. Returning zero avoids dividing by zero
    // and fails the callers' minimum shares.
    if (x1 <= x0 || y1 <= y0)
    {
        return 0.0;
    }
    std::size_t changed = 0;
    for (std::uint32_t y = y0; y < y1; ++y)
    {
        for (std::uint32_t x = x0; x < x1; ++x)
        {
            const std::uint8_t* a = with.At(x, y);
            const std::uint8_t* b = without.At(x, y);
            bool differs = false;
            for (int c = 0; c < 4; ++c)
            {
                differs = differs || std::abs(int(a[c]) - int(b[c])) > 4;
            }
            // A pixel counts once, however many of its channels differ.
            changed += differs ? 1 : 0;
        }
    }
    // The share is of the part inside the picture, so an element that hangs over the edge is
    // judged by what can be seen.
    return double(changed) / (double(x1 - x0) * double(y1 - y0));
}

// Where the template draws: the content layer's box widened by the farthest reach of an
// element's effects.
Box DrawnBounds(const M::MotionTemplateDocumentSnapshot& document, const M::MotionDesignerRenderSnapshot& snapshot)
{
    // The second node is taken to be the content layer. With fewer than two nodes, at() throws and
    // the test fails instead of reading past the end.
    const M::MotionTemplateDocumentNodeRecord& content = document.Nodes.at(1);
    double reach = 0.0;
    for (const MotionDesignerRenderElement& e : snapshot.Elements)
    {
        reach = std::max(reach, EffectReach(e));
    }
    return Box{content.X, content.Y, content.X + content.Width, content.Y + content.Height}.Widened(reach + 1.0);
}

// One row of the table: a label for failure messages, the function that builds the family and the
// ending of the wanted member's name. Several rows may share a builder to draw different members
// of it.
struct FamilyMember
{
    const char* family;
    Family build;
    // The member drawn; the family's first when empty.
    const wchar_t* name;
};

// Families are not discovered, so a new one is drawn by the family test only once it has a row
// here. Names are matched as exact endings, middle dots included; renaming a template without its
// row makes Member report a failure.
constexpr FamilyMember kFamilyMembers[] = {
    {"headlines", BuildHeadlineTemplates, L""},
    {"lower thirds", BuildLowerThirdTemplates, L""},
    {"guest information", BuildGuestInformationTemplates, L""},
    {"platform chat", BuildPlatformChatTemplates, L""},
    {"live chat", BuildLiveChatTemplates, L""},
    {"capsule live chat", BuildCapsuleLiveChatTemplates, L""},
    {"social handles", BuildSocialHandleTemplates, L"Clean Card"},
    {"scoreboards", BuildScoreboardTemplates, L""},
    {"stingers", BuildStingerTemplates, L""},
    {"news tickers", BuildNewsTickerTemplates, L""},
    {"additional headlines", BuildAdditionalHeadlineTemplates, L""},
    {"additional chat", BuildAdditionalChatTemplates, L""},
    {"additional tickers", BuildAdditionalTickerTemplates, L""},
    {"extended headlines", BuildExtendedHeadlineTemplates, L""},
    {"extended chat", BuildExtendedChatTemplates, L"Sidecar Message"},
    {"crawl tickers", BuildCrawlTickerTemplates, L""},
    {"headline sizes", BuildHeadlineSizeTemplates, L""},
    {"timers", BuildTimerTemplates, L""},
    {"utilities", BuildUtilityTemplates, L"Join Screen"},
    {"subtitle styles", BuildSubtitleStyleTemplates, L""},
    {"professional typography", BuildProfessionalTypographyTemplates, L""},
    {"scale titles", BuildProfessionalScaleTemplates, L""},
    {"professional timers", BuildProfessionalTimerTemplates, L""},
    {"professional captions", BuildProfessionalCaptionTemplates, L""},
    {"counter widgets", BuildStreamWidgetTemplates, L"Views \u00B7 Capsule \u00B7 Universal"},
    {"alert widgets", BuildStreamWidgetTemplates, L"Gift \u00B7 Toast \u00B7 YouTube"},
    {"audience widgets", BuildStreamWidgetTemplates, L"Live Viewers \u00B7 No Logo"},
};

// Texts and images are judged by leaving one out: the snapshot is captured again without the
// element, and the two pictures must differ inside its box. That costs one more capture for each
// text and image. A failed ASSERT ends the whole test, so the families after it are not drawn.
TEST_F(BuiltInTemplateRender, OneMemberOfEveryFamilyShowsItsFillsAndTextsAndNothingOutsideIt)
{
    int rectangles = 0;
    int images = 0;
    for (const FamilyMember& member : kFamilyMembers)
    {
        const M::Templates::BuiltInMotionTemplateDefinition d = Member(member.build, member.name);
        SCOPED_TRACE(std::string(member.family) + ": " + Narrow(d.TemplateId));
        const M::MotionTemplateDocumentSnapshot& document = d.Document;
        const M::MotionDesignerRenderSnapshot snapshot = EndOfEntrance(document);
        ASSERT_FALSE(snapshot.Result.Failed());
        const Picture picture = Capture(snapshot, document.Width, document.Height);
        // A failed capture has width 0 and stops here, before the checks index its pixels.
        ASSERT_EQ(picture.width, document.Width);

        rectangles += ExpectFills(snapshot, picture);

        for (std::size_t i = 0; i < snapshot.Elements.size(); ++i)
        {
            const MotionDesignerRenderElement& e = snapshot.Elements[i];
            // Empty text and text of only spaces and line breaks leave no ink, so there is nothing
            // to compare.
            if (e.Kind != M::MotionDesignerRenderElementKindText || !e.Visible || !(e.Opacity > 0.0) ||
                e.Text.find_first_not_of(L" \n") == std::wstring::npos)
            {
                continue;
            }
            M::MotionDesignerRenderSnapshot without = snapshot;
            // The copy has the same order as the original, so the index is valid in both. Erasing
            // from the copy leaves the snapshot whole for the next element.
            without.Elements.erase(without.Elements.begin() + static_cast<std::ptrdiff_t>(i));
            const Picture behind = Capture(without, document.Width, document.Height);
            ASSERT_EQ(behind.width, document.Width);
            // Half a percent of the box: one of 400 by 50 needs 100 changed pixels out of 20,000.
            EXPECT_GE(ChangedShare(picture, behind, BoxOf(e)), 0.005)
                << Narrow(e.Id) << " \"" << Narrow(e.Text) << "\" leaves no ink";
        }

        // A picture the template ships (a platform icon, the avatar placeholder) shows
        // where its image lies; a template that names one draws it.
        const bool shipsPictures =
            std::any_of(document.Nodes.begin(), document.Nodes.end(),
                        [](const M::MotionTemplateDocumentNodeRecord& node)
                        {
                            // Asks the document rather than the snapshot, so a picture that gets
                            // lost while the snapshot is built is still missed below.
                            return std::any_of(node.Properties.begin(), node.Properties.end(), [](const auto& p)
                                               { return p.Key == M::MotionTemplateElementPropertyKey::ImagePath &&
                                                        !p.Text.empty(); });
                        });
        // The count runs over all families, so its value before this template shows whether this
        // one added any.
        const int imagesBefore = images;
        for (std::size_t i = 0; i < snapshot.Elements.size(); ++i)
        {
            const MotionDesignerRenderElement& e = snapshot.Elements[i];
            // Unlike for texts, opacity is not part of the filter: a visible image at zero opacity
            // changes no pixel and fails the share below.
            if (e.Kind != M::MotionDesignerRenderElementKindImage || !e.Visible || e.ImagePath.empty())
            {
                continue;
            }
            M::MotionDesignerRenderSnapshot without = snapshot;
            without.Elements.erase(without.Elements.begin() + static_cast<std::ptrdiff_t>(i));
            const Picture behind = Capture(without, document.Width, document.Height);
            ASSERT_EQ(behind.width, document.Width);
            // A quarter rather than all of the box, which leaves room for transparent parts of an
            // icon. A box of 64 by 64 needs 1024 changed pixels.
            EXPECT_GE(ChangedShare(picture, behind, BoxOf(e)), 0.25) << Narrow(e.Id) << " shows no picture";
            ++images;
        }

        EXPECT_TRUE(!shipsPictures || images > imagesBefore) << "no shipped picture was drawn";

        const Box drawn = DrawnBounds(document, snapshot);
        std::size_t stray = 0;
        std::string first;
        for (std::uint32_t y = 0; y < picture.height; ++y)
        {
            for (std::uint32_t x = 0; x < picture.width; ++x)
            {
                // Tests pixel centres against the bounds. Any alpha above zero counts, so even a
                // faint trace outside is reported.
                if (!drawn.Contains(x + 0.5, y + 0.5) && picture.At(x, y)[3] != 0)
                {
                    // Only the first position is kept, giving one message with a total instead of
                    // one for each pixel.
                    if (stray++ == 0)
                    {
                        first = std::to_string(x) + ", " + std::to_string(y);
                    }
                }
            }
        }
        EXPECT_EQ(stray, 0u) << "pixels drawn outside the content, the first at " << first;
    }
    // The checks above saw solid rectangles and shipped pictures at all.
    EXPECT_GE(rectangles, 10);
    // Without these two totals the test would pass even if the filters above skipped every
    // element.
    EXPECT_GE(images, 3);
}

// Large texts with a soft shadow and an outline (the professional captions, several
// typography and scale titles) draw hundreds of copies of their glyphs: every template
// of the catalog still makes a whole frame that leaves ink.
TEST_F(BuiltInTemplateRender, EveryTemplateOfTheCatalogDrawsAFrame)
{
    for (const M::Templates::BuiltInMotionTemplateDefinition& d :
         M::Templates::BuildBuiltInMotionTemplateCatalog(Orvex::Tests::ConfiguredAuthoring()))
    {
        SCOPED_TRACE(Narrow(d.TemplateId));
        // Declared outside the macro so that it stays empty when the capture throws. The ink count
        // is then zero and fails as well, and the loop goes on to the next template.
        Picture picture;
        EXPECT_NO_THROW(picture = Capture(EndOfEntrance(d.Document), d.Document.Width, d.Document.Height));
        std::size_t drawn = 0;
        // Steps through the alpha bytes at offsets 3, 7, 11 and so on, without regard to rows.
        // This relies on rows being a multiple of four bytes long.
        for (std::size_t at = 3; at < picture.bgra.size(); at += 4)
        {
            drawn += picture.bgra[at] != 0 ? 1 : 0;
        }
        EXPECT_GT(drawn, 0u);
    }
}

TEST_F(BuiltInTemplateRender, TheJoinScreensQrCodeScansToTheBoundJoinAddress)
{
    const M::Templates::BuiltInMotionTemplateDefinition d = Member(BuildUtilityTemplates, L"Join Screen");
    const M::MotionTemplateDocumentSnapshot& document = d.Document;
    const auto field = std::find_if(document.DataFields.begin(), document.DataFields.end(),
                                    [](const auto& f) { return f.Key == L"JoinUrl"; });
    // Fatal, because the field's default value is read through this iterator below.
    ASSERT_NE(field, document.DataFields.end());

    // The sample address, then one the operator enters for the field.
    for (const std::wstring& address : {field->DefaultValue, std::wstring(L"https://example.test/join/42?room=b")})
    {
        SCOPED_TRACE(Narrow(address));
        // The address goes in by the field's key, the same way for both passes, so the code must
        // be redrawn from the value it is given and cannot be a fixed picture.
        M::MotionDesignerRenderSnapshot snapshot = EndOfEntrance(document, {{L"JoinUrl", address}});
        const auto qr = std::find_if(snapshot.Elements.begin(), snapshot.Elements.end(),
                                     [](const auto& e) { return e.Kind == M::MotionDesignerRenderElementKindQrCode; });
        ASSERT_NE(qr, snapshot.Elements.end());
        const Picture picture = Capture(snapshot, document.Width, document.Height);
        ASSERT_EQ(picture.width, document.Width);

        // The code's box with a margin of the card around it, as grey levels.
        const Box box = BoxOf(*qr).Widened(24.0);
        // The corner is cut down to whole pixels and, unlike in ChangedShare, not clamped. The
        // code must therefore lie at least 24 pixels inside the picture. One at 500 and 300 wide
        // is read from 476 over 348 pixels.
        const auto x0 = static_cast<std::uint32_t>(box.left);
        const auto y0 = static_cast<std::uint32_t>(box.top);
        const auto width = static_cast<std::uint32_t>(box.right - box.left);
        const auto height = static_cast<std::uint32_t>(box.bottom - box.top);
        // Packed without padding, one byte a pixel, so the row step is the width and not the
        // picture's rowBytes.
        std::vector<std::uint8_t> grey(std::size_t{width} * height);
        for (std::uint32_t y = 0; y < height; ++y)
        {
            for (std::uint32_t x = 0; x < width; ++x)
            {
                const std::uint8_t* p = picture.At(x0 + x, y0 + y);
                // Blue, green and red are weighted 29, 150 and 77, which add up to 256. The shift
                // by eight thus maps white to exactly 255 and black to 0.
                grey[std::size_t{y} * width + x] = static_cast<std::uint8_t>((p[0] * 29 + p[1] * 150 + p[2] * 77) >> 8);
            }
        }
        // Copies character by character, which is exact only for ASCII addresses.
        const std::string expected(address.begin(), address.end());
        EXPECT_EQ(Orvex::Tests::ReadQrCodeImage(grey, width, height), std::optional<std::string>(expected));
    }
}

} // namespace
