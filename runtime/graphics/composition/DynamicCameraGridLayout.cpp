/*
 * Computes the slot rectangles of a grid container in pixels. It limits the margin, tries each row
 * count from 1 to the slot count and keeps the cheapest shape, lays out equal cells by alignment,
 * then insets each cell for padding and gap and gives the slots one common avatar size. Sizes are
 * floored at 1 pixel on the way, so a zero dimension or a huge margin still yields a usable
 * rectangle.
 */
#include "DynamicCameraGridLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Orvex::Native::Core
{

namespace
{

constexpr double kTouch = 0.0001;

// Offset of a span of `used` in `available` by a 0 left/top, 1 centre, 2 right/bottom code.
double AlignOffset(std::uint32_t alignment, double available, double used) noexcept
{
    if (alignment == 0)
    {
        return 0.0;
    }
    // A span larger than the space gets offset 0 instead of a negative one; codes other than 0 and
    // 2 centre.
    return std::max(available - used, 0.0) * (alignment == 2 ? 1.0 : 0.5);
}

} // namespace

std::vector<DynamicCameraGridSlotRect> BuildDynamicCameraGridSlotLayout(const DynamicCameraGridSettings& settings,
                                                                       std::uint32_t referenceWidth,
                                                                       std::uint32_t referenceHeight)
{
    const std::uint32_t count = std::max(std::min(settings.ParticipantCount, 12u), 1u);
    const double n = count;
    const double w = settings.Width;
    const double h = settings.Height;
    const double refW = referenceWidth == 0 ? 1.0 : static_cast<double>(referenceWidth);
    const double refH = referenceHeight == 0 ? 1.0 : static_cast<double>(referenceHeight);
    const double aspect = std::max(refW / refH, 0.000001);

    // The cap leaves at least one pixel per slot along the shorter side: for 100 x 40 and 4 slots
    // it is (40 - 4) / 2 = 18, which leaves 64 x 4.
    const double margin = std::min(settings.ContainerMargin, std::max((std::min(w, h) - n) / 2.0, 0.0));
    const double aw = std::max(w - 2.0 * margin, 1.0);
    const double ah = std::max(h - 2.0 * margin, 1.0);
    const bool narrow = aw / ah < aspect;

    std::uint32_t rows = 1;
    std::uint32_t columns = count;
    double bestCost = std::numeric_limits<double>::infinity();
    for (std::uint32_t r = 1; r <= count; ++r)
    {
        // Columns are rounded up so that every slot has a cell: 5 slots in 2 rows need 3 columns.
        const std::uint32_t c = (count + r - 1) / r;
        const double slotHeight = std::min(ah / r, aw / c / aspect);
        const double wasteX = std::max(aw - c * aspect * slotHeight, 0.0) / aw;
        const double wasteY = std::max(ah - r * slotHeight, 0.0) / ah;
        // Slot height dominates; the small terms for empty cells, unused area and shape settle
        // near ties. With 4 slots in 1920 x 1080 at 16:9, one to four rows give heights 270, 540,
        // 360 and 270, so 2 x 2 wins.
        const double cost = -slotHeight + 0.01 * (static_cast<double>(r) * c - n) / n +
                            0.001 * (1.0 - n * aspect * slotHeight * slotHeight / (aw * ah)) +
                            0.001 * (wasteX + wasteY) + 0.0001 * (narrow ? c : r);
        // A later shape must be better by more than the tolerance, so a tie keeps the one with
        // fewer rows.
        if (cost + 0.000001 < bestCost)
        {
            bestCost = cost;
            rows = r;
            columns = c;
        }
    }

    double cw = std::max(aw / columns, 1.0);
    double ch = std::max(ah / rows, 1.0);
    if (settings.SlotFitMode == 1)
    {
        const double scale = std::min(cw / refW, ch / refH);
        cw = std::max(scale * refW, 1.0);
        ch = std::max(scale * refH, 1.0);
    }
    const double originX = AlignOffset(settings.HorizontalAlignment, aw, columns * cw) + margin;
    const double originY = AlignOffset(settings.VerticalAlignment, ah, rows * ch) + margin;

    std::vector<DynamicCameraGridSlotRect> slots(count);
    for (std::uint32_t index = 0; index < count; ++index)
    {
        const std::uint32_t row = index / columns;
        const std::uint32_t column = index % columns;
        const std::uint32_t inRow = std::min(count - row * columns, columns);
        // A short last row is aligned on its own: 3 slots in a 2 x 2 grid of 960 pixel cells,
        // centred, shift the third by (1920 - 960) / 2 = 480.
        const double rowShift = AlignOffset(settings.HorizontalAlignment, columns * cw, inRow * cw);
        slots[index] = {column * cw + rowShift + originX, row * ch + originY, cw, ch, 0.0};
    }

    const double g = std::min(cw, ch);
    const double padding = std::min(std::max((g - 1.0) / 2.0, 0.0), settings.ContainerPadding);
    const double gap = std::min(std::max(g - 1.0, 0.0), settings.Gap);
    // Neighbours are judged on the untouched cells, because the loop below shrinks the slots one
    // after another.
    const std::vector<DynamicCameraGridSlotRect> cells = slots;
    const auto near = [](double a, double b) { return std::abs(a - b) <= kTouch; };
    const auto overlaps = [](double a0, double a1, double b0, double b1) {
        return std::max(a0, b0) + kTouch < std::min(a1, b1);
    };
    for (std::uint32_t index = 0; index < count; ++index)
    {
        const DynamicCameraGridSlotRect& cell = cells[index];
        bool left = false, right = false, top = false, bottom = false;
        for (std::uint32_t other = 0; other < count; ++other)
        {
            if (other == index)
            {
                continue;
            }
            const DynamicCameraGridSlotRect& o = cells[other];
            const bool vertical = overlaps(cell.Y, cell.Y + cell.Height, o.Y, o.Y + o.Height);
            const bool horizontal = overlaps(cell.X, cell.X + cell.Width, o.X, o.X + o.Width);
            left = left || (vertical && near(o.X + o.Width, cell.X));
            right = right || (vertical && near(o.X, cell.X + cell.Width));
            top = top || (horizontal && near(o.Y + o.Height, cell.Y));
            bottom = bottom || (horizontal && near(o.Y, cell.Y + cell.Height));
        }
        // Facing sides share padding and gap: padding 10 and gap 20 inset each by 15, leaving 30
        // between two slots and 10 at an outer edge.
        const double touching = padding / 2.0 + gap / 2.0;
        const double insetLeft = left ? touching : padding;
        const double insetRight = right ? touching : padding;
        const double insetTop = top ? touching : padding;
        const double insetBottom = bottom ? touching : padding;
        DynamicCameraGridSlotRect& slot = slots[index];
        // Scales the insets down so that at least 1 pixel remains. A cell 9 wide with insets 6 and
        // 6 gets the factor 8 / 12, loses 8 and keeps 1.
        const double kx = std::min((slot.Width - 1.0) / std::max(insetLeft + insetRight, 1.0), 1.0);
        const double ky = std::min((slot.Height - 1.0) / std::max(insetTop + insetBottom, 1.0), 1.0);
        slot.X += insetLeft * kx;
        slot.Width -= (insetLeft + insetRight) * kx;
        slot.Y += insetTop * ky;
        slot.Height -= (insetTop + insetBottom) * ky;
    }

    // The smallest slot decides for all, since insets differ with the number of neighbours and
    // avatars should match in size.
    double avatar = 0.42 * g;
    for (const DynamicCameraGridSlotRect& slot : slots)
    {
        avatar = std::min(avatar, 0.42 * std::min(slot.Width, slot.Height));
    }
    for (DynamicCameraGridSlotRect& slot : slots)
    {
        slot.AvatarSize = avatar;
    }
    return slots;
}

} // namespace Orvex::Native::Core
