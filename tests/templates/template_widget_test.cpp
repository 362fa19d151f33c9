/*
 * Tests the widget steps of the template builder on small hand-made documents, then the whole
 * stream widget catalog that is made with such steps. The first half fixes the rules:
 * CompactWidget scales a finished design by 0.75, WidgetPlatform adds the platform icon, and the
 * motion steps choose presets and parameters by style. The second half reads finished widgets,
 * where most expected sizes are a design size times 0.75, such as 440 x 140 becoming 330 x 105;
 * the audience widgets at the end keep their design size. The catalog is built once and shared by
 * its tests, which only read it.
 */
#include "runtime/motion/assets/MotionSourceAssets.h"
#include "runtime/motion/templates/TemplateBuilder.h"
#include "runtime/motion/templates/TemplateFamilies.h"
#include "runtime/motion/templates/TemplateShapes.h"
#include "tests/templates/support/TemplateQueries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{

namespace M = Orvex::Native::Motion;
using namespace Orvex::Native::Motion::Templates::Detail;
using EK = M::MotionTemplateElementPropertyKey;
using FK = M::MotionTemplateEffectPropertyKey;
using PK = M::MotionAnimationParameterKey;
using namespace Orvex::Tests::Templates;

// Gives each test its own empty builder, as the framework creates a new fixture object per test.
// Elements and animations added by one test therefore never reach another.
class BuiltInTemplateWidgetBuilder : public ::testing::Test
{
protected:
    // Must stay declared before the builder: members are initialised in declaration order, and the
    // builder's constructor receives these settings.
    M::MotionTemplateAuthoringRenderSettings settings_{};
    TemplateBuilder builder_{L"Widgets", L"Probe", L"orvex-probe", L"Probe", settings_};
};

TEST_F(BuiltInTemplateWidgetBuilder, CompactWidgetScalesCanvasElementsSizesAndCorners)
{
    // The canvas is set first and CompactWidget runs last, because it scales what the document
    // already holds. Here 620 x 128 becomes 465 x 96.
    ResizeCanvas(builder_, 620, 128);
    const std::wstring surface = builder_.Rectangle(L"Surface", 12, 12, 416, 116, L"#FF101010", 0, 100);
    builder_.Corner(surface, 18);
    const std::wstring count =
        builder_.Text(L"Count", 130, 55, 282, 58, L"12,480", 44, L"#FFFFFFFF", L"Bold", L"Left", L"Middle", L"Text");
    builder_.CompactWidget();
    auto& d = builder_.Document();
    EXPECT_EQ(d.Width, 465u);
    EXPECT_EQ(d.Height, 96u);
    EXPECT_EQ(d.AuthoringRenderSettings.OutputWidth, 465u);
    EXPECT_EQ(d.AuthoringRenderSettings.OutputHeight, 96u);
    // Layers take the size of the new canvas, so they still span the whole widget after the
    // scaling.
    for (const Node& node : d.Nodes)
    {
        if (node.Kind == M::MotionTemplateDocumentNodeKind::Layer)
        {
            EXPECT_EQ(node.Width, 465);
            EXPECT_EQ(node.Height, 96);
        }
    }
    const Node* s = builder_.FindNode(surface);
    ASSERT_NE(s, nullptr);
    // Position and size are scaled alike: 12 becomes 9, 416 becomes 312 and 116 becomes 87.
    EXPECT_EQ(s->X, 9);
    EXPECT_EQ(s->Y, 9);
    EXPECT_EQ(s->Width, 312);
    EXPECT_EQ(s->Height, 87);
    // Geometry is stored twice, in the node record and in its element properties. Both copies have
    // to be scaled, or they would disagree about where the element lies.
    EXPECT_EQ(NumberOf(*s, EK::X), 9);
    EXPECT_EQ(NumberOf(*s, EK::Height), 87);
    // A corner radius lives in an effect as text with six decimals: 18 x 0.75 is written as
    // "13.500000". The overall amount and the amounts of single corners are separate entries, and
    // one of each is checked.
    EXPECT_EQ(EffectText(d, surface, L"Corner", FK::CornerAmount), L"13.500000");
    EXPECT_EQ(EffectText(d, surface, L"Corner", FK::Corner3Amount), L"13.500000");
    // The font size shrinks with the box around it: 44 x 0.75 is 33.
    EXPECT_EQ(NumberOf(*builder_.FindNode(count), EK::Size), 33);
}

TEST_F(BuiltInTemplateWidgetBuilder, CompactWidgetTruncatesTowardZero)
{
    // 141 x 0.75 is 105.75, which must become 105 where rounding would give 106. The height of
    // 1080 scales to exactly 810 and serves as the control.
    ResizeCanvas(builder_, 141, 1080);
    builder_.CompactWidget();
    EXPECT_EQ(builder_.Document().Width, 105u);
    EXPECT_EQ(builder_.Document().Height, 810u);
}

// A YouTube icon keeps the platform icon minimum about its centre, inside the canvas;
// another platform's icon, or an unbound one, just scales.
TEST_F(BuiltInTemplateWidgetBuilder, CompactWidgetKeepsTheYouTubeIconLegible)
{
    ResizeCanvas(builder_, 440, 140);
    builder_.WidgetPlatform(L"Twitch", 36, 39, 50, true, L"stats.platform.icon");
    const std::wstring corner =
        builder_.Image(L"Corner Icon", 0, 0, 50, 50, M::Sources::PlatformChatIconPath(L"YouTube"));
    // The binding matters as much as the picture: the minimum size applies to a bound icon that
    // shows YouTube, so the image alone would not trigger it.
    builder_.Bind(corner, L"PlatformIcon", L"Icon", M::Sources::PlatformChatIconPath(L"YouTube"), L"ImagePath",
                  L"Image");
    const std::wstring twitch =
        builder_.Image(L"Twitch Icon", 100, 40, 50, 50, M::Sources::PlatformChatIconPath(L"Twitch"));
    // Bound in the same way as the corner icon but with Twitch's picture and under a second key,
    // so the platform is what tells the two cases apart.
    builder_.Bind(twitch, L"PlatformIcon2", L"Icon", M::Sources::PlatformChatIconPath(L"Twitch"), L"ImagePath",
                  L"Image");
    builder_.CompactWidget();
    const Node* c = builder_.FindNode(corner);
    ASSERT_NE(c, nullptr);
    // 37.5 x 37.5 at the origin grows to 47 x 40 and is clamped back to 0, 0.
    EXPECT_EQ(c->Width, 47);
    EXPECT_EQ(c->Height, 40);
    EXPECT_EQ(c->X, 0);
    EXPECT_EQ(c->Y, 0);
    EXPECT_EQ(NumberOf(*c, EK::Width), 47);
    const Node* t = builder_.FindNode(twitch);
    // No minimum here: 50 x 0.75 stays 37.5, and the left edge goes from 100 to 75.
    EXPECT_EQ(t->Width, 37.5);
    EXPECT_EQ(t->X, 75);
}

TEST_F(BuiltInTemplateWidgetBuilder, CompactWidgetGrowsAnIconAboutItsCentre)
{
    ResizeCanvas(builder_, 440, 140);
    const std::wstring path = M::Sources::PlatformChatIconPath(L"YouTube");
    const std::wstring icon = builder_.Image(L"Icon", 100, 40, 50, 50, path);
    builder_.Bind(icon, L"PlatformIcon", L"Icon", path, L"ImagePath", L"Image");
    builder_.CompactWidget();
    const Node* n = builder_.FindNode(icon);
    // Scaling gives 75, 30 with a side of 37.5. Growing to 47 x 40 adds 9.5 and 2.5, and half of
    // each is taken off the position, which ends at 70.25, 28.75. That is well inside the 330 x
    // 105 canvas, so no clamp interferes.
    EXPECT_DOUBLE_EQ(n->X, 75 - 4.75);
    EXPECT_DOUBLE_EQ(n->Y, 30 - 1.25);
}

// Runs in the child process of a death test and never returns: the exit code is the result, with 0
// for the expected text, 1 for any other text and 2 when the locale is not installed. The process
// locale is global, so changing it in the test process itself would affect the tests that follow.
void CompactUnderADecimalCommaLocale()
{
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
    {
        // A machine without this locale fails the test, because the parent accepts exit code 0 and
        // nothing else.
        std::exit(2);
    }
    const M::MotionTemplateAuthoringRenderSettings settings{};
    TemplateBuilder b(L"Widgets", L"Probe", L"orvex-probe", L"Probe", settings);
    const std::wstring surface = b.Rectangle(L"Surface", 0, 0, 100, 100, L"#FF101010", 0, 100);
    b.Corner(surface, 58);
    b.CompactWidget();
    // 58 x 0.75 is 43.5. Number formatting that follows the locale would write it with a comma, as
    // "43,500000".
    std::exit(EffectText(b.Document(), surface, L"Corner", FK::CornerAmount) == L"43.500000" ? 0 : 1);
}

TEST_F(BuiltInTemplateWidgetBuilder, CompactWidgetCornersIgnoreTheProcessLocale)
{
    // In this style the child starts the test program afresh and runs up to the death test, which
    // avoids forking a process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CompactUnderADecimalCommaLocale(), testing::ExitedWithCode(0), "");
}

TEST_F(BuiltInTemplateWidgetBuilder, WidgetPlatformBindsOnlyTheUniversalIcon)
{
    builder_.WidgetPlatform(L"Twitch", 35, 39, 50, false, L"stats.platform.icon");
    // A reference into the node list. Its uses end before the next WidgetPlatform call, which
    // appends a node and may invalidate it.
    const Node& own = builder_.Document().Nodes.back();
    EXPECT_EQ(own.Name, L"Platform Icon");
    // With the flag false the icon belongs to one platform, so the key passed in has no effect on
    // the node: it keeps its plain name and stays unbound.
    EXPECT_TRUE(own.DataFieldId.empty());
    EXPECT_EQ(EffectText(builder_.Document(), own.Id, L"ImageFill", FK::ImageFillSizeMode), L"Fit");
    for (const auto& p : own.Properties)
    {
        if (p.Key == EK::ImagePath)
        {
            EXPECT_EQ(p.Text, M::Sources::PlatformChatIconPath(L"Twitch"));
        }
    }
    // A universal icon shows YouTube, bound to the application's platform icon column:
    // the node takes the key's name and no data field is made.
    builder_.WidgetPlatform(L"Twitch", 35, 39, 50, true, L"stats.platform.icon");
    // Taken anew after the second call, since the last node is now a different one.
    const Node& universal = builder_.Document().Nodes.back();
    EXPECT_EQ(universal.Name, L"stats.platform.icon");
    EXPECT_TRUE(builder_.Document().DataFields.empty());
}

TEST_F(BuiltInTemplateWidgetBuilder, WidgetMotionAndParametersFollowTheStyle)
{
    // No animation yet: nothing to attach to.
    builder_.AnimationParameter(PK::Travel, 7);
    // A parameter is attached to the latest animation. With none in the document the call is
    // dropped and creates nothing.
    EXPECT_TRUE(builder_.Document().Animations.empty());

    struct Case
    {
        int Style;
        const wchar_t* Preset;
        std::vector<M::MotionAnimationParameterOverride> Parameters;
    };
    // Style 1 selects "reveal" and style 2 "zoom-fade". The others tried here, 0, 3 and the
    // negative one, come out as "fly", so an unknown style still yields a valid entrance.
    const Case cases[] = {
        {2,
         L"zoom-fade",
         {{PK::Origin, 6},
          {PK::HiddenScale, 94},
          {PK::ShownScale, 100},
          {PK::HiddenOpacity, 0},
          {PK::ShownOpacity, 100}}},
        {1, L"reveal", {{PK::HiddenExtent, 0}, {PK::ShownExtent, 100}}},
        {0, L"fly", {{PK::Travel, 7}, {PK::HiddenOpacity, 0}, {PK::ShownOpacity, 100}}},
        {3, L"fly", {{PK::Travel, 7}, {PK::HiddenOpacity, 0}, {PK::ShownOpacity, 100}}},
        {-1, L"fly", {{PK::Travel, 7}, {PK::HiddenOpacity, 0}, {PK::ShownOpacity, 100}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Style);
        // A new builder per case keeps the list at exactly two animations, the entrance and the
        // exit.
        TemplateBuilder b(L"Widgets", L"Probe", L"orvex-probe", L"Probe", settings_);
        b.WidgetMotion(c.Style);
        const auto& animations = b.Document().Animations;
        ASSERT_EQ(animations.size(), 2u);
        EXPECT_EQ(animations[0].Storyboard, L"Transition In");
        // The motion is put on the content node, so the widget moves as one piece and its elements
        // need no entrance of their own.
        EXPECT_EQ(animations[0].TargetNodeId, b.ContentNodeId());
        EXPECT_EQ(animations[0].PresetId, c.Preset);
        EXPECT_EQ(animations[0].Parameters, c.Parameters);
        EXPECT_EQ(animations[1].Storyboard, L"Transition Out");
        // The exit has the same two opacity parameters whatever the style, as the style changes
        // the entrance alone.
        EXPECT_EQ(animations[1].Parameters,
                  (std::vector<M::MotionAnimationParameterOverride>{{PK::HiddenOpacity, 0}, {PK::ShownOpacity, 100}}));
    }
    // The same key twice keeps both pairs, in order.
    builder_.WidgetValueMotion(builder_.ContentNodeId());
    // WidgetValueMotion adds a "Data Change In" animation last, so this parameter lands there as a
    // sixth entry after the five it already has. Origin then stands both first and last, which
    // shows that nothing is merged or overwritten.
    builder_.AnimationParameter(PK::Origin, 1);
    const auto& last = builder_.Document().Animations.back();
    EXPECT_EQ(last.Storyboard, L"Data Change In");
    ASSERT_EQ(last.Parameters.size(), 6u);
    EXPECT_EQ(last.Parameters.front().Key, PK::Origin);
    EXPECT_EQ(last.Parameters.back(), (M::MotionAnimationParameterOverride{PK::Origin, 1}));
    // A changed value fades in from 15, whereas the widget's entrance starts from 0.
    EXPECT_EQ(last.Parameters[3], (M::MotionAnimationParameterOverride{PK::HiddenOpacity, 15}));
}

} // namespace

namespace
{

// The catalog is a function-local static, built on first use and then kept for the rest of the
// run. This saves rebuilding all widgets for each test, and it lets Widget hand out references
// that outlive the call.
const BuiltInCatalog& StreamWidgets()
{
    static const BuiltInCatalog catalog = []
    {
        BuiltInCatalog built;
        BuildStreamWidgetTemplates(built, {});
        return built;
    }();
    return catalog;
}

// Finds a widget by its file stem. An unknown stem records a failure and yields an empty document,
// so the caller still gets a valid reference and can run on to its own checks. The fatal
// assertions of the test framework need a void function, which is why the failure is added by
// hand.
const Document& Widget(std::wstring_view fileName)
{
    for (const auto& d : StreamWidgets())
    {
        if (d.FileStem == fileName)
        {
            return d.Document;
        }
    }
    ADD_FAILURE() << "no widget " << Narrow(std::wstring(fileName));
    static const Document empty;
    return empty;
}

// Joins storyboard and preset into one string per animation, such as "Transition In fly", so a
// single list comparison checks number, order and preset together. The target nodes are not part
// of it and are checked separately.
std::vector<std::wstring> Storyboards(const Document& d)
{
    std::vector<std::wstring> storyboards;
    for (const auto& a : d.Animations)
    {
        storyboards.push_back(a.Storyboard + L" " + a.PresetId);
    }
    return storyboards;
}

TEST(BuiltInTemplateFamilies, StreamWidgetsListTheirMembersInOrder)
{
    // The order is part of the result. Seven metrics in three styles give 21 counters, six alert
    // kinds in three styles give 18, then come nine universal widgets and three audience widgets:
    // 21 + 18 + 9 + 3 = 51.
    const std::vector<std::wstring> expected = {
        L"YouTube-Views-Capsule",
        L"Facebook-Views-Editorial-Rail",
        L"X-Views-Studio-Tile",
        L"YouTube-Live-Viewers-Capsule",
        L"Twitch-Live-Viewers-Editorial-Rail",
        L"Facebook-Live-Viewers-Studio-Tile",
        L"YouTube-Likes-Capsule",
        L"Facebook-Likes-Editorial-Rail",
        L"X-Likes-Studio-Tile",
        L"YouTube-Dislikes-Capsule",
        L"YouTube-Dislikes-Editorial-Rail",
        L"YouTube-Dislikes-Studio-Tile",
        L"YouTube-Comments-Capsule",
        L"Twitch-Comments-Editorial-Rail",
        L"Facebook-Comments-Studio-Tile",
        L"YouTube-Members-Capsule",
        L"Twitch-Members-Editorial-Rail",
        L"Facebook-Members-Studio-Tile",
        L"YouTube-Gifts-Capsule",
        L"Twitch-Gifts-Editorial-Rail",
        L"Facebook-Gifts-Studio-Tile",
        L"YouTube-Gift-Toast",
        L"Twitch-Gift-Spotlight",
        L"Facebook-Gift-Event-Rail",
        L"YouTube-Sticker-Toast",
        L"YouTube-Sticker-Spotlight",
        L"YouTube-Sticker-Event-Rail",
        L"YouTube-Member-Toast",
        L"Twitch-Member-Spotlight",
        L"Facebook-Member-Event-Rail",
        L"YouTube-Super-Chat-Toast",
        L"YouTube-Super-Chat-Spotlight",
        L"YouTube-Super-Chat-Event-Rail",
        L"YouTube-Gifted-Membership-Toast",
        L"Twitch-Gifted-Membership-Spotlight",
        L"Facebook-Gifted-Membership-Event-Rail",
        L"Twitch-Follower-Toast",
        L"X-Follower-Spotlight",
        L"Facebook-Follower-Event-Rail",
        L"Universal-Views-Capsule",
        L"Universal-Live-Viewers-Editorial-Rail",
        L"Universal-Likes-Studio-Tile",
        L"Universal-Comments-Editorial-Rail",
        L"Universal-Members-Studio-Tile",
        L"Universal-Gifts-Capsule",
        L"Universal-Gift-Toast",
        L"Universal-Sticker-Spotlight",
        L"Universal-Member-Event-Rail",
        L"Live-Viewer-Pill",
        L"Audience-Bar",
        L"Audience-Reactions",
    };
    const BuiltInCatalog& catalog = StreamWidgets();
    std::vector<std::wstring> names;
    for (const auto& d : catalog)
    {
        SCOPED_TRACE(Narrow(d.FileStem));
        names.push_back(d.FileStem);
        // The id is derived from the file stem, so renaming a stem also changes the id of the
        // template.
        EXPECT_EQ(d.TemplateId, L"orvex-built-in-professional-widget-" + d.FileStem);
        EXPECT_EQ(d.LibraryKind, L"Widgets");
        EXPECT_TRUE(d.Folder.empty());
        EXPECT_TRUE(d.Document.WidgetTemplate);
        // Every application data key bound named its node: a field is made only for
        // the widget's own texts.
        for (const auto& field : d.Document.DataFields)
        {
            // A field with such a key would mean that a live value had been turned into an
            // editable text of the widget and not into a node named after the key.
            EXPECT_FALSE(field.Key.starts_with(L"stats.") || field.Key.starts_with(L"events.") ||
                         field.Key.starts_with(L"chat."))
                << Narrow(field.Key);
        }
    }
    EXPECT_EQ(names, expected);
    // Fatal, because the name checks index up to 50.
    ASSERT_EQ(catalog.size(), 51u);
    // The display name puts metric and style before the platform, the reverse of the file stem,
    // which starts with the platform: "YouTube-Views-Capsule" is shown as Views, Capsule, YouTube.
    EXPECT_EQ(catalog[0].Name, L"Views \u00B7 Capsule \u00B7 YouTube");
    EXPECT_EQ(catalog[4].Name, L"Live Viewers \u00B7 Editorial Rail \u00B7 Twitch");
    EXPECT_EQ(catalog[30].Name, L"Super Chat \u00B7 Toast \u00B7 YouTube");
    EXPECT_EQ(catalog[45].Name, L"Gift \u00B7 Toast \u00B7 Universal");
    EXPECT_EQ(catalog[48].Name, L"Live Viewers \u00B7 No Logo");
    EXPECT_EQ(catalog[50].Name, L"Live Audience + Reactions \u00B7 No Logo");
}

// Each live value node is named after its key; the icon of a platform's widget stays
// unbound.
TEST(BuiltInTemplateFamilies, StreamWidgetBindingsNameTheirNodes)
{
    // Fields is the exact, ordered list of field keys. KeyNodes names nodes that have to exist but
    // need not be complete, so further live nodes in a widget do not fail the case.
    struct Case
    {
        const wchar_t* Widget;
        std::vector<std::wstring> Fields;
        std::vector<const wchar_t*> KeyNodes;
    };
    const Case cases[] = {
        {L"YouTube-Views-Capsule", {L"MetricLabel"}, {L"stats.statistics.totalViews"}},
        {L"Facebook-Live-Viewers-Studio-Tile", {L"Caption", L"MetricLabel"}, {L"stats.statistics.concurrentViewers"}},
        {L"X-Likes-Studio-Tile", {L"Caption", L"MetricLabel"}, {L"stats.statistics.likes"}},
        {L"YouTube-Dislikes-Capsule", {L"MetricLabel"}, {L"stats.statistics.dislikes"}},
        {L"Twitch-Comments-Editorial-Rail", {L"MetricLabel"}, {}},
        {L"Universal-Views-Capsule", {L"MetricLabel"}, {L"stats.statistics.totalViews", L"stats.platform.icon"}},
        {L"YouTube-Gift-Toast",
         {L"EventLabel"},
         {L"events.gift.asset", L"events.author.name", L"events.gift.name", L"events.gift.count"}},
        {L"YouTube-Sticker-Event-Rail",
         {L"EventLabel"},
         {L"events.gift.asset", L"events.sticker.altText", L"events.payment.formatted"}},
        {L"Twitch-Member-Spotlight",
         {L"SupporterNote", L"EventLabel"},
         {L"events.author.avatar", L"events.membership.level", L"events.membership.months"}},
        {L"YouTube-Super-Chat-Toast", {L"EventLabel"}, {L"events.message.text", L"events.payment.formatted"}},
        {L"X-Follower-Spotlight",
         {L"SupporterNote", L"EventLabel", L"EventNote"},
         {L"events.author.avatar", L"events.channel.name"}},
        {L"Universal-Member-Event-Rail", {L"EventLabel"}, {L"events.platform.icon", L"events.author.avatar"}},
        {L"Live-Viewer-Pill", {}, {L"stats.broadcast.liveIndicator", L"stats.statistics.concurrentViewers"}},
        {L"Audience-Reactions",
         {},
         {L"stats.statistics.totalViews", L"stats.broadcast.liveIndicator", L"stats.statistics.concurrentViewers",
          L"stats.statistics.likes", L"stats.statistics.dislikes"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.Widget));
        const Document& d = Widget(c.Widget);
        // An exact comparison, so it also catches a field too many: the viewer pill has none at
        // all, since both of its texts come from live data.
        EXPECT_EQ(FieldKeys(d), c.Fields);
        for (const wchar_t* key : c.KeyNodes)
        {
            EXPECT_NE(Named(d, key), nullptr) << Narrow(key);
        }
        // Universal widgets have no node of this name, their icon being named after its key, so
        // the check is skipped for them.
        if (const Node* icon = Named(d, L"Platform Icon"))
        {
            EXPECT_TRUE(icon->DataFieldId.empty());
        }
    }
    const Document& comments = Widget(L"Twitch-Comments-Editorial-Rail");
    // Twitch has no live comment count here, so the number is a node with the plain name "Count"
    // that shows a dash.
    const Node* count = Named(comments, L"Count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(TextOf(*count, EK::Text), L"\u2014");
    EXPECT_EQ(comments.DataFields.front().DefaultValue, L"COMMENTS");
    EXPECT_EQ(TextOf(*Named(Widget(L"Universal-Views-Capsule"), L"stats.platform.icon"), EK::ImagePath),
              M::Sources::PlatformChatIconPath(L"YouTube"));
    // The icon has either the plain name or the key as its name, never both.
    EXPECT_EQ(Named(Widget(L"Universal-Views-Capsule"), L"Platform Icon"), nullptr);
}

TEST(BuiltInTemplateFamilies, StreamWidgetViewsCapsuleIsTheWorkedProgram)
{
    const Document& d = Widget(L"YouTube-Views-Capsule");
    // The design size of 440 x 140 times 0.75.
    EXPECT_EQ(d.Width, 330u);
    EXPECT_EQ(d.Height, 105u);
    EXPECT_EQ(d.AuthoringRenderSettings.OutputWidth, 330u);
    EXPECT_EQ(d.AuthoringRenderSettings.OutputHeight, 105u);
    ASSERT_GE(d.Nodes.size(), 2u);
    EXPECT_EQ(d.Nodes[0].Width, 330);
    EXPECT_EQ(d.Nodes[0].Height, 105);
    // This is the node that the entrance moves, as checked at the end. Its box equals that of the
    // capsule surface, inset by 9 from the canvas edge, and is not the full canvas.
    EXPECT_EQ(d.Nodes[1].X, 9);
    EXPECT_EQ(d.Nodes[1].Y, 9);
    EXPECT_EQ(d.Nodes[1].Width, 312);
    EXPECT_EQ(d.Nodes[1].Height, 87);
    // Boxes are name, x, y, width and height after scaling: a surface of 416 x 116 at 12, 12 ends
    // as 312 x 87 at 9, 9. The icon stays at 46.5 and is not raised to the minimum width of 47,
    // because a platform's own icon is unbound.
    ExpectBoxes(d, {{L"Capsule Surface", 9, 9, 312, 87},
                    {L"Icon Inset", 18.75, 18.75, 66, 66},
                    {L"Platform Icon", 27, 29.25, 46.5, 46.5},
                    {L"Metric Label", 99, 19.5, 202.5, 21},
                    {L"stats.statistics.totalViews", 97.5, 41.25, 211.5, 43.5}});
    const Node* surface = Named(d, L"Capsule Surface");
    EXPECT_EQ(TextOf(*surface, EK::Fill), L"#F01A2431");
    for (const FK key : {FK::CornerAmount, FK::Corner1Amount, FK::Corner2Amount, FK::Corner3Amount, FK::Corner4Amount})
    {
        // 43.5 is half the surface height of 87, which gives the capsule its fully round ends. The
        // overall amount and the four single corners must agree.
        EXPECT_EQ(EffectText(d, surface->Id, L"Corner", key), L"43.500000");
    }
    EXPECT_EQ(EffectText(d, surface->Id, L"Stroke", FK::Color), L"#405C7088");
    const Node* icon = Named(d, L"Platform Icon");
    EXPECT_EQ(TextOf(*icon, EK::ImagePath), M::Sources::PlatformChatIconPath(L"YouTube"));
    EXPECT_EQ(EffectText(d, icon->Id, L"ImageFill", FK::ImageFillSizeMode), L"Fit");
    const Node* label = Named(d, L"Metric Label");
    EXPECT_EQ(TextOf(*label, EK::Text), L"VIEWS");
    // Fractional font sizes are kept: 17 x 0.75 is 12.75. Truncation applies to the canvas size,
    // not to the elements.
    EXPECT_EQ(NumberOf(*label, EK::Size), 12.75);
    EXPECT_FALSE(Wraps(*label));
    const Node* count = Named(d, L"stats.statistics.totalViews");
    EXPECT_EQ(TextOf(*count, EK::Text), L"12,480");
    EXPECT_EQ(NumberOf(*count, EK::Size), 33);
    EXPECT_EQ(TextOf(*count, EK::Weight), L"Bold");
    EXPECT_FALSE(Wraps(*count));
    ASSERT_EQ(d.DataFields.size(), 1u);
    // Three similar spellings belong together: the node is "Metric Label", the field is shown as
    // "Metric label" and its key is "MetricLabel".
    EXPECT_EQ(d.DataFields[0].Name, L"Metric label");
    EXPECT_EQ(d.DataFields[0].DefaultValue, L"VIEWS");
    EXPECT_EQ(Storyboards(d), (std::vector<std::wstring>{L"Transition In fly", L"Transition Out fade",
                                                         L"Data Change Out fade", L"Data Change In zoom-fade"}));
    // Entrance and value motion have different targets: the first moves the whole content, the
    // last acts on the number alone, so a new count does not replay the entrance.
    EXPECT_EQ(d.Animations[0].TargetNodeId, d.Nodes[1].Id);
    EXPECT_EQ(d.Animations[3].TargetNodeId, count->Id);
}

TEST(BuiltInTemplateFamilies, StreamWidgetCountersCompactEachStyle)
{
    struct Case
    {
        const wchar_t* Widget;
        std::uint32_t Width, Height;
        double LabelSize, CountSize;
        const wchar_t* IconPlatform;
        const wchar_t* Entrance;
    };
    // Each style has one size whatever the platform or metric: the rail is 620 x 128 x 0.75 = 465
    // x 96, and the tile comes out at 240 x 177. The entrances match styles 0, 1 and 2 of the
    // builder test above: fly, reveal and zoom-fade.
    const Case cases[] = {
        {L"YouTube-Live-Viewers-Capsule", 330, 105, 12.75, 33, L"YouTube", L"fly"},
        {L"Twitch-Live-Viewers-Editorial-Rail", 465, 96, 12.75, 32.25, L"Twitch", L"reveal"},
        {L"Facebook-Live-Viewers-Studio-Tile", 240, 177, 12.75, 39.75, L"Facebook", L"zoom-fade"},
        {L"YouTube-Dislikes-Editorial-Rail", 465, 96, 12.75, 32.25, L"YouTube", L"reveal"},
        {L"YouTube-Dislikes-Studio-Tile", 240, 177, 12.75, 39.75, L"YouTube", L"zoom-fade"},
        {L"X-Views-Studio-Tile", 240, 177, 12.75, 39.75, L"X", L"zoom-fade"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.Widget));
        const Document& d = Widget(c.Widget);
        EXPECT_EQ(d.Width, c.Width);
        EXPECT_EQ(d.Height, c.Height);
        EXPECT_EQ(NumberOf(*Named(d, L"Metric Label"), EK::Size), c.LabelSize);
        const Node* icon = Named(d, L"Platform Icon");
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(TextOf(*icon, EK::ImagePath), M::Sources::PlatformChatIconPath(c.IconPlatform));
        ASSERT_FALSE(d.Animations.empty());
        EXPECT_EQ(d.Animations[0].PresetId, c.Entrance);
        // The number: bound by key, or the "Count" of a metric without live data.
        const Node* count = nullptr;
        // The node's name depends on the metric, so both forms are accepted: a key such as
        // "stats.statistics.likes", or "Count" where there is no live data.
        for (const Node& node : d.Nodes)
        {
            if (node.Name.starts_with(L"stats.statistics.") || node.Name == L"Count")
            {
                count = &node;
            }
        }
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(NumberOf(*count, EK::Size), c.CountSize);
    }
    // The live dot is the last element of every live viewers counter, and only there.
    const std::pair<const wchar_t*, Box> dots[] = {
        {L"YouTube-Live-Viewers-Capsule", {L"Live Status", 295.5, 26.25, 6, 6}},
        {L"Twitch-Live-Viewers-Editorial-Rail", {L"Live Status", 239.25, 36, 6, 6}},
        {L"Facebook-Live-Viewers-Studio-Tile", {L"Live Status", 208.5, 148.5, 6, 6}},
        {L"Universal-Live-Viewers-Editorial-Rail", {L"Live Status", 239.25, 36, 6, 6}},
    };
    for (const auto& [name, box] : dots)
    {
        SCOPED_TRACE(Narrow(name));
        const Document& d = Widget(name);
        ExpectBoxes(d, {box});
        EXPECT_EQ(d.Nodes.back().Name, L"Live Status");
        EXPECT_EQ(TextOf(d.Nodes.back(), EK::Fill), L"#FF45D49A");
    }
    for (const auto& d : StreamWidgets())
    {
        // The hyphens on both sides limit this to the counters: "Live-Viewer-Pill" does not
        // contain the text. Comparing with a bool checks both directions, that live counters have
        // the dot and other widgets do not.
        const bool live = d.FileStem.find(L"-Live-Viewers-") != std::wstring::npos;
        EXPECT_EQ(Named(d.Document, L"Live Status") != nullptr, live) << Narrow(d.FileStem);
    }
}

TEST(BuiltInTemplateFamilies, StreamWidgetAlertsCompactEachStyle)
{
    // The name in each Icon box is left empty in the table and filled from IconNode inside the
    // loop, as the node is called "Platform Icon" or is named after its key.
    struct Case
    {
        const wchar_t* Widget;
        std::uint32_t Width, Height;
        const wchar_t* ArtworkNode;
        const wchar_t* ArtworkPlatform;
        const wchar_t* IconNode;
        Box Icon;
    };
    // Alert sizes again follow the style: 760 x 196, 640 x 360 and 900 x 152 times 0.75. Both
    // rails expect the same 33 x 33 icon, so the universal one, which shows YouTube under its key,
    // is scaled like any other and not raised to the 47 x 40 minimum.
    const Case cases[] = {
        {L"YouTube-Gift-Toast", 570, 147, L"events.gift.asset", L"YouTube", L"Platform Icon",
         {L"", 506.25, 19.5, 36, 36}},
        {L"X-Follower-Spotlight", 480, 270, L"events.author.avatar", L"X", L"Platform Icon",
         {L"", 417.75, 20.25, 36, 36}},
        {L"Universal-Member-Event-Rail", 675, 114, L"events.author.avatar", L"YouTube", L"events.platform.icon",
         {L"", 624, 61.5, 33, 33}},
        {L"Facebook-Gifted-Membership-Event-Rail", 675, 114, L"events.author.avatar", L"Facebook", L"Platform Icon",
         {L"", 624, 61.5, 33, 33}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.Widget));
        const Document& d = Widget(c.Widget);
        EXPECT_EQ(d.Width, c.Width);
        EXPECT_EQ(d.Height, c.Height);
        const Node* artwork = Named(d, c.ArtworkNode);
        ASSERT_NE(artwork, nullptr);
        EXPECT_EQ(TextOf(*artwork, EK::ImagePath), M::Sources::PlatformChatIconPath(c.ArtworkPlatform));
        EXPECT_EQ(EffectText(d, artwork->Id, L"ImageFill", FK::ImageFillSizeMode), L"Fit");
        // The table is const, so the name is set on a copy.
        Box icon = c.Icon;
        icon.Name = c.IconNode;
        ExpectBoxes(d, {icon});
        // The detail wraps; the label, sender and value stay on one line.
        const Node* sender = Named(d, L"events.author.name");
        ASSERT_NE(sender, nullptr);
        EXPECT_FALSE(Wraps(*sender));
        EXPECT_EQ(TextOf(*sender, EK::Text), L"Alex Morgan");
        EXPECT_FALSE(Wraps(*Named(d, L"Event Label")));
        // Which detail and value nodes exist depends on the alert, so the loop tests those it
        // finds and passes over names that a widget does not have.
        for (const Node& node : d.Nodes)
        {
            if (node.Name == L"events.membership.level" || node.Name == L"events.channel.name")
            {
                EXPECT_TRUE(Wraps(node));
            }
            if (node.Name == L"events.gift.count" || node.Name == L"events.membership.months" ||
                node.Name == L"Event Value")
            {
                EXPECT_FALSE(Wraps(node)) << Narrow(node.Name);
            }
        }
        // The sender's and the value's data change motion follow the entrance and exit.
        const std::vector<std::wstring> storyboards = Storyboards(d);
        // Six entries: the entrance and exit at 0 and 1, the sender's pair at 2 and 3, and the
        // value's pair at 4 and 5. The check is fatal because index 4 is read below.
        ASSERT_EQ(storyboards.size(), 6u);
        EXPECT_EQ(d.Animations[2].TargetNodeId, sender->Id);
        EXPECT_EQ(storyboards[4], L"Data Change Out fade");
    }
    const Document& follower = Widget(L"X-Follower-Spotlight");
    // The third field has the key "EventNote" in the binding test above, while its display name is
    // "Event value". The order follows that list: supporter note, label, value.
    ASSERT_EQ(follower.DataFields.size(), 3u);
    EXPECT_EQ(follower.DataFields[2].Name, L"Event value");
    EXPECT_EQ(follower.DataFields[2].DefaultValue, L"WELCOME");
    // A key of no application data column keeps the node's name and binds a field.
    const Node* note = Named(follower, L"Event Value");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->DataFieldId, follower.DataFields[2].Id);
    // The samples contain characters beyond ASCII, a multiplication sign here and a rupee sign
    // below, so they are compared as wide text and not through Narrow.
    EXPECT_EQ(TextOf(*Named(Widget(L"YouTube-Gift-Toast"), L"events.gift.count"), EK::Text), L"\u00D75");
    EXPECT_EQ(TextOf(*Named(Widget(L"YouTube-Super-Chat-Toast"), L"events.payment.formatted"), EK::Text),
              L"\u20B9500");
}

TEST(BuiltInTemplateFamilies, StreamWidgetAudienceWidgetsKeepTheirDesignSize)
{
    const Document& pill = Widget(L"Live-Viewer-Pill");
    // No scaling by 0.75 takes place here, so the numbers are the design values themselves. The
    // surface leaves a margin of 2 on each side: 2 + 172 + 2 = 176 and 2 + 40 + 2 = 44.
    EXPECT_EQ(pill.Width, 176u);
    EXPECT_EQ(pill.Height, 44u);
    // The pupil is centred in the eye: 14 + 15 / 2 and 19.5 + 4 / 2 both give 21.5, and vertically
    // both centres are at 22. Moving one means moving the other.
    ExpectBoxes(pill, {{L"Surface", 2, 2, 172, 40},
                       {L"Eye outline", 14, 17, 15, 10},
                       {L"Eye pupil", 19.5, 20, 4, 4},
                       {L"stats.broadcast.liveIndicator", 36, 14, 46, 16},
                       {L"stats.statistics.concurrentViewers", 88, 8, 73, 27}});
    // Half of the surface height of 40, so the ends of the pill are full half circles.
    EXPECT_EQ(EffectText(pill, Named(pill, L"Surface")->Id, L"Corner", FK::CornerAmount), L"20.000000");
    const Node* value = Named(pill, L"stats.statistics.concurrentViewers");
    EXPECT_EQ(TextOf(*value, EK::Text), L"1,248");
    EXPECT_EQ(TextOf(*value, EK::HorizontalAlign), L"Right");
    EXPECT_EQ(TextOf(*Named(pill, L"stats.broadcast.liveIndicator"), EK::Text), L"\u25CF LIVE");
    EXPECT_EQ(TextOf(*Named(pill, L"stats.broadcast.liveIndicator"), EK::Fill), L"#FFFF6374");

    const Document& bar = Widget(L"Audience-Bar");
    EXPECT_EQ(bar.Width, 246u);
    EXPECT_EQ(bar.Height, 56u);
    // The live indicator takes the label's place in the second column: it has the same y, width
    // and height as "Metric label" in the first. Both columns put their value at y 23 with a 94 x
    // 27 box.
    ExpectBoxes(bar, {{L"Metric label", 34, 9, 76, 16},
                      {L"stats.statistics.totalViews", 14, 23, 94, 27},
                      {L"Metric divider", 116, 12, 1, 32},
                      {L"stats.broadcast.liveIndicator", 125, 9, 76, 16},
                      {L"stats.statistics.concurrentViewers", 125, 23, 94, 27}});
    // The eye marks the live viewer value, so two metrics still give a single outline.
    EXPECT_EQ(std::count_if(bar.Nodes.begin(), bar.Nodes.end(), [](const Node& n) { return n.Name == L"Eye outline"; }),
              1);

    const Document& reactions = Widget(L"Audience-Reactions");
    EXPECT_EQ(reactions.Width, 468u);
    EXPECT_EQ(reactions.Height, 56u);
    std::vector<double> dividers;
    std::vector<std::wstring> labels;
    // One pass in document order, so the lists show the columns from left to right. The live
    // indicator counts as a label because it heads its column.
    for (const Node& node : reactions.Nodes)
    {
        if (node.Name == L"Metric divider")
        {
            dividers.push_back(node.X);
        }
        if (node.Name == L"Metric label" || node.Name == L"stats.broadcast.liveIndicator")
        {
            labels.push_back(TextOf(node, EK::Text));
        }
    }
    // Four values need three dividers, placed 111 apart: 116, 227 and 338.
    EXPECT_EQ(dividers, (std::vector<double>{116, 227, 338}));
    EXPECT_EQ(labels, (std::vector<std::wstring>{L"VIEWS", L"\u25CF LIVE", L"LIKES", L"DISLIKES"}));
    // A data change pair per value, then the zoom-fade entrance and the exit.
    std::vector<std::wstring> expected;
    // Four values with two animations each, followed by the entrance and exit, make ten entries.
    // The order is the reverse of the capsule's, whose list starts with the entrance, so code must
    // not assume that index 0 is the entrance in each widget.
    for (int i = 0; i < 4; ++i)
    {
        expected.insert(expected.end(), {L"Data Change Out fade", L"Data Change In zoom-fade"});
    }
    expected.insert(expected.end(), {L"Transition In zoom-fade", L"Transition Out fade"});
    EXPECT_EQ(Storyboards(reactions), expected);
}

} // namespace
