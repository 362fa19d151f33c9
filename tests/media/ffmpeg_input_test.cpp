/*
 * Covers the way from a path or address to an open FFmpeg input: telling addresses from files,
 * resolving a locator, converting text to UTF-8, applying demuxer options and interrupting blocked
 * reads. The plain tests call these steps one at a time. The fixture's Open runs the full open
 * against the test clip or a given address, closes the context at once and keeps the stream count
 * and interruption object for the test to look at.
 */
#include "runtime/media/ffmpeg/FfmpegInput.h"

#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "tests/media/support/MediaTestSupport.h"

#include <gtest/gtest.h>


#include <stdexcept>

namespace
{

using namespace Orvex::Native::Media;
using namespace Orvex::Tests::Media;
namespace fs = std::filesystem;

TEST(FfmpegInputTest, RecognisesUrlsByTheirScheme)
{
    // A scheme may contain plus, minus and dot, and may even start with a digit.
    for (const wchar_t* url : {L"rtmp://host/app", L"srt://1.2.3.4:9000", L"file:///tmp/a.mp4", L"a+b-c.d://x",
                               L"1rtp://x"})
    {
        EXPECT_TRUE(LooksLikeMediaUrl(url)) << url;
    }
    // These fail for different reasons: no scheme before the separator, no separator at all, a
    // drive letter without two slashes, a slash or a space inside the scheme, and empty text.
    for (const wchar_t* text : {L"://host", L"ab", L"C:\\media\\clip.mp4", L"/media/a://b", L"", L"rt mp://x"})
    {
        EXPECT_FALSE(LooksLikeMediaUrl(text)) << text;
    }
}

TEST(FfmpegInputTest, LocatorsAreAbsoluteFilesOrUntouchedUrls)
{
    const fs::path clip = TestClip();
    const fs::path previous = fs::current_path();
    // The working directory belongs to the whole process. It is put back right after the call and
    // before the first assertion, since a failing ASSERT would return with it still changed.
    fs::current_path(clip.parent_path());
    FfmpegInputLocator locator;
    const MediaResult relative = ResolveFfmpegInputLocator(clip.filename(), L"Choose a file.", L"Bad path.", locator);
    fs::current_path(previous);
    ASSERT_TRUE(relative.Succeeded());
    EXPECT_EQ(locator.path, clip);
    EXPECT_FALSE(locator.isUrl);
    EXPECT_EQ(locator.utf8Text, clip.string());

    // A folder and a missing file are treated alike: both give NotFound with the first of the two
    // texts passed in.
    for (const fs::path& bad : {clip.parent_path(), clip.parent_path() / "missing.mp4"})
    {
        const MediaResult missing = ResolveFfmpegInputLocator(bad, L"Choose a file.", L"Bad path.", locator);
        EXPECT_EQ(missing.code, MediaErrorCode::NotFound);
        EXPECT_EQ(missing.message, L"Choose a file.");
    }

    // Nothing has to exist at the address for this to succeed; a URL is classified here, not
    // opened.
    ASSERT_TRUE(ResolveFfmpegInputLocator("srt://127.0.0.1:1/missing", L"x", L"y", locator).Succeeded());
    EXPECT_TRUE(locator.isUrl);
    EXPECT_EQ(locator.path, fs::path("srt://127.0.0.1:1/missing"));
}

TEST(FfmpegInputTest, Utf8ConversionRefusesEmptyAndUnpairedText)
{
    // Starts with old text so that the check below shows a failed conversion leaves the output
    // empty.
    std::string out = "stale";
    EXPECT_EQ(WideToUtf8(L"", out).messageKey, L"native.65af2ffc7fab77cf");
    // A low surrogate without its high half stands for no character, so it has no UTF-8 form.
    const wchar_t surrogate[] = {L'a', static_cast<wchar_t>(0xDC00), 0};
    EXPECT_EQ(WideToUtf8(surrogate, out).messageKey, L"native.58e1acf0aeafb4c6");
    EXPECT_TRUE(out.empty());
    ASSERT_TRUE(WideToUtf8(L"caf\u00e9", out).Succeeded());
    // U+00E9 needs two bytes: its upper bits go into 0xC3 and its lower six into 0xA9.
    EXPECT_EQ(out, "caf\xc3\xa9");
    // The byte must be widened as unsigned. Where char is signed, 0xFF would otherwise become -1
    // and not U+00FF.
    EXPECT_EQ(WidenAscii("a\xff"), L"a\u00ff");
}

class FfmpegOpenTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(runtime_.Load().Succeeded()); }

    MediaResult Open(const FfmpegInputOpenOptions& options, const std::string& url = {})
    {
        const std::string target = url.empty() ? TestClip().string() : url;
        AVFormatContext* context = nullptr;
        // Drops the object of an earlier call, so a test sees the interruption that belongs to its
        // latest Open.
        interruption_.reset();
        // Widening char by char is right for ASCII text alone, which limits the clip path and
        // addresses this helper can take.
        MediaResult result = OpenFormatInputWithOptions(runtime_.Functions(), std::wstring(target.begin(), target.end()),
                                                        target, options, L"Could not open.", L"No stream information.",
                                                        context, interruption_);
        // Success and a non-null context must go together, so a failed open leaves the caller
        // nothing to close.
        EXPECT_EQ(result.Succeeded(), context != nullptr);
        if (context != nullptr)
        {
            streams_ = context->nb_streams;
            runtime_.Functions().avformat_close_input(&context);
        }
        return result;
    }

    FfmpegRuntime runtime_{ToolsRoot()};
    std::unique_ptr<InputIoInterruption> interruption_;
    // Copied out because the context is closed before Open returns. A failed open leaves the
    // earlier value in place.
    unsigned streams_ = 0;
};

TEST_F(FfmpegOpenTest, OpensWithDefaultsAndReadsStreamInformation)
{
    ASSERT_TRUE(Open({}).Succeeded());
    EXPECT_EQ(streams_, 2u);
    // Nothing asked for one, so none was made.
    EXPECT_EQ(interruption_, nullptr);
}

TEST_F(FfmpegOpenTest, OnlyRequiredOptionsMustBeConsumed)
{
    FfmpegInputOpenOptions options;
    // The last field says whether the option is required. Left over and not required, it is
    // ignored; with the flag set, the same option fails the open.
    options.options = {{L"no_such_option", L"1", false}};
    EXPECT_TRUE(Open(options).Succeeded());

    options.options = {{L"no_such_option", L"1", true}};
    const MediaResult required = Open(options);
    EXPECT_EQ(required.code, MediaErrorCode::InvalidArgument);
    EXPECT_EQ(required.nativeCode, static_cast<std::uint32_t>(AVERROR_OPTION_NOT_FOUND));

    // The last option of a name decides whether it is required.
    options.options = {{L"no_such_option", L"1", true}, {L"no_such_option", L"2", false}};
    EXPECT_TRUE(Open(options).Succeeded());
    options.options = {{L"no_such_option", L"1", false}, {L"no_such_option", L"2", true}};
    EXPECT_FALSE(Open(options).Succeeded());

    // A consumed option passes even when required.
    options.options = {{L"probesize", L"5000000", true}};
    EXPECT_TRUE(Open(options).Succeeded());
}

TEST_F(FfmpegOpenTest, MalformedOptionsFailBeforeOpening)
{
    FfmpegInputOpenOptions options;
    options.options = {{L"", L"1", false}};
    EXPECT_EQ(Open(options).code, MediaErrorCode::InvalidArgument);
    // An empty value gets the same key that WideToUtf8 gives for empty text.
    options.options = {{L"probesize", L"", false}};
    EXPECT_EQ(Open(options).messageKey, L"native.65af2ffc7fab77cf");

    options = {};
    options.formatName = L"no_such_demuxer";
    const MediaResult format = Open(options);
    EXPECT_EQ(format.code, MediaErrorCode::InvalidArgument);
    EXPECT_EQ(format.nativeCode, static_cast<std::uint32_t>(AVERROR_DEMUXER_NOT_FOUND));

    // FFmpeg's mov demuxer also reads MP4, so forcing it suits the clip.
    options.formatName = L"mov";
    EXPECT_TRUE(Open(options).Succeeded());
}

TEST_F(FfmpegOpenTest, ASilentPeerRunsIntoTheTimeOut)
{
    // Accepts the connection (through the backlog) and never sends a byte.
    const SilentLoopbackListener listener;

    FfmpegInputOpenOptions options;
    // Without a limit the open would wait for data that never comes. FFmpeg reports AVERROR_EXIT
    // when its interrupt callback asks it to stop, and the open passes that on as the native code.
    options.timeoutMilliseconds = 300;
    const MediaResult result = Open(options, listener.Url());
    EXPECT_EQ(result.code, MediaErrorCode::InvalidArgument);
    EXPECT_EQ(result.nativeCode, static_cast<std::uint32_t>(AVERROR_EXIT));
    ASSERT_NE(interruption_, nullptr);
    // The passed deadline can still be seen after the failed open, which lets a caller tell an
    // interruption from a bad input.
    EXPECT_EQ(CheckInputIo(interruption_).messageKey, L"native.input.interrupted");
}

TEST(FfmpegInputTest, InterruptionFollowsPredicateAndDeadline)
{
    // No interruption object means no limit, both for the check and for the callback that FFmpeg
    // calls.
    EXPECT_TRUE(CheckInputIo(nullptr).Succeeded());
    EXPECT_EQ(InputIoInterruption::Interrupt(nullptr), 0);

    auto interruption = std::make_unique<InputIoInterruption>();
    bool stop = false;
    interruption->shouldInterrupt = [&] { return stop; };
    EXPECT_TRUE(CheckInputIo(interruption).Succeeded());
    stop = true;
    const MediaResult stopped = CheckInputIo(interruption);
    EXPECT_EQ(stopped.code, MediaErrorCode::Cancelled);
    EXPECT_EQ(stopped.message, L"Reading the source was interrupted. Try again.");
    EXPECT_EQ(InputIoInterruption::Interrupt(interruption.get()), 1);

    // A throwing predicate counts as a request to stop. The exception must not escape, since the
    // callback is called from FFmpeg's C code.
    interruption->shouldInterrupt = []() -> bool { throw std::runtime_error("boom"); };
    EXPECT_EQ(CheckInputIo(interruption).code, MediaErrorCode::Cancelled);

    interruption->shouldInterrupt = nullptr;
    // A time-out of 0 arms no deadline, and a deadline of 0 means there is none.
    interruption->timeoutMilliseconds = 0;
    ArmInputIo(interruption);
    EXPECT_EQ(interruption->deadlineMilliseconds, 0);
    // One millisecond on the clock is long past, so the check fails at once. Arming again with
    // 60,000 replaces it with a deadline a minute ahead, and reading may go on.
    interruption->deadlineMilliseconds = 1;
    EXPECT_EQ(CheckInputIo(interruption).code, MediaErrorCode::Cancelled);
    interruption->timeoutMilliseconds = 60000;
    ArmInputIo(interruption);
    EXPECT_TRUE(CheckInputIo(interruption).Succeeded());
}

} // namespace
