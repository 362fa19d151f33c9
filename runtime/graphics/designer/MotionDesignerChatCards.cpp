#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/designer/MotionDesignerTextLayoutEffects.h"

#include <algorithm>
#include <cmath>
#include <mutex>

// The chat card and ticker steps of the text layout effects.
namespace Orvex::Native::Graphics::MotionDesignerComposition::Detail
{
namespace
{

struct LayerBox
{
    double x = 0.0;
    double y = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};

LayerBox LayerBoxOf(const MotionDesignerRenderElement& element)
{
    const double x = element.x - element.runtimeOffsetX;
    const double y = element.y - element.runtimeOffsetY;
    return {x, y, x + element.width, y + element.height};
}

// Grows a card to its content and to the measured height of its message texts.
void GrowCard(MotionDesignerRenderState& state, MotionDesignerRenderCardRegion& card, double sx, double sy,
              TextLayoutMetricsCache& cache, const MeasureTextFunction& measure)
{
    const std::uint64_t count = state.elements.size();
    if (card.firstElementIndex > count || card.elementCount > count - card.firstElementIndex)
        throw GraphicsException("Motion chat card element range is invalid.", 0);
    const auto begin = state.elements.begin() + static_cast<std::ptrdiff_t>(card.firstElementIndex);
    const auto end = begin + static_cast<std::ptrdiff_t>(card.elementCount);
    const double canvasHeight = state.canvasHeight;
    const double cardY = card.cardY;

    double cardHeight = card.cardHeight;
    const auto limitHeight = [&](double height) { return std::max(1.0, std::min(std::ceil(height), canvasHeight)); };
    for (auto it = begin; it != end; ++it)
        if (it->visible)
            cardHeight = limitHeight(std::max(cardHeight, (it->y - it->runtimeOffsetY - cardY) + it->height));

    for (const std::wstring& textId : card.cardTexts)
    {
        const auto found = std::find_if(begin, end, [&](const auto& e) { return e.id == textId; });
        if (found == end || !found->visible || found->kind != 4)
            continue;
        const MotionDesignerRenderElement e = *found;
        const double localY = e.y - e.runtimeOffsetY - cardY;
        const double below = std::max(0.0, cardHeight - localY - e.height);
        const double roomHeight = std::max(1.0, canvasHeight - localY - below);

        MotionDesignerRenderElement probe = e;
        probe.x = probe.y = 0.0;
        probe.height = 8192.0;
        probe.wordWrap = true;
        probe.verticalAlign = L"Top";
        double textHeight = MeasuredHeight(cache.Resolve(probe, sx, sy, measure), false);
        if (textHeight > roomHeight)
        {
            found->fontSize = ShrinkFontSize(e.fontSize, [&](double size) {
                probe.fontSize = size;
                return MeasuredHeight(cache.Resolve(probe, sx, sy, measure), false) <= roomHeight;
            });
            textHeight = roomHeight;
        }
        found->wordWrap = true;
        const double growth = std::max(0.0, std::ceil(textHeight) - e.height);
        found->height += growth;
        if (!(growth > 0.0))
            continue;

        const LayerBox text = LayerBoxOf(e);
        for (auto it = begin; it != end; ++it)
        {
            if (it == found)
                continue;
            const LayerBox box = LayerBoxOf(*it);
            const bool background = (it->kind == 1 || it->kind == 8) && box.x <= text.x + 0.5 &&
                                    box.right >= text.right - 0.5 && box.y <= text.y + 0.5 &&
                                    box.bottom >= std::min(cardY + cardHeight, text.bottom) - 0.5;
            if (background)
                it->height += growth;
            else if (box.y >= text.bottom - 0.5)
                it->y += growth;
        }
        cardHeight = std::min(cardHeight + growth, canvasHeight);
    }
    card.cardHeight = static_cast<std::uint32_t>(cardHeight);
}

void StackCards(MotionDesignerRenderState& state)
{
    const std::wstring& direction = state.cardDirection;
    const bool vertical = direction == L"up" || direction == L"down";
    const bool reversed = direction == L"up" || direction == L"left";
    const double room = vertical ? state.canvasHeight : state.canvasWidth;
    const double spacing = state.cardGap;
    auto& cards = state.cardRegions;
    const auto extentOf = [&](const MotionDesignerRenderCardRegion& card) {
        return static_cast<double>(vertical ? card.cardHeight : card.cardWidth);
    };

    double used = 0.0;
    std::size_t firstKept = cards.size();
    while (firstKept > 0)
    {
        const double next = used + (used > 0.0 ? spacing : 0.0) + extentOf(cards[firstKept - 1]);
        if (next > room + 0.5)
            break;
        used = next;
        --firstKept;
    }
    for (std::size_t c = 0; c < firstKept; ++c)
        for (std::uint64_t k = 0; k < cards[c].elementCount; ++k)
            state.elements[cards[c].firstElementIndex + k].visible = false;
    cards.erase(cards.begin(), cards.begin() + static_cast<std::ptrdiff_t>(firstKept));

    double offset = reversed ? room - used : 0.0;
    for (MotionDesignerRenderCardRegion& card : cards)
    {
        const double along = std::round(offset);
        const double originX = vertical ? 0.0 : along;
        const double originY = vertical ? along : 0.0;
        const double dx = originX - card.cardX;
        const double dy = originY - card.cardY;
        const double right = originX + card.cardWidth;
        const double bottom = originY + card.cardHeight;
        for (std::uint64_t k = 0; k < card.elementCount; ++k)
        {
            MotionDesignerRenderElement& e = state.elements[card.firstElementIndex + k];
            e.x += dx;
            e.y += dy;
            if (e.hasClip)
            {
                e.clipLeft += dx;
                e.clipRight += dx;
                e.clipTop += dy;
                e.clipBottom += dy;
            }
            else
            {
                e.clipLeft = originX;
                e.clipTop = originY;
                e.clipRight = right;
                e.clipBottom = bottom;
            }
            e.hasClip = true;
            e.clipLeft = std::max(e.clipLeft, originX);
            e.clipTop = std::max(e.clipTop, originY);
            e.clipRight = std::min(e.clipRight, right);
            e.clipBottom = std::min(e.clipBottom, bottom);
        }
        card.cardX = static_cast<std::uint32_t>(originX);
        card.cardY = static_cast<std::uint32_t>(originY);
        offset += extentOf(card) + spacing;
    }
}

// The runs of one ticker element, taken from its feed; scrolled-out messages leave it.
std::vector<Core::MotionTickerFeed::Run> TickerRuns(MotionDesignerRenderElement& element, double sx, double sy,
                                                    TextLayoutMetricsCache& cache, const MeasureTextFunction& measure)
{
    const bool vertical = element.tickerDirection == L"Up" || element.tickerDirection == L"Down";
    const bool reversed = element.tickerDirection == L"Right" || element.tickerDirection == L"Down";
    const double length = vertical ? element.height : element.width;
    const double scrolled = element.tickerDistance;
    const double windowEnd = scrolled + length;
    // A window that never ends would repeat a looping text without end.
    const bool drawable = std::isfinite(windowEnd);
    const double gap = std::max(element.tickerGap, 0.0);
    const bool loop = element.tickerLoop != 0;

    std::vector<Core::MotionTickerFeed::Run> runs;
    Core::MotionTickerFeed& feed = *element.tickerFeed;
    const std::lock_guard lock(feed.mutex);
    double cursor = feed.cursor;
    double newCursor = cursor;
    std::size_t dropCount = 0;
    const std::size_t count = feed.messages.size();
    MotionDesignerRenderElement probe = element;
    probe.tickerFeed.reset();
    for (std::size_t u = 0; u < count; ++u)
    {
        const Core::MotionTickerFeed::Message& message = feed.messages[u];
        double textLength = 0.0;
        if (!message.text.empty())
        {
            probe.text = message.text;
            const Text::LayoutBounds b = cache.Resolve(probe, sx, sy, measure);
            textLength = std::max(1.0, vertical ? b.maxY - b.minY : b.maxX - b.minX);
        }
        if (u > 0 && cursor <= scrolled)
        {
            newCursor = cursor;
            dropCount = u;
        }
        const double advance = std::max(1.0, gap + textLength);
        const bool last = u + 1 == count;
        double nextStart = 0.0;
        double first = cursor;
        bool repeating = false;
        if (!last)
        {
            const double next = feed.messages[u + 1].distance + length;
            if (loop && textLength > 0.0)
            {
                nextStart = cursor + std::max(1.0, std::ceil((next - cursor) / advance)) * advance;
                first = cursor + std::max(0.0, std::floor((scrolled - cursor - textLength) / advance)) * advance;
                repeating = true;
            }
            else
            {
                nextStart = std::max(next, cursor + advance);
            }
        }
        else
        {
            nextStart = std::max(0.0, cursor + advance);
            if (loop && textLength > 0.0)
            {
                first = cursor + std::max(0.0, std::floor((scrolled - cursor - textLength) / advance)) * advance;
                repeating = true;
            }
        }

        if (drawable && textLength > 0.0 && first < windowEnd && (last || first < nextStart))
        {
            std::vector<double> offsets;
            for (double p = first; p < windowEnd && (last || p < nextStart); p += advance)
            {
                const double offset = p - scrolled;
                if (offset + textLength > 0.0)
                    offsets.push_back(reversed ? length - offset - textLength : offset);
                if (!repeating)
                    break;
            }
            if (!offsets.empty())
                runs.push_back({message.text, message.sequence, std::move(offsets)});
        }
        if (windowEnd <= nextStart || last)
            break;
        cursor = nextStart;
    }
    feed.messages.erase(feed.messages.begin(), feed.messages.begin() + static_cast<std::ptrdiff_t>(dropCount));
    feed.cursor = newCursor;
    return runs;
}

} // namespace

void ResolveChatCards(MotionDesignerRenderState& state, double horizontalScale, double verticalScale,
                      TextLayoutMetricsCache& cache, const MeasureTextFunction& measure)
{
    for (MotionDesignerRenderCardRegion& card : state.cardRegions)
        GrowCard(state, card, horizontalScale, verticalScale, cache, measure);
    StackCards(state);
}

void ResolveTickers(MotionDesignerRenderState& state, double horizontalScale, double verticalScale,
                    TextLayoutMetricsCache& cache, const MeasureTextFunction& measure)
{
    std::vector<MotionDesignerRenderElement> elements;
    elements.reserve(state.elements.size());
    for (MotionDesignerRenderElement& element : state.elements)
    {
        if (!element.tickerFeed)
        {
            elements.push_back(std::move(element));
            continue;
        }
        const std::vector<Core::MotionTickerFeed::Run> runs =
            TickerRuns(element, horizontalScale, verticalScale, cache, measure);
        element.tickerFeed.reset();
        for (const Core::MotionTickerFeed::Run& run : runs)
        {
            MotionDesignerRenderElement& copy = elements.emplace_back(element);
            copy.id = element.id + L"::ticker-" + std::to_wstring(run.sequence);
            copy.text = run.text;
            copy.tickerTextOffsets = run.offsets;
        }
    }
    state.elements = std::move(elements);
}

} // namespace Orvex::Native::Graphics::MotionDesignerComposition::Detail
