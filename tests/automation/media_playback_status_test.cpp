// The media playback status body: every member from a hand-made playback view, and the
// body of a real runtime's playback view of a media preview of a clip made with ffmpeg.

#include "automation/src/ResponseProjections.h"

#include "orvex/runtime/media_previews.h"
#include "orvex/runtime/source_views.h"

#include "foundation/text/Paths.h"

#include "tests/abi/lifecycle_test_support.h"
#include "tests/support/FfmpegClips.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace
{

using namespace Orvex::Native::Automation;

// Wraps a string without copying it, so the string has to outlive the view. The length counts
// UTF-16 units and leaves out the terminator.
OrvexRuntimeTextView View(const std::u16string& text)
{
    return OrvexRuntimeTextView{sizeof(OrvexRuntimeTextView), 0, text.c_str(), text.size()};
}

TEST(ProjectMediaPlaybackStatusData, WritesEveryMemberInOrder)
{
    // Named variables, since the snapshot's views point into them until the body is written. The
    // quotation marks in the id check that text is escaped on its way into the JSON.
    const std::u16string id = u"clip \"1\"";
    const std::u16string key = u"Video";
    const std::u16string status = u"Paused.";
    // Zeroed first, so the fields not set below (canStop, canStep, reverse and detail) show how a
    // zero is written: false, or an empty string.
    OrvexRuntimeSourceProviderPlaybackSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    snapshot.sourceId = View(id);
    snapshot.providerKey = View(key);
    snapshot.state = 3;
    snapshot.available = 1;
    snapshot.seekable = 1;
    snapshot.canPlayPause = 2; // any non-zero word is true
    snapshot.canRestart = 1;
    snapshot.loop = 1;
    // Too large for 32 bits, so a narrowed duration would show up in the body.
    snapshot.durationNs = 9'000'000'000;
    snapshot.positionNs = 1'500'000'000;
    snapshot.itemIndex = -1;
    snapshot.itemCount = 0;
    snapshot.status = View(status);
    // Comparing the whole string fixes the order and spelling of the members, not just their
    // values.
    EXPECT_EQ(ProjectMediaPlaybackStatusData(snapshot),
              "{\"sourceId\":\"clip \\\"1\\\"\",\"providerKey\":\"Video\",\"state\":\"Paused\",\"stateValue\":3,"
              "\"available\":true,\"seekable\":true,\"canPlayPause\":true,\"canStop\":false,\"canRestart\":true,"
              "\"canStep\":false,\"reverse\":false,\"loop\":true,\"durationNanoseconds\":9000000000,"
              "\"positionNanoseconds\":1500000000,\"itemIndex\":-1,\"itemCount\":0,\"status\":\"Paused.\","
              "\"detail\":\"\"}");
}

// The raw number is passed on even when the state has no name of its own: 7 reads "Unavailable"
// with stateValue 7. State 3 is covered by the test above.
TEST(ProjectMediaPlaybackStatusData, StatesOutsideTheTableAreUnavailable)
{
    const struct
    {
        std::uint32_t state;
        const char* text;
    } cases[] = {{0, "Unavailable"}, {1, "Ready"},  {2, "Playing"},    {4, "Stopped"},
                 {5, "Ended"},       {6, "Failed"}, {7, "Unavailable"}};
    for (const auto& c : cases)
    {
        // The text views stay zeroed, with null data and length 0, and have to come out as empty
        // strings.
        OrvexRuntimeSourceProviderPlaybackSnapshot snapshot{};
        snapshot.state = c.state;
        const std::string body = ProjectMediaPlaybackStatusData(snapshot);
        EXPECT_NE(body.find("\"state\":\"" + std::string(c.text) + "\",\"stateValue\":" + std::to_string(c.state)),
                  std::string::npos)
            << body;
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(body.rfind("{\"sourceId\":\"\",\"providerKey\":\"\",", 0), 0u) << body;
    }
}

// Adds one helper to the lifecycle fixture, whose runtime and database members the test uses.
class MediaPlaybackStatusFromTheRuntime : public OrvexLifecycleTest::LifecycleRuntime
{
protected:
    // The body of the id's playback view, or the failed status's code as "code N".
    std::string Body(const char16_t* id)
    {
        OrvexRuntimeSourceProviderPlaybackSnapshot snapshot{};
        // The size is filled in before the call, as for the other records passed to the runtime
        // here.
        snapshot.size = sizeof(snapshot);
        OrvexRuntimeStatus status = orvex_runtime_source_provider_get_playback_snapshot(runtime, id, &snapshot);
        // The code is copied out first because the status is disposed on the next line, for
        // success and failure alike.
        const std::uint32_t code = status.code;
        orvex_runtime_status_dispose(&status);
        if (code != ORVEX_RUNTIME_STATUS_SUCCESS)
        {
            return "code " + std::to_string(code);
        }
        // The body is an owned string built while the snapshot's views are still valid; disposing
        // first would leave them dangling.
        std::string body = ProjectMediaPlaybackStatusData(snapshot);
        orvex_runtime_source_provider_playback_snapshot_dispose(&snapshot);
        EXPECT_EQ(snapshot.size, sizeof(snapshot)) << "dispose puts the size back";
        EXPECT_EQ(snapshot.owner, nullptr);
        return body;
    }
};

TEST_F(MediaPlaybackStatusFromTheRuntime, AMediaPreviewsPlaybackViewBecomesItsBodyAndItsSessionIsLive)
{
    EXPECT_EQ(Body(u"nobody"), "code 4");

    // Called on the spot so that the path can be const. It has to stay alive through the open
    // call, which receives a bare pointer into it.
    const std::u16string path = [&]
    {
        const std::wstring wide = Orvex::Native::Core::Paths::ToWideText(
            Orvex::Tests::MakeFfmpegClip(ORVEX_TEST_FFMPEG_PROGRAM, database.Folder(), "clip.mp4", L"green", 2, false));
        return std::u16string(wide.begin(), wide.end());
    }();
    OrvexRuntimeMediaPreviewOpenArgs open{};
    open.size = sizeof(open);
    open.previewId = u"tool-preview";
    open.filePath = path.c_str();
    open.loop = 1;
    OrvexRuntimeStatus opened = orvex_runtime_media_preview_open(runtime, &open);
    ASSERT_EQ(opened.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    orvex_runtime_status_dispose(&opened);

    // The provider reports its transport once the file is open; the bound guards a hang.
    std::string body;
    // A steady clock keeps the 60 second bound unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline)
    {
        body = Body(u"tool-preview");
        // Both conditions are needed. An error body such as "code 4" contains no zero duration
        // either, so the first test alone would end the wait too early.
        if (body.find("\"durationNanoseconds\":0,") == std::string::npos && body.rfind("code", 0) != 0)
        {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The prefix stops right before the state's value, because playback may have moved on by the
    // time the body is read.
    EXPECT_EQ(body.rfind("{\"sourceId\":\"tool-preview\",\"providerKey\":\"Video\",\"state\":\"", 0), 0u) << body;
    EXPECT_NE(body.find("\"available\":true,"), std::string::npos) << body;
    EXPECT_NE(body.find("\"loop\":true,\"durationNanoseconds\":"), std::string::npos) << body;
    EXPECT_EQ(body.find("\"durationNanoseconds\":0,"), std::string::npos) << body;

    // The session view of the same id: a live session of the file playback provider.
    const auto sessionCode = [&](const char16_t* id, OrvexRuntimeSourceProviderSessionSnapshot& view)
    {
        OrvexRuntimeStatus status = orvex_runtime_source_provider_get_session_snapshot(runtime, id, &view);
        const std::uint32_t code = status.code;
        orvex_runtime_status_dispose(&status);
        return code;
    };
    OrvexRuntimeSourceProviderSessionSnapshot view{};
    view.size = sizeof(view);
    EXPECT_EQ(sessionCode(u"nobody", view), ORVEX_RUNTIME_STATUS_NOT_FOUND);
    // A failed call must leave the record unowned, which lets the next call fill the same one.
    EXPECT_EQ(view.owner, nullptr);
    ASSERT_EQ(sessionCode(u"tool-preview", view), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(std::u16string(view.sourceId.data, view.sourceId.length), u"tool-preview");
    EXPECT_EQ(std::u16string(view.providerKey.data, view.providerKey.length), u"Video");
    EXPECT_EQ(view.sessionState, 2u) << "active";
    EXPECT_EQ(view.activeRefs, 1u);
    EXPECT_GE(view.sequence, 1u);
    // Looks at the lowest capability bit alone, so further bits may be set without failing the
    // test.
    EXPECT_EQ(view.capabilities & 1u, 1u);
    EXPECT_EQ(view.detail.data, nullptr);
    EXPECT_EQ(view.nativeError, 0u);
    EXPECT_EQ(sessionCode(u"tool-preview", view), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT)
        << "a filled record is not filled again";
    orvex_runtime_source_provider_session_snapshot_dispose(&view);
    // Disposed twice on purpose: the second call must find an empty record and leave size and
    // owner as the first did.
    orvex_runtime_source_provider_session_snapshot_dispose(&view);
    EXPECT_EQ(view.size, sizeof(view));
    EXPECT_EQ(view.owner, nullptr);

    OrvexRuntimeMediaPreviewCloseArgs close{};
    close.size = sizeof(close);
    close.previewId = u"tool-preview";
    OrvexRuntimeStatus closed = orvex_runtime_media_preview_close(runtime, &close);
    EXPECT_EQ(closed.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    orvex_runtime_status_dispose(&closed);
    // Once closed, the id gives the same code as one that was never opened.
    EXPECT_EQ(Body(u"tool-preview"), "code 4");
}

} // namespace
