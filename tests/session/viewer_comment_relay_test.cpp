// Viewer comments relayed from the platform chat feed to a guest room: the guest form
// of each message, and what the relay publishes from one scheduler pass to the next.

#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/session/ViewerCommentRelay.h"
#include "tests/integrations/platform_chat_history_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native;
using Orvex::Native::Guest::GuestViewerComment;
using Orvex::Native::Guest::GuestViewerCommentPart;
using Orvex::Native::Integrations::PlatformChatMessagePartSnapshot;
using Orvex::Native::Integrations::PlatformChatMessageSnapshot;

// Fixes the id, author, platform, picture and time, so the cases differ just in the text, parts
// and media that decide the guest form. The loop below checks the fixed values once for each case.
PlatformChatMessageSnapshot ChatMessage(std::wstring text, std::vector<PlatformChatMessagePartSnapshot> parts,
                                        std::wstring mediaUrl, std::wstring mediaAltText)
{
    PlatformChatMessageSnapshot message;
    message.messageId = L"1234";
    message.authorName = L"Ana";
    message.platformName = L"YouTube";
    message.authorProfileImageUrl = L"https://img.example/ana.png";
    message.createdAt = 1'700'000'123;
    message.text = std::move(text);
    message.parts = std::move(parts);
    message.mediaUrl = std::move(mediaUrl);
    message.mediaAltText = std::move(mediaAltText);
    return message;
}

// The cases pin how text and media combine. A media image becomes the last part unless a part
// already shows the same address, and text without parts becomes a text part ahead of it. The
// alternative text replaces an empty message text in the case with no parts and no media address;
// a sticker alone leaves the text empty.
TEST(ViewerCommentRelay, EachChatMessageBecomesTheGuestCommentItShows)
{
    struct Case
    {
        const char* name;
        PlatformChatMessageSnapshot message;
        std::wstring text;
        // Each expected part lists its text, image address and alternative text, in that order.
        std::vector<GuestViewerCommentPart> parts;
    };
    const std::wstring sticker = L"https://img.example/sticker.png";
    const std::vector<Case> cases = {
        {"a sticker alone is one image part",
         ChatMessage(L"", {}, sticker, L"Party sticker"),
         L"",
         {{L"", sticker, L"Party sticker"}}},
        {"text with a media image is a text part, then the image",
         ChatMessage(L"look", {}, sticker, L"Party sticker"),
         L"look",
         {{L"look", L"", L""}, {L"", sticker, L"Party sticker"}}},
        {"an image the parts already show is not added again",
         ChatMessage(L"hi", {{L"hi ", L"", L"", false, L""}, {L"", sticker, L":party:", true, L""}}, sticker, L"x"),
         L"hi",
         {{L"hi ", L"", L""}, {L"", sticker, L":party:"}}},
        {"parts keep their order and the media image follows them",
         ChatMessage(L"hi", {{L"hi", L"", L"", false, L""}}, sticker, L"alt"),
         L"hi",
         {{L"hi", L"", L""}, {L"", sticker, L"alt"}}},
        {"an empty part shows its alternative text",
         ChatMessage(L"", {{L"", L"", L":wave:", false, L""}}, L"", L""),
         L"",
         {{L":wave:", L"", L":wave:"}}},
        {"without parts or text, the media's alternative text is the text",
         ChatMessage(L"", {}, L"", L"Sent a gift"),
         L"Sent a gift",
         {}},
    };
    for (const Case& test : cases)
    {
        // The case is const and the conversion is handed its vector by move, so it works on a copy
        // and the table stays intact.
        std::vector<PlatformChatMessageSnapshot> messages{test.message};
        const std::vector<GuestViewerComment> comments = Runtime::GuestViewerCommentsFromChat(std::move(messages));
        // Guards the comments[0] reads below. As an ASSERT it ends the whole test, so the cases
        // after a failing one do not run.
        ASSERT_EQ(comments.size(), 1U) << test.name;
        EXPECT_EQ(comments[0].text, test.text) << test.name;
        EXPECT_EQ(comments[0].parts, test.parts) << test.name;
        EXPECT_EQ(comments[0].id, "1234") << test.name;
        EXPECT_EQ(comments[0].author, L"Ana") << test.name;
        EXPECT_EQ(comments[0].platform, L"YouTube") << test.name;
        EXPECT_EQ(comments[0].avatarUrl, L"https://img.example/ana.png") << test.name;
        EXPECT_EQ(comments[0].timestamp, 1'700'000'123) << test.name;
    }
}

// One call of the relay's publish callback, copied so that it can be checked after the pass has
// ended.
struct Publication
{
    std::wstring roomId;
    std::wstring key;
    std::vector<std::wstring> texts;
};

// Holds one session and one relay for the length of a test, so whatever the relay remembers from
// one pass is still there in the next. Add feeds messages into the session, Pass runs the relay
// once, and published collects the results of all passes in order.
class ViewerCommentRelayPasses : public Orvex::Tests::Integrations::PlatformChatFixture
{
protected:
    // Adds paid messages (shown at once) of a source of `collection` to the session.
    void Add(const std::wstring& collection, const std::vector<std::wstring>& texts)
    {
        Orvex::Tests::Integrations::ChatSourceOptions options;
        options.collectionId = collection;
        options.layoutId = L"layout-" + collection;
        const std::wstring source = AddSource(options);
        std::vector<PlatformChatMessageSnapshot> messages;
        for (const std::wstring& text : texts)
        {
            // The message id joins collection and text, as in "collection-1-one", so texts added
            // to one collection must differ if the messages are to have different ids.
            messages.push_back(Message(source, collection + L"-" + text, L"ana", text,
                                       Integrations::PlatformChatMessageKind::SuperChat));
        }
        // The order inside the callback matters: the store, the broadcast flag and the source are
        // put in place before the refresh result for that source is applied.
        Integrations::IntegrationsSessionTestAccess::WithPlatformChat(
            session,
            [&](Integrations::PlatformChatState& chat)
            {
                chat.temporaryStore = store;
                chat.chatBroadcastActive = true;
                // Copies the source that AddSource registered in the fixture's state into the
                // session; at() throws if it is not there.
                chat.platformChatSources[source] = state.platformChatSources.at(source);
                // A failed ASSERT leaves just this lambda. The failure is recorded, but Add
                // returns normally and the test goes on.
                ASSERT_TRUE(session.ApplyPlatformChatRefreshResultLocked(Result(source, messages), clock.NowSeconds()));
            });
    }

    // Runs a single relay pass; nullopt means that no room takes viewer comments. Each callback
    // adds one entry to published, so its size tells how many times the relay has published so
    // far.
    void Pass(const std::optional<Runtime::ViewerCommentRelay::Room>& room)
    {
        relay.Relay(
            session, room,
            [this](const std::wstring& roomId, const std::wstring& key, std::span<const GuestViewerComment> comments)
            {
                // The span does not own the comments, so the texts are copied out during the call
                // rather than keeping the view.
                Publication publication{roomId, key, {}};
                for (const GuestViewerComment& comment : comments)
                {
                    publication.texts.push_back(comment.text);
                }
                published.push_back(std::move(publication));
            });
    }

    Integrations::IntegrationsSession session;
    Runtime::ViewerCommentRelay relay;
    std::vector<Publication> published;
};

TEST_F(ViewerCommentRelayPasses, PublishesTheRoomsFeedEveryPassAndStartsOverForANewChatSource)
{
    Add(L"collection-1", {L"one", L"two"});
    // Both collections are filled before the first pass, so the feed stays the same through the
    // first three publications and just the requested collection changes between them.
    Add(L"collection-2", {L"other"});

    Pass(std::nullopt);
    EXPECT_TRUE(published.empty()) << "no room receives viewer comments";

    Pass(Runtime::ViewerCommentRelay::Room{L"room-a", L"collection-1"});
    ASSERT_EQ(published.size(), 1U);
    EXPECT_EQ(published[0].roomId, L"room-a");
    EXPECT_EQ(published[0].key, L"collection-1");
    // "other" must be absent, since it belongs to collection-2. The extra parentheses are needed
    // because the comma inside the braces would otherwise split the macro's arguments.
    EXPECT_EQ(published[0].texts, (std::vector<std::wstring>{L"one", L"two"}));

    // The feed did not move: the same comments go out again.
    Pass(Runtime::ViewerCommentRelay::Room{L"room-a", L"collection-1"});
    ASSERT_EQ(published.size(), 2U);
    EXPECT_EQ(published[1].texts, published[0].texts);

    // Another chat source with the feed still unchanged: its own feed, not the cached one.
    Pass(Runtime::ViewerCommentRelay::Room{L"room-a", L"collection-2"});
    // The size is asserted before each new index is read, and it also shows that the pass
    // published exactly once.
    ASSERT_EQ(published.size(), 3U);
    EXPECT_EQ(published[2].key, L"collection-2");
    EXPECT_EQ(published[2].texts, std::vector<std::wstring>{L"other"});

    // A message that arrives later is in the next pass.
    Add(L"collection-2", {L"later"});
    // Room and collection are the same as in the pass before, so "later" can come just from the
    // changed feed. The expected list still starts with "other": a pass publishes the feed as a
    // whole, not just what is new.
    Pass(Runtime::ViewerCommentRelay::Room{L"room-a", L"collection-2"});
    ASSERT_EQ(published.size(), 4U);
    EXPECT_EQ(published[3].texts, (std::vector<std::wstring>{L"other", L"later"}));
}

} // namespace
