/*
 * Runs plain address strings through the rules for downloading media and compares the answers with
 * tables. The first test reduces YouTube links to one watch address, the second picks the address
 * for the extractor from a page and a target on it, and the third tells direct media files from
 * pages. An empty string or a zero kind means refusal.
 */
#include "browser-common/MediaDownloadTargets.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Core::OBrowser;
using Orvex::Native::Core::ContentImportKind;

// The id has exactly eleven characters. The table below shows ten being refused, and eleven too
// when the last is an exclamation mark.
const std::wstring kWatch = L"https://www.youtube.com/watch?v=abcdefghijk";

TEST(MediaDownloadTargets, VideoLinksHaveOneCanonicalWatchAddress)
{
    struct Case
    {
        std::wstring address;
        std::wstring canonical;
    };
    // Host letters may be in upper case, but an upper-case scheme is refused. A second v parameter
    // is refused as well, even though the first one is valid.
    const Case cases[] = {
        {L"https://youtu.be/abcdefghijk?t=5", kWatch},
        {L"https://youtu.be/abcdefghij", L""},
        {L"https://www.youtube.com/watch?feature=x&v=abcdefghijk", kWatch},
        {L"https://www.youtube.com/watch?v=abcdefghijk&v=zzzzzzzzzzz", L""},
        {L"https://www.youtube.com/watch/?v=abcdefghijk", L""},
        {L"https://m.youtube.com/shorts/abcdefghijk", kWatch},
        {L"https://example.test/shorts/abcdefghijk", L""},
        {L"HTTPS://www.youtube.com/watch?v=abcdefghijk", L""},
        {L"https://WWW.YOUTUBE.COM/watch?v=abcdefghijk", kWatch},
        {L"https://www.youtube-nocookie.com/embed/abcdefghijk", kWatch},
        {L"https://www.youtube.com/live/abcdefghijk#x", kWatch},
        {L"https://www.youtube.com/watch?v=abcdefghij!", L""},
    };
    for (const Case& row : cases)
    {
        EXPECT_EQ(CanonicalYouTubeVideoUrl(row.address), row.canonical)
            << std::string(row.address.begin(), row.address.end());
    }
    EXPECT_TRUE(IsYouTubeMediaOrigin(L"https://rr3---sn-abc.googlevideo.com/videoplayback?x"));
    // The trailing dot still gives the same DNS name. The next check rules out a plain suffix
    // match, which would accept notyoutube.com.
    EXPECT_TRUE(IsYouTubeMediaOrigin(L"https://youtube.com./"));
    EXPECT_FALSE(IsYouTubeMediaOrigin(L"https://notyoutube.com/"));
}

TEST(MediaDownloadTargets, PagesChooseWhatTheExtractorGets)
{
    struct Case
    {
        std::wstring page;
        std::wstring target;
        std::wstring resolved;
    };
    const std::wstring status = L"https://mobile.twitter.com/some_user/status/12345";
    // The target must fit the page: another video id on a watch page gives nothing, and an
    // ordinary page accepts no address but its own. Video number 1 stays in the result, while 0
    // and 100 are refused.
    const Case cases[] = {
        {kWatch, kWatch, kWatch},
        {kWatch, L"https://youtu.be/abcdefghijk", kWatch},
        {kWatch, L"https://youtu.be/zzzzzzzzzzz", L""},
        {status, status + L"/video/1/", L"https://x.com/some_user/status/12345/video/1"},
        {status, status, L"https://x.com/some_user/status/12345"},
        {status, status + L"/video/0", L""},
        {status, status + L"/video/100", L""},
        {status, status + L"/photo/1", L""},
        {status, L"https://x.com/" + std::wstring(16, L'a') + L"/status/1", L""},
        {L"https://page.test/a", L"https://page.test/b", L""},
        {L"https://page.test/a", L"https://page.test/a", L"https://page.test/a"},
        {L"https://page.test/a.mp3", L"https://page.test/a.mp3", L""},
        {L"http://page.test/a", L"http://page.test/a", L""},
    };
    for (const Case& row : cases)
    {
        EXPECT_EQ(ResolveVideoDownloadTarget(row.page, row.target), row.resolved)
            << std::string(row.target.begin(), row.target.end());
    }
}

TEST(MediaDownloadTargets, DirectFilesAreKnownByTheirExtension)
{
    EXPECT_EQ(DirectMediaKind(L"https://cdn.test/clip.MP4?token=1"), ContentImportKind::Video);
    EXPECT_EQ(DirectMediaKind(L"https://cdn.test/song.opus#t"), ContentImportKind::Audio);
    // Zero is the answer for no media kind, given here for an unknown extension and for a scheme
    // other than http or https.
    EXPECT_EQ(DirectMediaKind(L"https://cdn.test/page.html"), static_cast<ContentImportKind>(0));
    EXPECT_EQ(DirectMediaKind(L"ftp://cdn.test/clip.mp4"), static_cast<ContentImportKind>(0));
    EXPECT_TRUE(CanDownloadBrowserMedia(L"https://page.test/", L"https://cdn.test/clip.mp4"));
    EXPECT_FALSE(CanDownloadBrowserMedia(L"https://page.test/", L"https://cdn.test/live.m3u8#x"));
    // The extension alone would pass, but the media host overrules it; in the next check the watch
    // page does.
    EXPECT_FALSE(CanDownloadBrowserMedia(L"https://page.test/", L"https://r1.googlevideo.com/clip.mp4"));
    EXPECT_FALSE(CanDownloadBrowserMedia(kWatch, L"https://cdn.test/clip.mp4"));
}

} // namespace
