#include "browser-host/BrowserHostPageBridge.h"
#include "foundation/json/Json.h"
#include "runtime/browser/BrowserProcessBroker.h"
#include "tests/browser-host/BrowserHostTestSupport.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

namespace
{

using namespace Orvex::BrowserHost;
using namespace Orvex::Native::Browser;
namespace Json = Orvex::Native::Core::Security;

constexpr std::int64_t kGenerousMilliseconds = 30000;

std::string Text(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

template <typename Condition> bool Eventually(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMilliseconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(BrowserHostBridge, EachFunctionIsAnsweredAtItsControlLevel)
{
    const std::wstring denied = L"Browser page permission level does not allow this trusted page function.";
    const std::wstring unavailable =
        L"Browser trusted page function is recognized, but its owning native subsystem is not active in this batch.";
    const std::wstring unknown = L"Browser trusted page function is not registered by the native Browser bridge.";
    const struct
    {
        std::wstring_view name;
        std::uint32_t level;
        TrustedPageBridgeStatus status;
        std::wstring reply;
    } cases[] = {
        {L"getControlLevel", 0, TrustedPageBridgeStatus::Answered, L"0"},
        {L"getControlLevel", 3, TrustedPageBridgeStatus::Answered, L"3"},
        // A level above the highest counts as the highest.
        {L"getControlLevel", 9, TrustedPageBridgeStatus::Answered, L"5"},
        {L"getStatus", 0, TrustedPageBridgeStatus::PermissionDenied,
         L"{\"ok\":false,\"error\":\"permission_denied\",\"message\":\"" + denied +
             L"\",\"controlLevel\":0,\"requiredLevel\":1,\"owningBatch\":\"B1-BROWSER\"}"},
        {L"getStatus", 1, TrustedPageBridgeStatus::Answered,
         L"{\"ok\":true,\"recording\":false,\"streaming\":false,\"recordingPaused\":false,\"replaybuffer\":false,"
         L"\"virtualcam\":false,\"outputOwnerAvailable\":false,\"owningBatch\":\"O0\"}"},
        {L"saveReplayBuffer", 3, TrustedPageBridgeStatus::OwnerUnavailable,
         L"{\"ok\":false,\"error\":\"owner_unavailable\",\"message\":\"" + unavailable +
             L"\",\"controlLevel\":3,\"requiredLevel\":3,\"owningBatch\":\"R0\"}"},
        {L"saveReplayBuffer", 2, TrustedPageBridgeStatus::PermissionDenied,
         L"{\"ok\":false,\"error\":\"permission_denied\",\"message\":\"" + denied +
             L"\",\"controlLevel\":2,\"requiredLevel\":3,\"owningBatch\":\"R0\"}"},
        {L"startVirtualcam", 7, TrustedPageBridgeStatus::OwnerUnavailable,
         L"{\"ok\":false,\"error\":\"owner_unavailable\",\"message\":\"" + unavailable +
             L"\",\"controlLevel\":5,\"requiredLevel\":5,\"owningBatch\":\"O-VCAM\"}"},
        {L"setCurrentTransition", 3, TrustedPageBridgeStatus::PermissionDenied,
         L"{\"ok\":false,\"error\":\"permission_denied\",\"message\":\"" + denied +
             L"\",\"controlLevel\":3,\"requiredLevel\":4,\"owningBatch\":\"TR0\"}"},
        // Names match exactly.
        {L"GetStatus", 5, TrustedPageBridgeStatus::UnknownFunction,
         L"{\"ok\":false,\"error\":\"unknown_function\",\"message\":\"" + unknown +
             L"\",\"controlLevel\":5,\"requiredLevel\":6,\"owningBatch\":\"B1-BROWSER\"}"},
    };
    for (const auto& entry : cases)
    {
        const TrustedPageBridgeResult result = EvaluateBrowserTrustedPageBridgeCall(entry.name, entry.level);
        EXPECT_EQ(result.status, entry.status) << Text(std::wstring(entry.name)) << " " << entry.level;
        EXPECT_EQ(Text(result.reply), Text(entry.reply)) << Text(std::wstring(entry.name)) << " " << entry.level;
        EXPECT_EQ(result.controlLevel, std::min(entry.level, 5u));
    }

    std::size_t count = 0;
    const std::wstring_view* names = BrowserTrustedPageFunctionNames(count);
    ASSERT_EQ(count, 19u);
    EXPECT_EQ(names[0], L"getControlLevel");
    EXPECT_EQ(names[18], L"stopVirtualcam");
    EXPECT_TRUE(IsBrowserTrustedPageFunction(L"pauseRecording"));
    EXPECT_FALSE(IsBrowserTrustedPageFunction(L"publishVisualRegions"));
    EXPECT_EQ(BrowserTrustedPageRequiredPermission(L"unpauseRecording"), 5);
    EXPECT_EQ(OwnerBatchForFunction(L"getScenes"), L"E1");
}

TEST(BrowserHostBridge, JsonStringsEscapeOnlyWhatJsonNeeds)
{
    EXPECT_EQ(Text(JsonString(L"a\"b\\c")), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(Text(JsonString(L"\b\t\n\f\r")), "\"\\b\\t\\n\\f\\r\"");
    EXPECT_EQ(Text(JsonString(std::wstring(L"\x01\x1F/", 3))), "\"\\u0001\\u001F/\"");
    EXPECT_EQ(JsonString(L"\u00e9\u4e2d"), L"\"\u00e9\u4e2d\"");
}

TEST(BrowserHostBridge, VisualRegionsTextsPassOnlyWhenEveryEntryDoes)
{
    const auto regions = [](const std::string& entries) { return "{\"regions\":[" + entries + "]}"; };
    const std::string good = R"({"id":"7","x":10,"y":20,"width":100,"height":50})";
    const auto parsed = ParseVisualRegionsText(regions(good + "," + R"({"id":"18446744073709551615","x":0,"y":0,"width":1280,"height":720})"), 1280, 720);
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->size(), 2u);
    EXPECT_EQ((*parsed)[0].id, 7u);
    EXPECT_EQ((*parsed)[0].x, 10u);
    EXPECT_EQ((*parsed)[0].y, 20u);
    EXPECT_EQ((*parsed)[0].width, 100u);
    EXPECT_EQ((*parsed)[0].height, 50u);
    EXPECT_EQ((*parsed)[1].id, UINT64_MAX);

    // An empty list clears the regions.
    const auto cleared = ParseVisualRegionsText(regions(""), 1280, 720);
    ASSERT_TRUE(cleared.has_value());
    EXPECT_TRUE(cleared->empty());

    std::string many;
    for (int i = 1; i <= 101; ++i)
    {
        many += (i > 1 ? "," : "") + std::string(R"({"id":")") + std::to_string(i) + R"(","x":0,"y":0,"width":1,"height":1})";
    }
    const struct
    {
        const char* name;
        std::string text;
    } refused[] = {
        {"id 0 fails the layout", regions(R"({"id":"0","x":0,"y":0,"width":1,"height":1})")},
        {"21 digits", regions(R"({"id":"000000000000000000001","x":0,"y":0,"width":1,"height":1})")},
        {"past 64 bits", regions(R"({"id":"18446744073709551616","x":0,"y":0,"width":1,"height":1})")},
        {"numeric id", regions(R"({"id":7,"x":0,"y":0,"width":1,"height":1})")},
        {"signed id", regions(R"({"id":"+7","x":0,"y":0,"width":1,"height":1})")},
        {"x of 8193", regions(R"({"id":"1","x":8193,"y":0,"width":1,"height":1})")},
        {"negative width", regions(R"({"id":"1","x":0,"y":0,"width":-1,"height":1})")},
        {"fractional y", regions(R"({"id":"1","x":0,"y":0.5,"width":1,"height":1})")},
        {"missing height", regions(R"({"id":"1","x":0,"y":0,"width":1})")},
        {"outside the view", regions(R"({"id":"1","x":1200,"y":0,"width":81,"height":1})")},
        {"empty rectangle", regions(R"({"id":"1","x":0,"y":0,"width":0,"height":1})")},
        {"an id used twice", regions(good + "," + good)},
        {"a bad entry after a good one", regions(good + R"(,{"id":"8","x":0,"y":0,"width":1,"height":"1"})")},
        {"101 entries", regions(many)},
        {"no array", R"({"regions":{}})"},
        {"not JSON", "{regions:[]}"},
        {"32769 code units", regions(good) + std::string(32769 - regions(good).size(), ' ')},
    };
    for (const auto& entry : refused)
    {
        EXPECT_FALSE(ParseVisualRegionsText(entry.text, 1280, 720).has_value()) << entry.name;
    }
    // Coordinates stop at 8192 even in a wider view.
    EXPECT_TRUE(ParseVisualRegionsText(regions(R"({"id":"1","x":8192,"y":0,"width":1,"height":1})"), 9000, 10).has_value());
    EXPECT_FALSE(ParseVisualRegionsText(regions(R"({"id":"1","x":8193,"y":0,"width":1,"height":1})"), 9000, 10).has_value());
    // The limit counts UTF-16 code units: exactly 32768 of them pass, a character
    // outside the basic plane counting two.
    const std::string padded = regions(good) + std::string(32768 - regions(good).size(), ' ');
    EXPECT_TRUE(ParseVisualRegionsText(padded, 1280, 720).has_value());
    EXPECT_FALSE(ParseVisualRegionsText(padded.substr(0, padded.size() - 1) + "\xF0\x9F\x98\x80", 1280, 720).has_value());
    EXPECT_EQ(Utf16LengthOfUtf8("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"), 5u);
}

// Region ids of every frame the runtime took.
class RegionSink final : public Orvex::Native::Runtime::Av::IRuntimeVideoSink
{
public:
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView&,
                                                const Orvex::Native::Core::MediaFrameOrigin*) override
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    OrvexRuntimeQueueAdmission
    SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Orvex::Native::Core::MediaFrameOrigin*,
                          std::shared_ptr<void>,
                          std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Orvex::Native::Core::MediaFrameOrigin*,
                                  const Orvex::Native::Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout> layout) override
    {
        std::vector<std::uint64_t> ids;
        if (layout)
        {
            for (const auto& region : layout->regions)
            {
                ids.push_back(region.id);
            }
        }
        std::lock_guard lock(mutex_);
        frames_.push_back(std::move(ids));
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    std::vector<std::vector<std::uint64_t>> Frames()
    {
        std::lock_guard lock(mutex_);
        return frames_;
    }

private:
    std::mutex mutex_;
    std::vector<std::vector<std::uint64_t>> frames_;
};

class BrowserHostBridgePages : public testing::Test
{
protected:
    BrowserProcessStartRequest Request(RegionSink& sink, const std::string& name, const std::string& html,
                                       BrowserPagePermissionLevel level, bool regions)
    {
        const std::filesystem::path page = folder_.Path() / name;
        std::ofstream(page) << html;
        BrowserSourceSettings settings;
        settings.url = L"file://" + page.wstring();
        settings.width = 320;
        settings.height = 240;
        settings.pagePermissionLevel = level;
        settings.visualRegions = regions;
        return Orvex::Tests::BrowserHost::HostStartRequest(settings, L"bridge", sink, false);
    }

    // What the page wrote into its address fragment once done, as JSON.
    static std::optional<Json::JsonValue> PageResults(BrowserProcessBroker& broker)
    {
        std::wstring url;
        if (!Eventually(
                [&]
                {
                    url = broker.Snapshot().navigationUrl;
                    return url.find(L"#done=") != std::wstring::npos;
                }))
        {
            return std::nullopt;
        }
        std::string encoded = Text(url.substr(url.find(L"#done=") + 6));
        std::string decoded;
        for (std::size_t i = 0; i < encoded.size(); ++i)
        {
            if (encoded[i] == '%' && i + 2 < encoded.size())
            {
                decoded.push_back(static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            }
            else
            {
                decoded.push_back(encoded[i]);
            }
        }
        Json::JsonValue value;
        std::wstring error;
        if (!Json::ParseJson(decoded, value, error, 1 << 20))
        {
            ADD_FAILURE() << decoded;
            return std::nullopt;
        }
        return value;
    }

    Orvex::Tests::TemporaryFolder folder_;
};

// The page calls the studio functions from its main frame and from a sub-frame, and
// writes what its callbacks received into its address fragment.
constexpr const char* kCallsPage = R"page(<!doctype html>
<html><body><script>
const s = orvex.browserSource;
const results = {};
const finish = () => {
  if (['level', 'status', 'replay', 'frameLevel'].every((key) => key in results)) {
    setTimeout(() => { location.hash = 'done=' + encodeURIComponent(JSON.stringify(results)); }, 200);
  }
};
window.addEventListener('message', (event) => { results.frameLevel = event.data; finish(); });
results.returned = [s.setCurrentScene('scene', () => { results.unexpected = true; }), s.apiVersion,
                    typeof s.publishVisualRegions, typeof s.noSuchFunction];
results.sendsOtherArguments = s.getScenes(undefined, 1, 'two', 2.5, true, {});
s.getControlLevel((value) => { results.level = value; finish(); });
s.getStatus((value) => { results.status = value; finish(); });
s.saveReplayBuffer((value) => { results.replay = value; finish(); });
</script>
<iframe srcdoc="<script>orvex.browserSource.getControlLevel((v) => parent.postMessage(v, '*'));</script>"></iframe>
</body></html>
)page";

TEST_F(BrowserHostBridgePages, PageCallsAreAnsweredToTheirCallbacksAtThePagesLevel)
{
    const struct
    {
        BrowserPagePermissionLevel level;
        std::int64_t levelNumber;
        const char* statusError;
        const char* replayError;
    } cases[] = {
        {BrowserPagePermissionLevel::None, 0, "permission_denied", "permission_denied"},
        {BrowserPagePermissionLevel::BasicControl, 3, nullptr, "owner_unavailable"},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.levelNumber);
        RegionSink sink;
        BrowserProcessBroker broker;
        const std::string name = "calls" + std::to_string(entry.levelNumber) + ".html";
        const BrowserResult started = broker.Start(Request(sink, name, kCallsPage, entry.level, false));
        ASSERT_TRUE(started.Succeeded()) << Text(started.message);
        const auto results = PageResults(broker);
        ASSERT_TRUE(results.has_value());

        EXPECT_EQ(Json::JsonFind(&*results, "unexpected"), nullptr);
        const auto* returned = Json::JsonArrayValue(Json::JsonFind(&*results, "returned"));
        ASSERT_NE(returned, nullptr);
        ASSERT_EQ(returned->size(), 4u);
        EXPECT_TRUE(*Json::JsonBoolean(&(*returned)[0]));
        EXPECT_EQ(*Json::JsonString(&(*returned)[1]), "1.0");
        EXPECT_EQ(*Json::JsonString(&(*returned)[2]), "undefined");
        EXPECT_EQ(*Json::JsonString(&(*returned)[3]), "undefined");
        EXPECT_TRUE(*Json::JsonBoolean(Json::JsonFind(&*results, "sendsOtherArguments")));

        EXPECT_EQ(*Json::JsonInteger(Json::JsonFind(&*results, "level")), entry.levelNumber);
        EXPECT_EQ(*Json::JsonInteger(Json::JsonFind(&*results, "frameLevel")), entry.levelNumber);
        const Json::JsonValue* status = Json::JsonFind(&*results, "status");
        if (entry.statusError != nullptr)
        {
            EXPECT_EQ(*Json::JsonString(Json::JsonFind(status, "error")), entry.statusError);
            EXPECT_EQ(*Json::JsonInteger(Json::JsonFind(status, "controlLevel")), entry.levelNumber);
            EXPECT_EQ(*Json::JsonInteger(Json::JsonFind(status, "requiredLevel")), 1);
        }
        else
        {
            EXPECT_TRUE(*Json::JsonBoolean(Json::JsonFind(status, "ok")));
            EXPECT_EQ(*Json::JsonString(Json::JsonFind(status, "owningBatch")), "O0");
        }
        const Json::JsonValue* replay = Json::JsonFind(&*results, "replay");
        EXPECT_FALSE(*Json::JsonBoolean(Json::JsonFind(replay, "ok")));
        EXPECT_EQ(*Json::JsonString(Json::JsonFind(replay, "error")), entry.replayError);
        EXPECT_EQ(*Json::JsonString(Json::JsonFind(replay, "owningBatch")), "R0");

        // Every call is counted by the runtime, answered or not.
        const BrowserProcessSnapshot snapshot = broker.Snapshot();
        EXPECT_EQ(snapshot.trustedEvaluations, 6u);
        EXPECT_FALSE(snapshot.failed);
        EXPECT_TRUE(broker.Stop(kGenerousMilliseconds).Succeeded());
    }
}

// Publishes regions 7 (in a text of exactly 32,768 code units), then a text whose only
// region has the id 0, then region 9; the refused forms yield undefined.
constexpr const char* kRegionsPage = R"page(<!doctype html>
<html><body style="margin: 0"><script>
const s = orvex.browserSource;
const text = (id) => JSON.stringify({ regions: [{ id, x: 10, y: 20, width: 100, height: 50 }] });
const returned = [];
const full = text('7');
returned.push(s.publishVisualRegions(full + ' '.repeat(32768 - full.length)));
returned.push(typeof s.publishVisualRegions(full + ' '.repeat(32769 - full.length)));
returned.push(typeof s.publishVisualRegions(full, full));
returned.push(typeof s.publishVisualRegions(7));
setTimeout(() => {
  returned.push(s.publishVisualRegions(text('0')));
  setTimeout(() => {
    returned.push(s.publishVisualRegions(text('9')));
    setTimeout(() => { location.hash = 'done=' + encodeURIComponent(JSON.stringify({ returned })); }, 1500);
  }, 700);
}, 700);
</script></body></html>
)page";

TEST_F(BrowserHostBridgePages, TheMainFramesRegionsGoOutWithTheFollowingFrames)
{
    RegionSink sink;
    BrowserProcessBroker broker;
    const BrowserResult started =
        broker.Start(Request(sink, "regions.html", kRegionsPage, BrowserPagePermissionLevel::None, true));
    ASSERT_TRUE(started.Succeeded()) << Text(started.message);
    const auto results = PageResults(broker);
    ASSERT_TRUE(results.has_value());
    const auto* returned = Json::JsonArrayValue(Json::JsonFind(&*results, "returned"));
    ASSERT_NE(returned, nullptr);
    ASSERT_EQ(returned->size(), 6u);
    EXPECT_TRUE(*Json::JsonBoolean(&(*returned)[0]));
    for (std::size_t i = 1; i <= 3; ++i)
    {
        EXPECT_EQ(*Json::JsonString(&(*returned)[i]), "undefined") << i;
    }
    // The page cannot tell what the host made of a text it sent.
    EXPECT_TRUE(*Json::JsonBoolean(&(*returned)[4]));
    EXPECT_TRUE(*Json::JsonBoolean(&(*returned)[5]));

    ASSERT_TRUE(Eventually(
        [&]
        {
            const auto frames = sink.Frames();
            return !frames.empty() && frames.back() == std::vector<std::uint64_t>{9};
        }));
    const auto frames = sink.Frames();
    EXPECT_NE(std::find(frames.begin(), frames.end(), std::vector<std::uint64_t>{7}), frames.end());
    // A region the frame layout refuses would have ended the connection.
    EXPECT_FALSE(broker.Snapshot().failed);
    EXPECT_TRUE(broker.Stop(kGenerousMilliseconds).Succeeded());
}

} // namespace
