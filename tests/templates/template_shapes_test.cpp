/*
 * Builds templates with the panel and text line helpers, finishes them, and reads the resulting
 * document to check what each family's rules produced. A helper returns the id of the node it
 * added, and that id is the key to everything else: the node record, its effects and its entrance
 * animation are looked up by it. The small query functions at the top do those lookups on the
 * snapshot taken from Finish, so helpers must run before Finish and queries after it.
 */
#include "runtime/motion/templates/TemplateShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{

namespace M = Orvex::Native::Motion;
using namespace Orvex::Native::Motion::Templates::Detail;
using EK = M::MotionTemplateElementPropertyKey;
using FK = M::MotionTemplateEffectPropertyKey;

// Returns a new builder on each call, so the nodes and effects of one case can't leak into the
// counts of the next.
TemplateBuilder Builder()
{
    return TemplateBuilder(L"Typography", L"Shape", L"orvex-built-in-shape", L"Shape", {});
}

// The "<absent>" marker keeps a property that was never written apart from one written with empty
// text. The first record with the key wins.
std::wstring Text(const M::MotionTemplateDocumentNodeRecord& node, EK key)
{
    for (const M::MotionTemplateElementPropertyRecord& p : node.Properties)
    {
        if (p.Key == key)
        {
            return p.Text;
        }
    }
    return L"<absent>";
}

// Keeps the effects in document order. Callers compare the whole list, so Stroke before Shadow is
// part of what is checked.
std::vector<std::wstring> EffectKinds(const M::MotionTemplateDocumentSnapshot& document, std::wstring_view node)
{
    std::vector<std::wstring> kinds;
    for (const M::MotionTemplateDocumentEffectRecord& e : document.Effects)
    {
        if (e.NodeId == node)
        {
            kinds.push_back(e.Kind);
        }
    }
    return kinds;
}

// The result points into the document's Animations, so the snapshot must outlive it. Null means
// the node has no "Transition In" animation, which is the expected answer for the guest panel.
const M::MotionTemplateDocumentAnimationRecord* Entrance(const M::MotionTemplateDocumentSnapshot& document,
                                                         std::wstring_view node)
{
    for (const M::MotionTemplateDocumentAnimationRecord& a : document.Animations)
    {
        if (a.TargetNodeId == node && a.Storyboard == L"Transition In")
        {
            return &a;
        }
    }
    return nullptr;
}

TEST(BuiltInTemplateBuilder, PanelsRoundByTheirFamilysRuleAndMoveInTheirWay)
{
    using Make = std::function<std::wstring(TemplateBuilder&, double)>;
    const struct
    {
        const char* family;
        Make make;
        // Whether a negative radius still gives a Corner effect. A radius of zero gives none in
        // any family here, and a positive one gives exactly one.
        bool negativeRounds;
        // Scale is the starting size as a share of the resting size; rise is how much lower the
        // panel starts, on top of the shift that scaling causes.
        double scale, rise; // 0: no entrance of its own
    } cases[] = {
        {"guest",
         [](TemplateBuilder& b, double r)
         { return GuestPanel(b, L"Name Surface", 24, 936, 720, 69, L"#F51A1D24", L"Primary", r); },
         false, 0, 0},
        {"typography",
         [](TemplateBuilder& b, double r) { return TypographyPanel(b, L"Panel", 100, 200, 500, 100, L"#F5000000", r); },
         true, 0.98, 8},
        {"scale",
         [](TemplateBuilder& b, double r)
         { return ScalePanel(b, L"Panel", 100, 200, 500, 100, L"#F5000000", r, 0.12); },
         true, 0.88, 0},
        {"timer",
         [](TemplateBuilder& b, double r) { return TimerPanel(b, L"Panel", 100, 200, 500, 100, L"#F5000000", r); },
         true, 0.96, 8},
    };
    for (const auto& c : cases)
    {
        // Zero, negative and positive cover the three branches of the rounding rule; only -4 tells
        // the guest panel from the others.
        for (const double radius : {0.0, -4.0, 12.0})
        {
            TemplateBuilder builder = Builder();
            const std::wstring id = c.make(builder, radius);
            const M::MotionTemplateDocumentSnapshot document = builder.Finish().Document;
            const bool rounds = radius > 0 || (radius < 0 && c.negativeRounds);
            const std::vector<std::wstring> kinds = EffectKinds(document, id);
            EXPECT_EQ(std::count(kinds.begin(), kinds.end(), L"Corner"), rounds ? 1 : 0) << c.family << " " << radius;
            const auto node =
                std::find_if(document.Nodes.begin(), document.Nodes.end(), [&id](const auto& n) { return n.Id == id; });
            ASSERT_NE(node, document.Nodes.end());
            // The conversion to std::string makes this a comparison of characters; two const char*
            // would be compared by address.
            if (std::string(c.family) == "guest")
            {
                EXPECT_EQ(Text(*node, EK::FillBrandColor), L"Primary") << radius;
                EXPECT_EQ(Entrance(document, id), nullptr);
                // The guest row has scale 0 and no entrance, so the keyframe checks below don't
                // apply to it.
                continue;
            }
            const M::MotionTemplateDocumentAnimationRecord* in = Entrance(document, id);
            ASSERT_NE(in, nullptr) << c.family;
            EXPECT_EQ(in->PresetId, L"custom-keyframe");
            EXPECT_DOUBLE_EQ(in->StartKeyframe.Width, 500 * c.scale) << c.family;
            // The panel shrinks about its centre, so half the lost height is added to the resting
            // Y of 200. Typography starts at 200 + 8 + (100 - 98) / 2 = 209, scale at 200 + 0 +
            // (100 - 88) / 2 = 206, timer at 200 + 8 + (100 - 96) / 2 = 210.
            EXPECT_DOUBLE_EQ(in->StartKeyframe.Y, 200 + c.rise + (100 - 100 * c.scale) / 2) << c.family;
        }
    }
}

TEST(BuiltInTemplateBuilder, TextLinesBindTheirNamePinTheirFaceAndContrastByFamily)
{
    TemplateBuilder builder = Builder();
    const std::wstring title = TypographyTextLine(builder, L"Title", L"Breaking", 100, 100, 800, 80, 48, L"#FFFFFFFF",
                                                  L"Left", L"Georgia", L"Bold");
    const std::wstring other = TypographyTextLine(builder, L"Subtitle", L"More", 100, 200, 800, 60, 30, L"#FF202127",
                                                  L"Left", L"Georgia", L"Normal");
    const std::wstring scale =
        ScaleTextLine(builder, L"Score", L"3", 100, 300, 200, 80, 60, L"#FFFFFFFF", L"Center", 0.2, L"Text 3D");
    const std::wstring timer = TimerTextLine(builder, L"Label", L"Starting soon", 100, 400, 600, 60, 40, L"#FFFFFFFF");
    const std::wstring countdown = TimerCountdown(builder, 100, 500, 600, 120, 96, L"#FFFFFFFF");
    const M::MotionTemplateDocumentSnapshot document = builder.Finish().Document;
    // Returns a copy of the record, and dereferences the search result directly, so the id must be
    // one that this builder handed out.
    const auto node = [&document](const std::wstring& id) {
        return *std::find_if(document.Nodes.begin(), document.Nodes.end(), [&id](const auto& n) { return n.Id == id; });
    };

    const struct
    {
        // Refers to the id strings declared above, which outlive the table.
        const std::wstring& id;
        const wchar_t* font;
        const wchar_t* weight;
        const wchar_t* align;
        // Expected kinds in document order. The white typography title gets a stroke and a shadow
        // while the dark subtitle gets neither; the timer lines are white too and get none, so
        // colour alone doesn't decide.
        std::vector<std::wstring> effects;
        double delay;
    } cases[] = {
        {title, L"Georgia", L"Bold", L"Left", {L"Stroke", L"Shadow"}, 0.36},
        {other, L"Georgia", L"Normal", L"Left", {}, 0.44},
        {scale, L"Arial", L"Bold", L"Center", {L"Stroke", L"Shadow"}, 0.5},
        {timer, L"Arial", L"Bold", L"Center", {}, 0.4},
        {countdown, L"Consolas", L"Bold", L"Center", {}, 0.35},
    };
    for (const auto& c : cases)
    {
        // Binding the returned copy to a const reference keeps it alive to the end of the loop
        // body.
        const M::MotionTemplateDocumentNodeRecord& n = node(c.id);
        EXPECT_EQ(Text(n, EK::Font), c.font) << n.Name;
        EXPECT_EQ(Text(n, EK::Style), L"Normal") << n.Name;
        EXPECT_EQ(Text(n, EK::Weight), c.weight) << n.Name;
        EXPECT_EQ(Text(n, EK::HorizontalAlign), c.align) << n.Name;
        EXPECT_EQ(EffectKinds(document, c.id), c.effects) << n.Name;
        const M::MotionTemplateDocumentAnimationRecord* in = Entrance(document, c.id);
        ASSERT_NE(in, nullptr) << n.Name;
        // The tolerance absorbs binary rounding of decimals such as 0.36.
        EXPECT_NEAR(in->DelaySeconds, c.delay, 1e-12) << n.Name;
    }
    EXPECT_EQ(node(scale).ElementKind, L"Text 3D");
    EXPECT_EQ(node(countdown).Name, L"Countdown");
    EXPECT_EQ(node(countdown).ElementKind, L"Countdown Timer");
    // Every line but the countdown is bound to the field of its name, its text the default.
    ASSERT_EQ(document.DataFields.size(), 4u);
    EXPECT_EQ(document.DataFields[0].Key, L"Title");
    EXPECT_EQ(document.DataFields[0].Name, L"Title");
    EXPECT_EQ(document.DataFields[0].DefaultValue, L"Breaking");
    EXPECT_EQ(node(title).DataFieldId, document.DataFields[0].Id);
    // Fields follow the order of the calls: Title, Subtitle, Score, Label. Index 3 is therefore
    // the timer's label, and the countdown made after it has added nothing.
    EXPECT_EQ(document.DataFields[3].Key, L"Label");
    EXPECT_EQ(node(countdown).DataFieldId, L"");
}

} // namespace
