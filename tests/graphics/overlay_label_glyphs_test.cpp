// Labels of the preview overlay: outline text and colour glyphs (emoji), which exist
// only as pictures and need the device of the frame to be decoded.

#include "runtime/graphics/composition/GeneratedColorSources.h"
#include "runtime/graphics/composition/PreviewOverlay.h"
#include "tests/graphics/support/BackendFixture.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;

namespace
{

constexpr std::uint32_t kWidth = 128;
constexpr std::uint32_t kHeight = 48;

// A white label of 28 points in the box (left, top, width, height) of the target.
PreviewOverlay::Command Label(std::wstring text, double x, double y, double w, double h)
{
    PreviewOverlay::Command label;
    label.Kind = PreviewOverlay::TextLabel;
    label.Text = std::move(text);
    label.Color = 0xFFFFFFFFu;
    label.TextX = x;
    label.TextY = y;
    label.TextWidth = w;
    label.TextHeight = h;
    label.TextSize = 28;
    label.Vertices = GeneratedSources::PixelRectVertices(kWidth, kHeight, x, y, x + w, y + h);
    return label;
}

struct Counts
{
    std::size_t white = 0;    // outline text
    std::size_t coloured = 0; // far from grey: only a colour glyph's picture
    std::size_t outsideBox = 0;
};

Counts Count(const std::vector<std::uint8_t>& bgra, std::uint32_t boxLeft, std::uint32_t boxRight)
{
    Counts counts;
    for (std::uint32_t y = 0; y < kHeight; ++y)
    {
        for (std::uint32_t x = 0; x < kWidth; ++x)
        {
            const std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * 4;
            const int b = bgra[at];
            const int g = bgra[at + 1];
            const int r = bgra[at + 2];
            const bool lit = r + g + b > 60;
            if (lit && (x < boxLeft || x >= boxRight))
            {
                ++counts.outsideBox;
            }
            counts.white += r > 200 && g > 200 && b > 200 ? 1 : 0;
            counts.coloured += std::max({std::abs(r - g), std::abs(g - b), std::abs(r - b)}) > 80 ? 1 : 0;
        }
    }
    return counts;
}

class OverlayLabelGlyphs : public BackendTest
{
protected:
    std::vector<std::uint8_t> Draw(const PreviewOverlay::Command& label, bool withDevice)
    {
        auto target = FrameTarget(kWidth, kHeight);
        FrameEncoder& encoder = backend->Encoder(*device);
        encoder.Begin(*target, {0, 0, 0, 1});
        backend->DrawOverlayLabel(withDevice ? device.get() : nullptr, encoder, label, kWidth, kHeight);
        encoder.Submit();
        CommitAndWait(*target);
        return target->Texture()->ReadBack();
    }
};

} // namespace

TEST_F(OverlayLabelGlyphs, ColourGlyphsAreDrawnInTheirColoursInsideTheLabelBox)
{
    struct Case
    {
        const char* name;
        std::wstring text;
        bool withDevice;
        // Unchecked for the emoji alone: its picture has white in it.
        std::optional<bool> outline;
        bool colour;
    };
    const std::vector<Case> cases{
        {"digits and an emoji", L"7\U0001F600", true, true, true},
        {"an emoji alone", L"\U0001F600", true, std::nullopt, true},
        {"digits alone", L"77 px", true, true, false},
        {"without a device the emoji is skipped, the digit stays", L"7\U0001F600", false, true, false},
    };
    for (const Case& c : cases)
    {
        // The box ends at x = 64: whatever the glyphs would reach beyond is clipped.
        const Counts counts = Count(Draw(Label(c.text, 8, 4, 56, 40), c.withDevice), 8, 64);
        if (c.outline)
        {
            EXPECT_EQ(counts.white > 0, *c.outline) << c.name;
        }
        EXPECT_EQ(counts.coloured > 20, c.colour) << c.name << ": " << counts.coloured;
        EXPECT_EQ(counts.outsideBox, 0u) << c.name;
    }
}

TEST_F(OverlayLabelGlyphs, ALabelOutsideTheTargetOrWithoutTextDrawsNothing)
{
    const std::vector<PreviewOverlay::Command> labels{
        Label(L"7\U0001F600", 130, 4, 56, 40),
        Label(L"", 8, 4, 56, 40),
        Label(L"7\U0001F600", 8, 4, 0.5, 40),
    };
    for (std::size_t i = 0; i < labels.size(); ++i)
    {
        const Counts counts = Count(Draw(labels[i], true), 0, kWidth);
        EXPECT_EQ(counts.white + counts.coloured, 0u) << i;
    }
}
