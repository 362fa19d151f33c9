// The live chat source: its cards (selection, ages, the storyboards, scaling, ids) and
// the running source over a motion library, a chat feed of the test's own and a real
// graphics session.
#include "foundation/network/HttpClient.h"
#include "foundation/network/HttpTrust.h"
#include "runtime/motion/render/MotionDocumentRenderSnapshot.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/motionsources/LiveChatSourceProvider.h"
#include "runtime/motionsources/LiveChatTemplateFrame.h"
#include "tests/foundation/support/H_TestCertificates.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/motionsources/support/ChatTemplateParts.h"
#include "tests/motionsources/support/MotionSourceGpuFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace Orvex::Tests::MotionSources
{
namespace
{

namespace M = Native::Motion;
namespace S = Native::Motion::Sources;
namespace P = Native::Runtime::Providers;
namespace I = Native::Integrations;

M::MotionTemplateDocumentDataFieldRecord Field(std::wstring id, std::wstring key)
{
    return ChatField(std::move(id), std::move(key));
}

// All elements share one rectangle: x 100, y 200, width 800, height 300. The scaling test below
// works out its expected positions from these numbers.
M::MotionTemplateDocumentNodeRecord Element(std::wstring id, std::wstring kind, std::wstring dataFieldId = {})
{
    return ChatElement(std::move(id), std::move(kind), std::move(dataFieldId), {100, 200, 800, 300});
}

M::MotionTemplateDocumentAnimationRecord Fade(std::wstring storyboard, double seconds)
{
    M::MotionTemplateDocumentAnimationRecord animation;
    // The id takes a copy, so this must come before the string is moved into Storyboard.
    animation.Id = storyboard;
    // Only the "card" rectangle fades, so the tests read opacity from that element.
    animation.TargetNodeId = L"card";
    animation.Storyboard = std::move(storyboard);
    animation.PresetId = L"fade";
    animation.Direction = L"None";
    // A linear fade lets the tests work out opacity from time: halfway through it is one half.
    animation.Easing = L"Linear";
    animation.DurationSeconds = seconds;
    return animation;
}

// A 1920 x 1080 card: a rectangle, a text bound to "MESSAGE" and one bound to a key that
// only begins with it; it fades in over 0.4 s and out over 0.5 s.
M::MotionTemplateDocumentSnapshot CardDocument()
{
    M::MotionTemplateDocumentSnapshot document = LayerDocument();
    // A node refers to a field by its id, while the key selects which value of the message fills
    // it.
    document.DataFields = {Field(L"f-text", L"MESSAGE"), Field(L"f-extra", L"messageExtra")};
    document.Nodes.push_back(Element(L"card", L"Rectangle"));
    document.Nodes.push_back(Element(L"text", L"Text", L"f-text"));
    document.Nodes.push_back(Element(L"extra", L"Text", L"f-extra"));
    // Later tests count on these lengths: 0.4 s is the entrance offset after a restart, and 0.5 s
    // is added to the lifetime before a card goes.
    document.Animations = {Fade(L"Transition In", 0.4), Fade(L"Transition Out", 0.5)};
    return document;
}

// Sequence 0 stands for a message without a feed number; its card key then comes from a hash of
// the message id.
I::PlatformChatMessageSnapshot Message(std::wstring id, std::uint64_t sequence = 0, bool paid = false)
{
    I::PlatformChatMessageSnapshot message;
    message.messageId = std::move(id);
    message.authorName = L"Ada";
    message.text = L"hello";
    message.platformName = L"YouTube";
    message.sequence = sequence;
    message.isPaid = paid;
    return message;
}

S::LiveChatSourceSettings CardSettings()
{
    S::LiveChatSourceSettings settings;
    // Zero means no configured maximum, so the limit is the number of cards that fit on the
    // canvas.
    settings.maximumMessages = 0;
    settings.lifetimeSeconds = 30;
    return settings;
}

// Returns a pointer into the frame, valid only as long as the frame is, or null when the element
// is absent. A card's elements carry the message id before the node id, as in "m1/text".
const M::MotionDesignerRenderElement* FindElement(const M::MotionDesignerRenderSnapshot& frame, std::wstring_view id)
{
    for (const auto& element : frame.Elements)
        if (element.Id == id)
            return &element;
    return nullptr;
}

// A fully transparent element is left out of the frame.
double OpacityOf(const M::MotionDesignerRenderSnapshot& frame, std::wstring_view id)
{
    const M::MotionDesignerRenderElement* element = FindElement(frame, id);
    return element == nullptr ? 0.0 : element->Opacity;
}

// Gives the keys in the order of the card regions, so comparing the result checks both the
// selection and its order.
std::vector<std::uint64_t> CardKeys(const M::MotionDesignerRenderSnapshot& frame)
{
    std::vector<std::uint64_t> keys;
    for (const auto& card : frame.CardRegions)
        keys.push_back(card.CardKey);
    return keys;
}

TEST(LiveChatProviderFrame, CardsAreTheTemplateScaledToCardSize)
{
    const M::MotionTemplateDocumentSnapshot document = CardDocument();
    const S::LiveChatSourceSettings settings = CardSettings();
    S::LiveChatCardTimings timings;
    // Time is passed in as seconds, and the timings are read and updated by the call. The last
    // argument marks a restart, which shows the messages already there as fully entered.
    const M::MotionDesignerRenderSnapshot frame =
        S::BuildLiveChatTemplateFrame(document, settings, {Message(L"m1", 7)}, 10.0, timings, true);
    ASSERT_FALSE(frame.Result.Failed()) << Narrow(frame.Result.Message);
    // The canvas has the size from the settings, not the template's 1920 x 1080.
    EXPECT_EQ(frame.CanvasWidth, 600u);
    EXPECT_EQ(frame.CanvasHeight, 1080u);
    EXPECT_EQ(frame.RenderSettings.OutputWidth, 600u);
    EXPECT_EQ(frame.RenderSettings.ResizePolicy, 1u);
    EXPECT_EQ(frame.ChatDirection, L"up");
    EXPECT_EQ(frame.ChatCardGap, 10.0);
    ASSERT_EQ(frame.CardRegions.size(), 1u);
    const M::MotionDesignerRenderCardRegion& card = frame.CardRegions[0];
    EXPECT_EQ(card.CardKey, 7u) << "a feed sequence number is the card's id";
    EXPECT_EQ(card.CardWidth, 580u);
    // The height follows the template's shape: 580 * 1080 / 1920 = 326.25, rounded up.
    EXPECT_EQ(card.CardHeight, 327u);
    // A card owns the elements from the first index up to, but not including, the end index. With
    // a single card that is the whole list.
    EXPECT_EQ(card.FirstElementIndex, 0u);
    EXPECT_EQ(card.EndElementIndex, frame.Elements.size());
    // "MESSAGE" counts in any case; a key that only begins with it does not.
    EXPECT_EQ(card.CardTexts, (std::vector<std::wstring>{L"m1/text"}));

    // One factor, about 0.302, serves both directions. It comes from the widths, so the rounding
    // of the card height to 327 does not distort the elements: x 100 becomes about 30.2.
    const double s = 580.0 / 1920.0;
    const M::MotionDesignerRenderElement* text = FindElement(frame, L"m1/text");
    ASSERT_NE(text, nullptr);
    EXPECT_NEAR(text->X, 100 * s, 1e-9);
    EXPECT_NEAR(text->Y, 200 * s, 1e-9);
    EXPECT_NEAR(text->Width, 800 * s, 1e-9);
    EXPECT_NEAR(text->Height, 300 * s, 1e-9);
    EXPECT_EQ(text->Text, L"hello") << "the automatic bindings fill the card";
    // The plain template snapshot supplies the font size before card scaling. Its element ids have
    // no message prefix, hence the search for "text" alone.
    const M::MotionDesignerRenderSnapshot unscaled = M::Sources::BuildMotionTemplateDocumentRenderSnapshot(
        document, 580, 327, {1, {}, 10.0, 10.0, 0, 0.0, 0, true}, false);
    for (const auto& element : unscaled.Elements)
    {
        if (element.Id == L"text")
        {
            EXPECT_NEAR(text->FontSize, element.FontSize * s, 1e-9);
        }
    }
}

// Follows two messages through three frames that share one timings map, since a card's age comes
// from the entry an earlier frame left there.
TEST(LiveChatProviderFrame, ARestartShowsThePresentMessagesEnteredAndLaterOnesAnimateIn)
{
    const M::MotionTemplateDocumentSnapshot document = CardDocument();
    const S::LiveChatSourceSettings settings = CardSettings();
    S::LiveChatCardTimings timings;
    std::vector<I::PlatformChatMessageSnapshot> messages{Message(L"a", 1)};
    M::MotionDesignerRenderSnapshot frame =
        S::BuildLiveChatTemplateFrame(document, settings, messages, 5.0, timings, true);
    ASSERT_EQ(timings.size(), 1u);
    EXPECT_EQ(timings[L"a"].firstSeenSeconds, 5.0);
    // The offset is the length of the template's entrance. Added to the card's age it puts the
    // card past its fade, although it was first seen only now.
    EXPECT_EQ(timings[L"a"].entranceOffsetSeconds, 0.4);
    EXPECT_NEAR(OpacityOf(frame, L"a/card"), 1.0, 1e-6) << "fully entered at once";

    messages.push_back(Message(L"b", 2));
    // At 5.2 message "a" is 0.2 s old plus the 0.4 s offset, so its fade is over. Message "b" is
    // first seen in this frame and stands at the very start of its own.
    frame = S::BuildLiveChatTemplateFrame(document, settings, messages, 5.2, timings, false);
    EXPECT_EQ(timings[L"a"].firstSeenSeconds, 5.0) << "an existing entry is kept";
    EXPECT_EQ(timings[L"b"].entranceOffsetSeconds, 0.0);
    EXPECT_NEAR(OpacityOf(frame, L"a/card"), 1.0, 1e-6);
    EXPECT_LT(OpacityOf(frame, L"b/card"), 0.1) << "a new message plays its entrance";
    EXPECT_EQ(CardKeys(frame), (std::vector<std::uint64_t>{1, 2}));

    // An empty feed is a valid frame without cards. Dropping the entries also keeps the map from
    // growing with every message that has passed through.
    frame = S::BuildLiveChatTemplateFrame(document, settings, {}, 6.0, timings, false);
    EXPECT_TRUE(frame.CardRegions.empty());
    EXPECT_TRUE(frame.Elements.empty());
    EXPECT_TRUE(timings.empty()) << "messages gone from the feed lose their entries";
}

// A card stays for its lifetime and then plays the exit, so with 30 s and an exit of 0.5 s it is
// gone at 30.5.
TEST(LiveChatProviderFrame, ACardLeavesWithItsExitAfterItsLifetime)
{
    const M::MotionTemplateDocumentSnapshot document = CardDocument();
    S::LiveChatCardTimings timings;
    const std::vector<I::PlatformChatMessageSnapshot> messages{Message(L"a", 1)};
    // Only the side effect matters here: the entry for "a" is made at time 0, so the times in the
    // table are also the card's age.
    S::BuildLiveChatTemplateFrame(document, CardSettings(), messages, 0.0, timings, true);
    struct Case
    {
        double age;
        bool shown;
        double opacityLow;
        double opacityHigh;
    };
    // The fade runs from 30 to 30.5: at 30.25 half is left, at 30.49 about 0.02. The 0.4 s
    // entrance offset does not use up lifetime; if it did, the card would already be fading at
    // 29.9.
    const std::vector<Case> cases{{29.9, true, 0.999, 1.0},
                                  {30.25, true, 0.4, 0.6},
                                  {30.49, true, 0.0, 0.05},
                                  {30.5, false, 0, 0},
                                  {40, false, 0, 0}};
    for (const Case& test : cases)
    {
        const M::MotionDesignerRenderSnapshot frame =
            S::BuildLiveChatTemplateFrame(document, CardSettings(), messages, test.age, timings, false);
        ASSERT_EQ(frame.CardRegions.size(), test.shown ? 1u : 0u) << test.age;
        // The entry must outlast the card while the message is still in the feed. Without it the
        // next frame would take the message for a new one and show it again.
        EXPECT_EQ(timings.size(), 1u) << "a finished card keeps its entry, so it does not come back";
        if (test.shown)
        {
            const double opacity = OpacityOf(frame, L"a/card");
            EXPECT_GE(opacity, test.opacityLow) << test.age;
            EXPECT_LE(opacity, test.opacityHigh) << test.age;
        }
    }
    // Lifetime 0 keeps the card.
    S::LiveChatSourceSettings forever = CardSettings();
    // The entry from time 0 is still in use, so the card below is 1000 s old, far past the exit
    // that ended it under the 30 s lifetime.
    forever.lifetimeSeconds = 0;
    EXPECT_EQ(S::BuildLiveChatTemplateFrame(document, forever, messages, 1000.0, timings, false).CardRegions.size(),
              1u);
}

// Five messages compete for three places. The newest win, and among themselves they keep the order
// of the feed.
TEST(LiveChatProviderFrame, TheNewestCardsWithinTheLimitAreShown)
{
    const M::MotionTemplateDocumentSnapshot document = CardDocument();
    S::LiveChatCardTimings timings;
    // 1920 x 1080 cards on a 600 x 1080 canvas: three fit.
    const std::vector<I::PlatformChatMessageSnapshot> messages{Message(L"a", 1), Message(L"b", 2), Message(L"c", 3),
                                                               Message(L"d", 4), Message(L"e", 5)};
    const M::MotionDesignerRenderSnapshot frame =
        S::BuildLiveChatTemplateFrame(document, CardSettings(), messages, 1.0, timings, true);
    EXPECT_EQ(CardKeys(frame), (std::vector<std::uint64_t>{3, 4, 5}));
    // Being left out by the limit differs from being filtered out: these entries stay, whereas the
    // next test loses one.
    EXPECT_EQ(timings.size(), 5u) << "cards left out keep their entries while in the feed";
    // Each card's elements begin where those of the card before end, so the regions neither
    // overlap nor leave elements between them.
    for (std::size_t index = 1; index < frame.CardRegions.size(); ++index)
        EXPECT_EQ(frame.CardRegions[index].FirstElementIndex, frame.CardRegions[index - 1].EndElementIndex);
}

// A message hidden by the filter is treated as if it had left the feed.
TEST(LiveChatProviderFrame, HiddenFreeMessagesKeepNoEntriesAndComeBackAsNewCards)
{
    const M::MotionTemplateDocumentSnapshot document = CardDocument();
    S::LiveChatSourceSettings settings = CardSettings();
    S::LiveChatCardTimings timings;
    const std::vector<I::PlatformChatMessageSnapshot> messages{Message(L"free", 1), Message(L"paid", 2, true)};
    // The restart gives both messages an entry with the entrance offset, so the later checks can
    // tell a kept entry from a new one.
    S::BuildLiveChatTemplateFrame(document, settings, messages, 1.0, timings, true);
    settings.filter.showFreeMessages = false;
    const M::MotionDesignerRenderSnapshot paidOnly =
        S::BuildLiveChatTemplateFrame(document, settings, messages, 2.0, timings, false);
    EXPECT_EQ(CardKeys(paidOnly), (std::vector<std::uint64_t>{2}));
    EXPECT_FALSE(timings.contains(L"free"));
    settings.filter.showFreeMessages = true;
    // This is not a restart, so the returning message gets the current time and an offset of 0 and
    // plays its entrance, instead of resuming its age from time 1.
    S::BuildLiveChatTemplateFrame(document, settings, messages, 3.0, timings, false);
    EXPECT_EQ(timings[L"free"].firstSeenSeconds, 3.0) << "it enters again as a new card";
    EXPECT_EQ(timings[L"free"].entranceOffsetSeconds, 0.0);
}

TEST(LiveChatProviderFrame, CardIdsAreHashesMadeUniqueWithinTheFrame)
{
    // The 64-bit FNV-1a value of "a" (one code unit, as a byte would give).
    EXPECT_EQ(S::LiveChatCardIdHash(L"a"), 0xaf63dc4c8601ec8cull);
    // The low byte of 0x10061 is 0x61, the code of "a", and so is its low half. A hash that cut
    // the unit to 8 or 16 bits would give both strings the same value.
    EXPECT_NE(S::LiveChatCardIdHash(L"\x10061"), S::LiveChatCardIdHash(L"a")) << "the whole code unit counts";
    const M::MotionTemplateDocumentSnapshot document = CardDocument();
    S::LiveChatCardTimings timings;
    // Two messages without sequence numbers under one id hash alike.
    const std::vector<I::PlatformChatMessageSnapshot> messages{Message(L"a"), Message(L"a")};
    const M::MotionDesignerRenderSnapshot frame =
        S::BuildLiveChatTemplateFrame(document, CardSettings(), messages, 1.0, timings, true);
    // The first card takes the hash itself, and the second, finding it in use, takes the next
    // number. Without this step two cards of one frame would share a key.
    const std::uint64_t h = S::LiveChatCardIdHash(L"a");
    EXPECT_EQ(CardKeys(frame), (std::vector<std::uint64_t>{h, h + 1}));
}

// Covers lengths in the element itself and in its nested lists, next to values that are not
// lengths: intensity, opacity and rotation.
TEST(LiveChatProviderFrame, EveryTemplateLengthIsScaledAndNothingElse)
{
    M::MotionDesignerRenderElement element;
    element.X = 10;
    element.FontSize = 20;
    element.CornerRadiusTopLeft = 8;
    element.FitPaddingBottom = 4;
    // The last number is the spread, checked below as 8 * 0.5 = 4. In the bounding on the next
    // line it is the corner radius, 5 * 0.5 = 2.5.
    element.TextShadows.push_back({{}, 2, 4, 6, 8});
    element.Boundings.push_back({{}, 1, 2, 3, 4, 5});
    element.Glows.push_back({});
    element.Glows[0].Size = 10;
    element.Glows[0].Intensity = 0.5;
    element.TextRangeOverlays.push_back({});
    element.TextRangeOverlays[0].Strokes.push_back({});
    element.TextRangeOverlays[0].Strokes[0].Thickness = 6;
    element.ClipLeft = 100; // no clip: left alone
    element.Opacity = 0.75;
    element.RotationDegrees = 30;
    // Halving is exact in binary floating point, so the results can be compared with plain
    // equality.
    S::ScaleLiveChatCardElement(element, 0.5);
    EXPECT_EQ(element.X, 5);
    EXPECT_EQ(element.FontSize, 10);
    EXPECT_EQ(element.CornerRadiusTopLeft, 4);
    EXPECT_EQ(element.FitPaddingBottom, 2);
    EXPECT_EQ(element.TextShadows[0].OffsetX, 1);
    EXPECT_EQ(element.TextShadows[0].Spread, 4);
    EXPECT_EQ(element.Boundings[0].CornerRadius, 2.5);
    EXPECT_EQ(element.Glows[0].Size, 5);
    EXPECT_EQ(element.Glows[0].Intensity, 0.5);
    EXPECT_EQ(element.TextRangeOverlays[0].Strokes[0].Thickness, 3);
    EXPECT_EQ(element.ClipLeft, 100);
    EXPECT_EQ(element.Opacity, 0.75);
    EXPECT_EQ(element.RotationDegrees, 30);
    element.HasClip = true;
    // Scaling works in place and adds up: this second call halves the other lengths again, so an
    // element must be scaled only once. The clip was skipped the first time and now goes from 100
    // to 50.
    S::ScaleLiveChatCardElement(element, 0.5);
    EXPECT_EQ(element.ClipLeft, 50);
}

// A chat feed the test fills: a revision and its messages.
class TestFeed
{
public:
    // Messages and revision change under one lock, so a reader cannot get the new list with the
    // old revision number. Each call counts as a change, even with equal messages.
    void Put(std::vector<I::PlatformChatMessageSnapshot> messages)
    {
        std::lock_guard lock(mutex_);
        messages_ = std::move(messages);
        ++revision_;
    }

    // Copies counts the calls that handed messages out, and Calls counts all of them. Both are
    // atomic, so a test can read them without the lock while the source is running.
    std::size_t Copies() const { return copies_.load(); }
    std::size_t Calls() const { return calls_.load(); }

    // The callback keeps a pointer to this object, so the feed must outlive the source that uses
    // it. The tests declare the feed before the source for that reason.
    S::LiveChatFeedCallback Callback()
    {
        // The caller passes the revision it knows. If that is still current, the result is false
        // and the output list is left untouched. Settings and limit are ignored, so the full list
        // is handed over and any selection falls to the source.
        return [this](std::uint64_t known, const S::LiveChatSourceSettings&, std::uint32_t, std::uint64_t& revision,
                      std::vector<I::PlatformChatMessageSnapshot>& out)
        {
            ++calls_;
            std::lock_guard lock(mutex_);
            revision = revision_;
            if (known == revision_)
                return false;
            ++copies_;
            out = messages_;
            return true;
        };
    }

private:
    std::mutex mutex_;
    std::vector<I::PlatformChatMessageSnapshot> messages_;
    // Starts at 1, so a caller that passes 0 for "nothing known" gets a copy even before the first
    // Put.
    std::uint64_t revision_ = 1;
    std::atomic<std::size_t> copies_{0};
    std::atomic<std::size_t> calls_{0};
};

// Runs the live chat source against a real package and the test's own feed. A test builds a source
// with MakeChat, attaches a sink where frames matter, shows the source and then activates it.
class LiveChatProviderSource : public MotionSourceGpuFixture
{
protected:
    void SetUp() override
    {
        // The base class must be set up before the package is written, as an override does not run
        // it by itself.
        MotionSourceGpuFixture::SetUp();
        WritePackage("Motion Graphic", L"chat-card", CardDocument());
    }

    // The clock defaults to the running one. Tests that check exact seconds pass a stepped clock
    // instead, which moves only when told to.
    std::unique_ptr<S::LiveChatProvider> MakeChat(SourceProviderSettings settings, S::LiveChatFeedCallback feed,
                                                  S::MotionGraphicsClock clock = S::DefaultMotionGraphicsClock())
    {
        P::SourceProviderCreateContext context;
        context.source.id = L"live-chat";
        context.source.provider_key = L"LiveChatSource";
        context.settings = std::move(settings);
        context.renderContext = SixtyFramesLayout();
        return std::make_unique<S::LiveChatProvider>(Session(), *renderer_, std::move(feed), ProgramFolder(), context,
                                                     std::move(clock));
    }

    // Resolves the link to the running executable, so the folder does not depend on the directory
    // the tests are started from.
    static std::filesystem::path ProgramFolder() { return std::filesystem::canonical("/proc/self/exe").parent_path(); }

    // The extra settings are appended, and since a later entry wins, a test can also override the
    // template or the maximum given here.
    static SourceProviderSettings Card(SourceProviderSettings more = {})
    {
        SourceProviderSettings settings{Text(L"templateId", L"chat-card"), Int(L"chat.maximumMessages", 0)};
        settings.insert(settings.end(), more.begin(), more.end());
        return settings;
    }
};

// Checks the order of work: bad settings are refused without a preparation, and only a template
// that cannot be found leads to one.
TEST_F(LiveChatProviderSource, SettingsAreCheckedBeforeTheTemplateIsLoaded)
{
    int preparations = 0;
    // The callback counts its calls and reports success without writing a package, so a template
    // that was missing stays missing afterwards.
    S::LiveChatFactory factory(Session(), *renderer_, {}, ProgramFolder(),
                               [&]
                               {
                                   ++preparations;
                                   return P::OkProviderResult();
                               });
    struct Case
    {
        std::string name;
        SourceProviderSettings settings;
        std::uint32_t code;
        std::wstring key;
        int preparations;
    };
    // The last number is the expected count of preparations. The valid case needs none because its
    // package was written in SetUp. An empty key means that the key is not compared.
    const std::vector<Case> cases{
        {"valid", Card(), 0, L"", 0},
        {"width 0", Card({Int(L"width", 0)}), 1, L"liveChat.invalidSettings", 0},
        {"gap 257", Card({Int(L"chat.cardGap", 257)}), 1, L"liveChat.invalidSettings", 0},
        {"capitalised direction", Card({Text(L"chat.direction", L"Up")}), 1, L"liveChat.invalidSettings", 0},
        {"no package", {Text(L"templateId", L"missing")}, 4, L"liveChat.templateUnavailable", 1},
        {"a bad override", Card({Int(L"templateOverride.element.count", -1)}), 1, L"", 0},
    };
    for (const Case& test : cases)
    {
        // The factory and its counter live through all cases, so the count starts again for each.
        preparations = 0;
        P::SourceProviderCreateContext context;
        context.settings = test.settings;
        const P::SourceProviderResult result = factory.ValidateSettings(context);
        EXPECT_EQ(result.code, test.code) << test.name;
        if (!test.key.empty())
        {
            EXPECT_EQ(result.messageKey, test.key) << test.name;
        }
        EXPECT_EQ(preparations, test.preparations) << test.name;
    }
    const P::SourceProviderCatalogEntry entry = factory.DescribeProvider();
    EXPECT_EQ(entry.providerKey, L"LiveChatSource");
    EXPECT_EQ(entry.displayName, L"Live Chat");
    EXPECT_EQ(entry.sourceTypeValue, 82u);
}

TEST_F(LiveChatProviderSource, TemplatesWithoutASizeOrWithTooManyElementsAreRefused)
{
    M::MotionTemplateDocumentSnapshot crowded = CardDocument();
    // Adds rectangles until the document has 2049 nodes, counting those it began with; the index
    // only keeps the ids distinct.
    for (int index = 0; crowded.Nodes.size() <= 2048; ++index)
        crowded.Nodes.push_back(Element(L"extra-" + std::to_wstring(index), L"Rectangle"));
    WritePackage("Motion Graphic", L"crowded", crowded);
    M::MotionTemplateDocumentSnapshot loaded;
    S::LiveChatSourceSettings settings;
    settings.templateId = L"crowded";
    EXPECT_EQ(S::LoadLiveChatDocument(Session(), settings, nullptr, loaded).messageKey, L"liveChat.invalidSettings");
    // One node less brings the document to exactly 2048. It is written under the same name, so the
    // second load has to read the package afresh.
    crowded.Nodes.pop_back();
    WritePackage("Motion Graphic", L"crowded", crowded);
    EXPECT_TRUE(S::LoadLiveChatDocument(Session(), settings, nullptr, loaded).Succeeded()) << "2048 elements pass";
}

// Walks through the life of a source: created, shown, activated, hidden and destroyed, with the
// two refusals an early activation meets.
TEST_F(LiveChatProviderSource, ActivationNeedsAShownSourceWithASink)
{
    TestFeed feed;
    // The sink outlives the source that draws into it.
    const auto sink = SinkFor(L"live-chat");
    auto source = MakeChat(Card(), feed.Callback());
    source->AttachVideoSink(*sink);
    EXPECT_EQ(source->Activate().messageKey, L"liveChat.invalidSettings") << "not shown yet";
    ASSERT_TRUE(source->Show().Succeeded());
    EXPECT_EQ(source->Health().state, P::SourceProviderHealthState::Visible);
    // The source stays shown and loses only its sink, so the next refusal is due to the sink
    // alone.
    source->DetachSinks();
    EXPECT_EQ(source->Activate().messageKey, L"liveChat.invalidSettings") << "no sink";
    P::SourceProviderPlaybackSnapshot playback;
    EXPECT_FALSE(source->TryGetPlaybackSnapshot(playback)) << "nothing delivered yet";

    source->AttachVideoSink(*sink);
    // The message arrives after Show, so activation has to go back to the feed for it.
    feed.Put({Message(L"m1", 1)});
    ASSERT_TRUE(source->Activate().Succeeded());
    // Taken as the reference for the check further down: producing frames may call the feed as
    // often as it likes, but must not copy while the revision stands still.
    const std::size_t copies = feed.Copies();
    EXPECT_EQ(source->Health().state, P::SourceProviderHealthState::Live);
    EXPECT_EQ(source->Health().messageKey, L"liveChat.ready");
    ASSERT_TRUE(source->TryGetPlaybackSnapshot(playback));
    // The natural size is the canvas from the settings, not the template's size.
    EXPECT_EQ(playback.naturalWidth, 600u);
    EXPECT_EQ(playback.naturalHeight, 1080u);
    // Frames arrive while the test goes on, so it waits for three of them instead of counting at
    // once.
    EXPECT_TRUE(Eventually([&] { return sink->Frames().size() >= 3; })) << "the producer delivers frames";
    // Works on a copy, so frames delivered during the loop do not change the list under it.
    const auto frames = sink->Frames();
    // Frame numbers must rise but need not be consecutive, so a skipped frame does not fail the
    // test.
    for (std::size_t index = 1; index < frames.size(); ++index)
        EXPECT_GT(frames[index].index, frames[index - 1].index);
    EXPECT_EQ(feed.Copies(), copies) << "an unchanged revision copies nothing";
    EXPECT_GT(feed.Calls(), 1u);
    // Hiding takes a live source straight back to Ready; no separate Deactivate is needed first.
    ASSERT_TRUE(source->Hide().Succeeded());
    EXPECT_EQ(source->Health().state, P::SourceProviderHealthState::Ready);
    ASSERT_TRUE(source->Destroy().Succeeded());
    // Destruction is final: a destroyed source cannot be shown again.
    EXPECT_EQ(source->Show().messageKey, L"liveChat.invalidSettings");
}

TEST_F(LiveChatProviderSource, OnlyHttpsMediaOfATemplateThatShowsMediaIsKept)
{
    TestFeed feed;
    I::PlatformChatMessageSnapshot http = Message(L"http", 1);
    http.mediaUrl = L"http://127.0.0.1/sticker.png";
    I::PlatformChatMessageSnapshot file = Message(L"file", 2);
    file.mediaUrl = L"/tmp/sticker.png";
    I::PlatformChatMessageSnapshot secure = Message(L"https", 3);
    // No server is started for this address, and the expected result does not depend on an answer
    // from it.
    secure.mediaUrl = L"https://127.0.0.1:1/sticker.png";
    feed.Put({http, file, secure});
    // The sink outlives the source that draws into it.
    const auto sink = SinkFor(L"live-chat");
    auto source = MakeChat(Card(), feed.Callback());
    source->AttachVideoSink(*sink);
    // Showing is enough to read the feed and settle the media addresses; this source is not
    // activated.
    ASSERT_TRUE(source->Show().Succeeded());
    const auto messages = source->Messages();
    ASSERT_EQ(messages.size(), 3u);
    // The template has no "mediaurl" field, so even the HTTPS address is dropped.
    for (const auto& message : messages)
        EXPECT_TRUE(message.mediaUrl.empty()) << Narrow(message.messageId);
}

TEST_F(LiveChatProviderSource, AnHttpsPictureOfATemplateThatShowsMediaBecomesALocalFile)
{
    namespace Network = Orvex::Tests::Network;
    // The guard and the trusted certificate below belong to the process, not to this source, so
    // both are set back at the end for the tests that follow.
    Orvex::Platform::Network::SetLoopbackAddressOnlyGuard(true);
    const Network::TestPki pki = Network::MakeTestPki();
    ASSERT_TRUE(Orvex::Platform::Network::SetAdditionalTrustedCertificates(pki.authorityPem));
    const Network::TlsIdentity tls{pki.serverCertificatePem, pki.serverKeyPem};
    // The eight bytes that open every PNG file, followed by plain text. That is no complete
    // picture, but this test only asks whether a local file results.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "picture";
    Network::TestHttpServer server(
        [&](const Network::RecordedRequest& request)
        {
            return request.target == "/sticker.png" ? Network::CannedResponse{200, {}, png}
                                                    : Network::CannedResponse{404, {}, "missing"};
        },
        &tls);
    M::MotionTemplateDocumentSnapshot media = CardDocument();
    // The key is spelled with capitals on purpose, as it is matched in any case. No element uses
    // the field: having it is enough for the template to count as one that shows media.
    media.DataFields.push_back(Field(L"f-media", L"MediaUrl"));
    WritePackage("Motion Graphic", L"media-card", media);

    TestFeed feed;
    I::PlatformChatMessageSnapshot secure = Message(L"https", 1);
    secure.mediaUrl = L"https://127.0.0.1:" + std::to_wstring(server.Port()) + L"/sticker.png";
    // The server answers this path with 404, which stands for a failed download; the message
    // itself must survive without its picture.
    I::PlatformChatMessageSnapshot missing = Message(L"missing", 2);
    missing.mediaUrl = L"https://127.0.0.1:" + std::to_wstring(server.Port()) + L"/gone.png";
    I::PlatformChatMessageSnapshot http = Message(L"http", 3);
    http.mediaUrl = L"http://127.0.0.1:" + std::to_wstring(server.Port()) + L"/sticker.png";
    I::PlatformChatMessageSnapshot capitals = Message(L"capitals", 4);
    // Same host and file as the first message, with only the scheme in capitals, so an empty
    // result can come from nothing but the spelling.
    capitals.mediaUrl = L"HTTPS://127.0.0.1:" + std::to_wstring(server.Port()) + L"/sticker.png";
    feed.Put({secure, missing, http, capitals});
    auto source = MakeChat({Text(L"templateId", L"media-card")}, feed.Callback());
    ASSERT_TRUE(source->Show().Succeeded());
    // Read straight after Show without waiting, so the download must be finished by the time Show
    // returns.
    const auto messages = source->Messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_TRUE(std::filesystem::is_regular_file(messages[0].mediaUrl)) << Narrow(messages[0].mediaUrl);
    EXPECT_TRUE(messages[1].mediaUrl.empty()) << "a failed download leaves no address";
    EXPECT_TRUE(messages[2].mediaUrl.empty()) << "plain HTTP is never fetched";
    EXPECT_TRUE(messages[3].mediaUrl.empty()) << "the scheme is matched exactly";
    // The source ends first, while the certificate and the guard it was working under are still in
    // place.
    source->Destroy();
    Orvex::Platform::Network::SetAdditionalTrustedCertificates("");
    Orvex::Platform::Network::SetLoopbackAddressOnlyGuard(false);
}

// Follows presented time through running, paused, resumed and deactivated phases. Only the first 2
// s count, out of 12 on the clock.
TEST_F(LiveChatProviderSource, PresentedTimeDrivesTheCardsAndPausingFreezesThem)
{
    SteppedClock clock;
    TestFeed feed;
    feed.Put({Message(L"m1", 1)});
    // The sink outlives the source that draws into it.
    const auto sink = SinkFor(L"live-chat");
    auto source = MakeChat(Card(), feed.Callback(), clock.Function());
    source->AttachVideoSink(*sink);
    ASSERT_TRUE(source->Show().Succeeded());
    // Showing alone already builds the cards, so the message has its entry before activation.
    EXPECT_EQ(source->CardTimings().size(), 1u);
    ASSERT_TRUE(source->Activate().Succeeded());
    clock.AdvanceSeconds(2.0);
    // Builds a frame by hand, so the test does not have to wait for the source to take in the new
    // clock time.
    ASSERT_TRUE(source->Build(false).Succeeded());
    EXPECT_DOUBLE_EQ(source->PresentedSeconds(), 2.0);

    const std::size_t copies = feed.Copies();
    ASSERT_TRUE(source->UpdateSettings(Card({Flag(L"chat.pauseUpdates", true)}), SixtyFramesLayout()).Succeeded());
    // The feed changes during the pause, so the unchanged copy count below proves that the source
    // leaves the new revision alone.
    feed.Put({Message(L"m1", 1), Message(L"m2", 2)});
    clock.AdvanceSeconds(5.0);
    ASSERT_TRUE(source->Build(false).Succeeded());
    EXPECT_DOUBLE_EQ(source->PresentedSeconds(), 2.0) << "paused cards do not age";
    EXPECT_EQ(feed.Copies(), copies) << "nothing is copied while paused";
    EXPECT_EQ(source->Messages().size(), 1u);

    // Lifting the pause reads the feed at once: the second message is there without another Build.
    ASSERT_TRUE(source->UpdateSettings(Card(), SixtyFramesLayout()).Succeeded());
    EXPECT_EQ(source->Messages().size(), 2u);
    ASSERT_TRUE(source->Deactivate().Succeeded());
    clock.AdvanceSeconds(5.0);
    ASSERT_TRUE(source->Build(false).Succeeded());
    // The sum is still 2.0, so neither the 5 s of the pause nor the 5 s after deactivation were
    // added late.
    EXPECT_DOUBLE_EQ(source->PresentedSeconds(), 2.0) << "a deactivated source is not presented";
}

TEST_F(LiveChatProviderSource, DemoMessagesReplaceTheChatAndArriveEveryPointEightSeconds)
{
    SteppedClock clock;
    TestFeed feed;
    feed.Put({Message(L"real", 1)});
    // The sink outlives the source that draws into it.
    const auto sink = SinkFor(L"live-chat");
    auto source = MakeChat(Card(), feed.Callback(), clock.Function());
    source->AttachVideoSink(*sink);
    ASSERT_TRUE(source->Show().Succeeded());
    ASSERT_TRUE(source->Activate().Succeeded());
    // One second passes before the demo starts. If the demo counted from activation, it would open
    // with two messages instead of one.
    clock.AdvanceSeconds(1.0);
    ASSERT_TRUE(source->UpdateSettings(Card({Flag(L"chat.demoMessages", true)}), SixtyFramesLayout()).Succeeded());
    auto messages = source->Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].messageId, L"9000000000000000");
    EXPECT_FALSE(source->CardTimings().contains(L"real")) << "the real chat's cards vanish at once";
    // Counted from the switch, 1.7 / 0.8 gives two full steps, so messages 0, 1 and 2 are there.
    clock.AdvanceSeconds(1.7);
    ASSERT_TRUE(source->Build(false).Succeeded());
    messages = source->Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages.back().messageId, L"9000000000000002");
    const std::filesystem::path avatar = ProgramFolder() / "Resources" / "Guest" / "ProfessionalGuestPlaceholder.png";
    EXPECT_EQ(messages[0].authorProfileImageUrl, avatar.wstring());

    // The feed's revision has not changed since the real chat was last read, yet its message has
    // to come back all the same.
    ASSERT_TRUE(source->UpdateSettings(Card(), SixtyFramesLayout()).Succeeded());
    messages = source->Messages();
    ASSERT_EQ(messages.size(), 1u) << "switching demo off brings the real chat back";
    EXPECT_EQ(messages[0].messageId, L"real");
}

} // namespace
} // namespace Orvex::Tests::MotionSources
