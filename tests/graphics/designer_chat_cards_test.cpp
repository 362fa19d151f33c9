/*
 * Checks how layout effects that depend on measured text rearrange a render state: chat cards are
 * selected, stacked, clipped and grown, and a ticker gives way to elements for the messages in
 * view. The tests build a state by hand, run ResolveTextLayoutEffects on it and read the outcome
 * from the same state, which is changed in place. A table of text sizes replaces font measuring,
 * so the expected positions follow from plain sums. Ticker tests publish into a feed shared by the
 * test and the element, which lets them also check what the call leaves queued.
 */
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/designer/MotionDesignerTextLayoutEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::MotionDesignerComposition;

// Texts measure as the table says; anything else is ten units per character and
// one line of 20.
struct TableText
{
    std::map<std::wstring, Text::LayoutBounds> bounds;
    int layouts = 0;

    // The returned function keeps a pointer to this table, so the table must outlive it. Entries
    // added to the table afterwards are still found, because the lookup runs on each call.
    MeasureTextFunction Function()
    {
        return [this](const MotionDesignerRenderElement& element) {
            ++layouts;
            if (const auto found = bounds.find(element.text); found != bounds.end())
                return found->second;
            // The width follows the character count: "hello" without an entry measures 50 by 20.
            return Text::LayoutBounds{0, 0, 10.0 * element.text.size(), 20, 0};
        };
    }
};

MotionDesignerRenderElement Element(std::wstring id, std::int32_t kind, double x, double y, double w, double h)
{
    MotionDesignerRenderElement element;
    element.id = std::move(id);
    element.kind = kind;
    element.x = x;
    element.y = y;
    element.width = w;
    element.height = h;
    return element;
}

// Cards of one background rectangle each, stacked in the element list.
MotionDesignerRenderState Cards(std::uint32_t count, std::uint32_t height, const wchar_t* direction,
                                std::uint32_t canvasHeight = 700)
{
    MotionDesignerRenderState state;
    state.canvasWidth = 1000;
    state.canvasHeight = canvasHeight;
    state.cardDirection = direction;
    state.cardGap = 10;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        state.elements.push_back(Element(L"card" + std::to_wstring(i), 1, 0, 0, 300, height));
        MotionDesignerRenderCardRegion& card = state.cardRegions.emplace_back();
        // Key, element index and list position agree here, so the key of a surviving card also
        // tells which element belongs to it.
        card.cardKey = i;
        card.cardWidth = 300;
        card.cardHeight = height;
        card.firstElementIndex = i;
        card.elementCount = 1;
    }
    return state;
}

// A failed ASSERT leaves just this helper, and the calling test goes on with an unresolved state.
// The cache is new on each call because MessagesGrowTheirCards measures one text at two different
// sizes; a kept measurement could answer the second call with the first size.
void Resolve(MotionDesignerRenderState& state, TableText& text)
{
    TextLayoutMetricsCache cache;
    ASSERT_TRUE(HasTextLayoutEffects(state));
    ResolveTextLayoutEffects(state, 1, 1, cache, text.Function());
}

// Room is given out from the last card in the list backwards. A dropped card loses its region,
// while its element stays in the list hidden, so the indices of the other elements keep their
// meaning.
TEST(DesignerChatCards, KeepTheNewestCardsThatFitAndStackThem)
{
    TableText text;
    MotionDesignerRenderState up = Cards(3, 300, L"up");
    Resolve(up, text);
    // 300 + 10 + 300 = 610 fits in 700; a third card does not.
    ASSERT_EQ(up.cardRegions.size(), 2u);
    EXPECT_EQ(up.cardRegions[0].cardKey, 1u);
    EXPECT_EQ(up.cardRegions[1].cardKey, 2u);
    EXPECT_FALSE(up.elements[0].visible);
    EXPECT_TRUE(up.elements[1].visible);
    // Upwards the newest card ends at the bottom edge.
    EXPECT_EQ(up.cardRegions[0].cardY, 90u);
    // The element started at y 0, so it shows the card's whole shift: 700 - 610 = 90.
    EXPECT_EQ(up.elements[1].y, 90.0);
    EXPECT_EQ(up.cardRegions[1].cardY, 400u);
    EXPECT_EQ(up.elements[2].y + up.elements[2].height, 700.0);

    // Downwards the oldest kept card starts at the top edge and the next follows at 300 + 10 =
    // 310.
    MotionDesignerRenderState down = Cards(3, 300, L"down");
    Resolve(down, text);
    EXPECT_EQ(down.elements[1].y, 0.0);
    EXPECT_EQ(down.elements[2].y, 310.0);

    // Leftwards the two cards take 300 + 10 + 300 = 610 of the width and end at the right edge, at
    // x 390 and 700.
    MotionDesignerRenderState left = Cards(2, 100, L"left");
    Resolve(left, text);
    EXPECT_EQ(left.elements[0].x, 1000.0 - 610.0);
    EXPECT_EQ(left.elements[1].x, 1000.0 - 300.0);
    EXPECT_EQ(left.elements[0].y, 0.0);
    // A word that names no direction lays the cards out rightwards, from x 0.
    MotionDesignerRenderState right = Cards(2, 100, L"sideways");
    Resolve(right, text);
    EXPECT_EQ(right.elements[0].x, 0.0);
    EXPECT_EQ(right.elements[1].x, 310.0);

    MotionDesignerRenderState tall = Cards(1, 701, L"up");
    tall.elements[0].height = 701;
    Resolve(tall, text);
    // Grown to content it is limited to the canvas, and then fits exactly.
    ASSERT_EQ(tall.cardRegions.size(), 1u);
    EXPECT_EQ(tall.cardRegions[0].cardHeight, 700u);
    MotionDesignerRenderState tooTall = Cards(1, 800, L"up", 700);
    // In a horizontal layout the width has to fit. Unlike the height above, it is not cut down to
    // the canvas, so 2000 against 1000 drops the card.
    tooTall.cardRegions[0].cardWidth = 2000;
    tooTall.cardDirection = L"right";
    Resolve(tooTall, text);
    EXPECT_TRUE(tooTall.cardRegions.empty()) << "a card wider than the canvas is dropped";
    EXPECT_FALSE(tooTall.elements[0].visible);
}

TEST(DesignerChatCards, ClipsEveryCardElementToItsCard)
{
    TableText text;
    MotionDesignerRenderState state = Cards(2, 100, L"down");
    // This clip overshoots its card on the left and bottom and lies within it at the top and
    // right, so both outcomes of the intersection are covered.
    state.elements[1].hasClip = true;
    state.elements[1].clipLeft = -50;
    state.elements[1].clipTop = 10;
    state.elements[1].clipRight = 200;
    state.elements[1].clipBottom = 500;
    Resolve(state, text);
    const auto& plain = state.elements[0];
    EXPECT_TRUE(plain.hasClip);
    EXPECT_EQ(plain.clipLeft, 0.0);
    EXPECT_EQ(plain.clipTop, 0.0);
    EXPECT_EQ(plain.clipRight, 300.0);
    EXPECT_EQ(plain.clipBottom, 100.0);
    // The clip moves with the card before it is cut: top 10 + 110 = 120, while bottom 500 + 110 =
    // 610 is held at the card's own bottom, 110 + 100 = 210.
    const auto& clipped = state.elements[1]; // moved down by 110 with its card
    EXPECT_EQ(clipped.clipLeft, 0.0);
    EXPECT_EQ(clipped.clipTop, 120.0);
    EXPECT_EQ(clipped.clipRight, 200.0);
    EXPECT_EQ(clipped.clipBottom, 210.0);
}

// The message measures 70 in a box of 40, so everything hangs on a growth of 30. Elements react by
// where they lie relative to the message's old extent, 20 to 60: the background around it grows,
// the footer at 70 moves, the badge ending at 10 is untouched.
TEST(DesignerChatCards, MessagesGrowTheirCards)
{
    TableText text;
    text.bounds[L"long message"] = {0, 0, 280, 70, 0};
    MotionDesignerRenderState state;
    state.canvasWidth = 1000;
    state.canvasHeight = 1000;
    state.cardDirection = L"down";
    state.elements = {
        Element(L"bg", 1, 0, 0, 300, 100),
        Element(L"msg", 4, 10, 20, 280, 40),
        Element(L"footer", 1, 10, 70, 100, 20),
        Element(L"badge", 8, 250, 0, 10, 10),
    };
    state.elements[1].text = L"long message";
    // Starts off so that the check below proves that resolving turns it on.
    state.elements[1].wordWrap = false;
    MotionDesignerRenderCardRegion& card = state.cardRegions.emplace_back();
    card.cardWidth = 300;
    card.cardHeight = 100;
    card.elementCount = 4;
    // Card texts are named by element id. An id that no element has is passed over without an
    // error.
    card.cardTexts = {L"msg", L"missing"};
    Resolve(state, text);
    EXPECT_EQ(state.elements[1].height, 70.0) << "30 higher than its element";
    EXPECT_TRUE(state.elements[1].wordWrap);
    EXPECT_EQ(state.elements[0].height, 130.0) << "the background spanning the text grows";
    EXPECT_EQ(state.elements[2].y, 100.0) << "what lies below moves down";
    EXPECT_EQ(state.elements[3].y, 0.0);
    EXPECT_EQ(state.elements[3].height, 10.0);
    EXPECT_EQ(state.cardRegions[0].cardHeight, 130u);

    // A text too long for the canvas shrinks and takes the room below its top.
    TableText huge;
    huge.bounds[L"long message"] = {0, 0, 280, 5000, 0};
    // The copy is already resolved, so the grown sizes and the moved footer have to be put back
    // before the second run.
    MotionDesignerRenderState cramped = state;
    cramped.elements[0].height = 100;
    cramped.elements[1].height = 40;
    // The table answers 5000 whatever the font size, so shrinking never succeeds and stops at the
    // smallest size, 1.
    cramped.elements[1].fontSize = 30;
    cramped.elements[2].y = 70;
    cramped.cardRegions[0].cardHeight = 100;
    cramped.canvasHeight = 300;
    Resolve(cramped, huge);
    EXPECT_EQ(cramped.elements[1].fontSize, 1.0);
    // Room: the canvas below its top (280) less the 40 its card keeps below it.
    EXPECT_EQ(cramped.elements[1].height, 240.0);
    // The message grew by 240 - 40 = 200, which brings the card from 100 to exactly the canvas
    // height.
    EXPECT_EQ(cramped.cardRegions[0].cardHeight, 300u);
}

TEST(DesignerChatCards, ARangeOutsideTheElementsIsRefused)
{
    TableText text;
    // With two elements, the first range starts past the end although it holds nothing, the second
    // ends one too far, and the third has the largest possible count.
    for (const auto& [first, count] : {std::pair<std::uint64_t, std::uint64_t>{3, 0}, {1, 2}, {0, UINT64_MAX}})
    {
        MotionDesignerRenderState state = Cards(2, 100, L"up");
        state.cardRegions[1].firstElementIndex = first;
        state.cardRegions[1].elementCount = count;
        TextLayoutMetricsCache cache;
        try
        {
            ResolveTextLayoutEffects(state, 1, 1, cache, text.Function());
            // Reached only when nothing was thrown. It does not end the test, so the remaining
            // ranges still run.
            ADD_FAILURE() << first << " " << count;
        }
        catch (const GraphicsException& failure)
        {
            EXPECT_STREQ(failure.what(), "Motion chat card element range is invalid.");
        }
    }
}

// One ticker between two plain elements, which show that the messages take the ticker's place in
// the drawing order. The feed has to be reachable from here as well, because resolving removes the
// ticker element that refers to it.
struct TickerCase
{
    std::shared_ptr<Core::MotionTickerFeed> feed = std::make_shared<Core::MotionTickerFeed>();
    MotionDesignerRenderState state;

    explicit TickerCase(double scrolled, bool loop = false, const wchar_t* direction = L"Left")
    {
        state.canvasWidth = 1000;
        state.canvasHeight = 100;
        MotionDesignerRenderElement ticker = Element(L"tick", 4, 0, 0, 500, 40);
        ticker.tickerFeed = feed;
        ticker.tickerDistance = scrolled;
        ticker.tickerGap = 50;
        ticker.tickerLoop = loop ? 1 : 0;
        ticker.tickerDirection = direction;
        // The list takes a copy of the ticker, so its settings must be complete by now.
        state.elements = {Element(L"before", 1, 0, 0, 1, 1), ticker, Element(L"after", 1, 0, 0, 1, 1)};
    }

    std::vector<std::wstring> Ids() const
    {
        std::vector<std::wstring> ids;
        for (const auto& element : state.elements)
            ids.push_back(element.id);
        return ids;
    }
};

TEST(DesignerTickers, MessagesFollowEachOtherAndLeaveOnceScrolledOut)
{
    TableText text; // "hello" measures 50, "hi" 20; the box is 500 long, the gap 50
    // Each run starts with its own feed, since resolving can remove messages and move the cursor.
    const auto run = [&](double scrolled) {
        auto ticker = std::make_unique<TickerCase>(scrolled);
        ticker->feed->Publish(L"hello", 0);
        // Published at 100: its turn comes at 100 + 500, after "hello" and its gap.
        ticker->feed->Publish(L"hi", 100);
        TextLayoutMetricsCache cache;
        ResolveTextLayoutEffects(ticker->state, 1, 1, cache, text.Function());
        return ticker;
    };

    // An offset is a message's start less the scroll position. "hi" would stand at 600, beyond the
    // box of 500, so it gets no element yet but stays queued.
    const auto start = run(0);
    EXPECT_EQ(start->Ids(), (std::vector<std::wstring>{L"before", L"tick::ticker-1", L"after"}));
    EXPECT_EQ(start->state.elements[1].text, L"hello");
    EXPECT_EQ(start->state.elements[1].tickerTextOffsets, std::vector<double>{0});
    // The replacement carries no feed, so it is an ordinary text element from here on. It keeps
    // the box's width, not the text's.
    EXPECT_FALSE(start->state.elements[1].tickerFeed);
    EXPECT_EQ(start->state.elements[1].width, 500.0);
    EXPECT_EQ(start->feed->messages.size(), 2u);

    // "hello" has scrolled out, "hi" is in view; "hi" has not begun at or before the
    // scroll position, so "hello" stays queued.
    const auto middle = run(550);
    EXPECT_EQ(middle->Ids(), (std::vector<std::wstring>{L"before", L"tick::ticker-2", L"after"}));
    EXPECT_EQ(middle->state.elements[1].tickerTextOffsets, std::vector<double>{50});
    EXPECT_EQ(middle->feed->messages.size(), 2u);
    EXPECT_EQ(middle->feed->cursor, 0.0);

    // Now it has: "hello" leaves the feed and the cursor moves to where "hi" began.
    const auto later = run(610);
    // "hi" starts at 600, and 600 - 610 = -10: its first part has already left the box.
    EXPECT_EQ(later->state.elements[1].tickerTextOffsets, std::vector<double>{-10});
    ASSERT_EQ(later->feed->messages.size(), 1u);
    EXPECT_EQ(later->feed->messages[0].text, L"hi");
    EXPECT_EQ(later->feed->cursor, 600.0);
}

TEST(DesignerTickers, LoopsRepeatAndMirroredDirectionsRunTheOtherWay)
{
    TableText text;
    TickerCase loop(0, true);
    loop.feed->Publish(L"hello", 0); // 50 long, repeats every 100
    // Sharing this cache between the cases below is fine because they all measure with the same
    // table.
    TextLayoutMetricsCache cache;
    ResolveTextLayoutEffects(loop.state, 1, 1, cache, text.Function());
    ASSERT_EQ(loop.state.elements.size(), 3u);
    // One element carries all repeats. The next would start at 500, the end of the box, and is
    // left out.
    EXPECT_EQ(loop.state.elements[1].tickerTextOffsets, (std::vector<double>{0, 100, 200, 300, 400}));

    TickerCase right(0, true, L"Right");
    right.feed->Publish(L"hello", 0);
    ResolveTextLayoutEffects(right.state, 1, 1, cache, text.Function());
    // Each offset is mirrored within the box: 500 - 50 - 0 = 450, then 500 - 50 - 100 = 350.
    EXPECT_EQ(right.state.elements[1].tickerTextOffsets, (std::vector<double>{450, 350, 250, 150, 50}));

    // An empty message draws nothing but takes its gap of the scroll.
    TickerCase empty(0);
    empty.feed->Publish(L"", 0);
    // By its publishing point it could start at -480 + 500 = 20, but the message before it holds
    // the scroll up to 50, and the later of the two counts.
    empty.feed->Publish(L"hi", -480);
    ResolveTextLayoutEffects(empty.state, 1, 1, cache, text.Function());
    EXPECT_EQ(empty.Ids(), (std::vector<std::wstring>{L"before", L"tick::ticker-2", L"after"}));
    EXPECT_EQ(empty.state.elements[1].tickerTextOffsets, std::vector<double>{50});

    // A ticker without anything to show leaves no element.
    TickerCase none(0);
    ResolveTextLayoutEffects(none.state, 1, 1, cache, text.Function());
    EXPECT_EQ(none.Ids(), (std::vector<std::wstring>{L"before", L"after"}));
}

} // namespace
