#include "runtime/motion/assets/MotionSourceAssets.h"
#include "runtime/motion/templates/TemplateBuilder.h"
#include "runtime/motion/templates/TemplateShapes.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

namespace M = Orvex::Native::Motion;
using namespace Orvex::Native::Motion::Templates::Detail;
using EK = M::MotionTemplateElementPropertyKey;
using FK = M::MotionTemplateEffectPropertyKey;
using PK = M::MotionAnimationParameterKey;
using Node = M::MotionTemplateDocumentNodeRecord;

double NumberOf(const Node& node, EK key)
{
    for (const auto& p : node.Properties)
    {
        if (p.Key == key)
        {
            return p.Number;
        }
    }
    return NAN;
}

std::wstring EffectText(const M::MotionTemplateDocumentSnapshot& d, const std::wstring& nodeId, std::wstring_view kind,
                        FK key)
{
    for (const auto& e : d.Effects)
    {
        if (e.NodeId == nodeId && e.Kind == kind)
        {
            for (const auto& p : e.Properties)
            {
                if (p.Key == key)
                {
                    return p.Text;
                }
            }
        }
    }
    return L"<none>";
}

class BuiltInTemplateWidgetBuilder : public ::testing::Test
{
protected:
    M::MotionTemplateAuthoringRenderSettings settings_{};
    TemplateBuilder builder_{L"Widgets", L"Probe", L"orvex-probe", L"Probe", settings_};
};

TEST_F(BuiltInTemplateWidgetBuilder, CompactWidgetScalesCanvasElementsSizesAndCorners)
{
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
    EXPECT_EQ(s->X, 9);
    EXPECT_EQ(s->Y, 9);
    EXPECT_EQ(s->Width, 312);
    EXPECT_EQ(s->Height, 87);
    EXPECT_EQ(NumberOf(*s, EK::X), 9);
    EXPECT_EQ(NumberOf(*s, EK::Height), 87);
    EXPECT_EQ(EffectText(d, surface, L"Corner", FK::CornerAmount), L"13.500000");
    EXPECT_EQ(EffectText(d, surface, L"Corner", FK::Corner3Amount), L"13.500000");
    EXPECT_EQ(NumberOf(*builder_.FindNode(count), EK::Size), 33);
}

TEST_F(BuiltInTemplateWidgetBuilder, CompactWidgetTruncatesTowardZero)
{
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
    builder_.Bind(corner, L"PlatformIcon", L"Icon", M::Sources::PlatformChatIconPath(L"YouTube"), L"ImagePath",
                  L"Image");
    const std::wstring twitch =
        builder_.Image(L"Twitch Icon", 100, 40, 50, 50, M::Sources::PlatformChatIconPath(L"Twitch"));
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
    EXPECT_DOUBLE_EQ(n->X, 75 - 4.75);
    EXPECT_DOUBLE_EQ(n->Y, 30 - 1.25);
}

void CompactUnderADecimalCommaLocale()
{
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
    {
        std::exit(2);
    }
    const M::MotionTemplateAuthoringRenderSettings settings{};
    TemplateBuilder b(L"Widgets", L"Probe", L"orvex-probe", L"Probe", settings);
    const std::wstring surface = b.Rectangle(L"Surface", 0, 0, 100, 100, L"#FF101010", 0, 100);
    b.Corner(surface, 58);
    b.CompactWidget();
    std::exit(EffectText(b.Document(), surface, L"Corner", FK::CornerAmount) == L"43.500000" ? 0 : 1);
}

TEST_F(BuiltInTemplateWidgetBuilder, CompactWidgetCornersIgnoreTheProcessLocale)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CompactUnderADecimalCommaLocale(), testing::ExitedWithCode(0), "");
}

TEST_F(BuiltInTemplateWidgetBuilder, WidgetPlatformBindsOnlyTheUniversalIcon)
{
    builder_.WidgetPlatform(L"Twitch", 35, 39, 50, false, L"stats.platform.icon");
    const Node& own = builder_.Document().Nodes.back();
    EXPECT_EQ(own.Name, L"Platform Icon");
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
    const Node& universal = builder_.Document().Nodes.back();
    EXPECT_EQ(universal.Name, L"stats.platform.icon");
    EXPECT_TRUE(builder_.Document().DataFields.empty());
}

TEST_F(BuiltInTemplateWidgetBuilder, WidgetMotionAndParametersFollowTheStyle)
{
    // No animation yet: nothing to attach to.
    builder_.AnimationParameter(PK::Travel, 7);
    EXPECT_TRUE(builder_.Document().Animations.empty());

    struct Case
    {
        int Style;
        const wchar_t* Preset;
        std::vector<M::MotionAnimationParameterOverride> Parameters;
    };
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
        TemplateBuilder b(L"Widgets", L"Probe", L"orvex-probe", L"Probe", settings_);
        b.WidgetMotion(c.Style);
        const auto& animations = b.Document().Animations;
        ASSERT_EQ(animations.size(), 2u);
        EXPECT_EQ(animations[0].Storyboard, L"Transition In");
        EXPECT_EQ(animations[0].TargetNodeId, b.ContentNodeId());
        EXPECT_EQ(animations[0].PresetId, c.Preset);
        EXPECT_EQ(animations[0].Parameters, c.Parameters);
        EXPECT_EQ(animations[1].Storyboard, L"Transition Out");
        EXPECT_EQ(animations[1].Parameters,
                  (std::vector<M::MotionAnimationParameterOverride>{{PK::HiddenOpacity, 0}, {PK::ShownOpacity, 100}}));
    }
    // The same key twice keeps both pairs, in order.
    builder_.WidgetValueMotion(builder_.ContentNodeId());
    builder_.AnimationParameter(PK::Origin, 1);
    const auto& last = builder_.Document().Animations.back();
    EXPECT_EQ(last.Storyboard, L"Data Change In");
    ASSERT_EQ(last.Parameters.size(), 6u);
    EXPECT_EQ(last.Parameters.front().Key, PK::Origin);
    EXPECT_EQ(last.Parameters.back(), (M::MotionAnimationParameterOverride{PK::Origin, 1}));
    EXPECT_EQ(last.Parameters[3], (M::MotionAnimationParameterOverride{PK::HiddenOpacity, 15}));
}

} // namespace
