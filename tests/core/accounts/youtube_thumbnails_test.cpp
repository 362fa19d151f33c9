/*
 * Checks thumbnail handling in two stages: turning an image path into bytes plus a content type,
 * and posting those bytes to the upload service. The first group writes files into a temporary
 * folder and expects the preparing call and the validating call to agree on verdict and message.
 * The second group runs the upload against a local HTTP server with a scripted reply and inspects
 * the recorded request. Empty bytes link the stages: preparing an empty path succeeds with no
 * bytes, and uploading no bytes succeeds without a connection.
 */
#include "runtime/core/accounts/YouTubeThumbnails.h"

#include "tests/support/BrokerFixture.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core::Security;
using namespace Orvex::Native::Core::Security::Testing;
namespace YT = Orvex::Native::Core::Security::YouTube;

const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "jpeg data";
// The full eight-byte PNG signature plus eight bytes of filler, 16 bytes in all. Nothing after the
// signature is real image data, so a test that accepts this file shows that the image is not
// decoded.
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + "png data";
constexpr std::wstring_view kNotValid = L"The selected thumbnail is not a valid JPEG or PNG image.";
constexpr std::wstring_view kNotApplied =
    L"The broadcast was saved, but its thumbnail could not be applied. Edit the broadcast to try the thumbnail again.";

class ThumbnailTest : public ::testing::Test
{
protected:
    // Binary mode keeps the \r\n and 0x1A bytes of the PNG signature unchanged on every platform.
    // The stream is a temporary, so the file is flushed and closed before the path is returned.
    std::filesystem::path Write(const std::string& name, const std::string& bytes)
    {
        const std::filesystem::path path = folder_.Path() / name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static std::wstring Wide(const std::filesystem::path& path) { return path.wstring(); }

    Orvex::Tests::TemporaryFolder folder_;
};

TEST_F(ThumbnailTest, FilesWhoseNameAndContentAgreeAreReadWhole)
{
    struct Case
    {
        std::string name;
        std::string bytes;
        std::wstring_view type;
    };
    // Extensions match in any letter case, and three signature bytes alone are enough for a JPEG.
    // The last file is 2097152 - 16 filler bytes with the 16 bytes of kPng put in front, which is
    // exactly 2 MB (2 * 1024 * 1024) and still accepted.
    const std::vector<Case> cases{
        {"COVER.JPG", kJpeg, L"image/jpeg"},
        {"cover.jpeg", std::string("\xFF\xD8\xFF", 3), L"image/jpeg"},
        {"cover.Png", kPng, L"image/png"},
        {"cover.png", std::string(2097152 - kPng.size(), 'x').insert(0, kPng), L"image/png"},
    };
    for (const Case& c : cases)
    {
        YT::ThumbnailUpload upload;
        std::wstring error;
        ASSERT_TRUE(YT::PrepareThumbnailUpload(Write(c.name, c.bytes), upload, error)) << c.name << Narrow(error);
        EXPECT_EQ(upload.contentType, c.type) << c.name;
        EXPECT_EQ(upload.bytes, c.bytes) << c.name;
        // The validator takes the path as text and must ignore the blanks and the tab around it.
        EXPECT_TRUE(ValidateBroadcastThumbnailFile(L"  " + Wide(folder_.Path() / c.name) + L"\t", error));
    }
}

TEST_F(ThumbnailTest, BadFilesAreRefusedAndLeaveNothingToUpload)
{
    std::filesystem::create_directory(folder_.Path() / "folder.png");
    Write("cover.gif", "");
    Write("empty.png", "");
    // One byte over the limit: 2097153 - 16 filler bytes plus the 16 of kPng. The signature is
    // valid, so only the size can cause the refusal.
    Write("large.png", std::string(2097153 - kPng.size(), 'x').insert(0, kPng));
    Write("png-inside.jpg", kPng);
    Write("short.jpg", std::string("\xFF\xD8", 2));
    Write("jpeg-inside.png", kJpeg);
    Write("noextension", kJpeg);
    // The link itself exists but its target does not, so the check has to follow links to report
    // the image as unavailable.
    std::filesystem::create_symlink(folder_.Path() / "gone.jpg", folder_.Path() / "dangling.jpg");
    const std::vector<std::pair<std::string, std::wstring_view>> cases{
        {"missing.jpg", L"The selected thumbnail is no longer available. Choose another image."},
        {"dangling.jpg", L"The selected thumbnail is no longer available. Choose another image."},
        {"folder.png", L"The selected thumbnail is no longer available. Choose another image."},
        // The name is judged before the size.
        {"cover.gif", L"Choose a JPEG or PNG thumbnail image."},
        {"noextension", L"Choose a JPEG or PNG thumbnail image."},
        {"empty.png", L"The selected thumbnail could not be read. Choose another image."},
        {"large.png", L"The selected thumbnail must be 2 MB or smaller."},
        {"png-inside.jpg", kNotValid},
        {"short.jpg", kNotValid},
        {"jpeg-inside.png", kNotValid},
    };
    for (const auto& [name, message] : cases)
    {
        YT::ThumbnailUpload upload;
        // Old content is planted so that the checks below prove a refusal clears both fields.
        // Otherwise a caller that ignored the result could send the previous image.
        upload.bytes = "stale";
        upload.contentType = L"image/png";
        std::wstring error;
        EXPECT_FALSE(YT::PrepareThumbnailUpload(folder_.Path() / name, upload, error)) << name;
        EXPECT_EQ(error, message) << name;
        EXPECT_TRUE(upload.bytes.empty()) << name;
        EXPECT_TRUE(upload.contentType.empty()) << name;

        // Cleared so that the message compared next must come from the validator and not from the
        // call above.
        error.clear();
        EXPECT_FALSE(ValidateBroadcastThumbnailFile(Wide(folder_.Path() / name), error)) << name;
        EXPECT_EQ(error, message) << name;
    }
}

TEST_F(ThumbnailTest, NoPathMeansNoThumbnail)
{
    for (const std::wstring path : {L"", L"   ", L"\t\n"})
    {
        // A blank path is a valid choice, and success must leave the caller's error text as it
        // was.
        std::wstring error = L"untouched";
        EXPECT_TRUE(ValidateBroadcastThumbnailFile(path, error));
        EXPECT_EQ(error, L"untouched");
    }
    YT::ThumbnailUpload upload;
    // Success with no path still has to drop old bytes, because empty bytes are what tells the
    // upload step to send nothing.
    upload.bytes = "stale";
    std::wstring error;
    EXPECT_TRUE(YT::PrepareThumbnailUpload({}, upload, error));
    EXPECT_TRUE(upload.bytes.empty());
}

// The standard leaves a moved-from string valid but with unspecified content, so emptiness is a
// promise of this record itself. It matters because empty bytes mean "no thumbnail" to the upload.
TEST(ThumbnailUploadRecord, MovingLeavesTheSourceEmpty)
{
    YT::ThumbnailUpload source;
    source.bytes = kPng;
    source.contentType = L"image/png";
    YT::ThumbnailUpload moved(std::move(source));
    EXPECT_EQ(moved.bytes, kPng);
    EXPECT_TRUE(source.bytes.empty() && source.contentType.empty());
    // Refilling the source shows that a moved-from record can be used again, and that move
    // assignment replaces what the target already held.
    source.bytes = kJpeg;
    source.contentType = L"image/jpeg";
    moved = std::move(source);
    EXPECT_EQ(moved.bytes, kJpeg);
    EXPECT_EQ(moved.contentType, L"image/jpeg");
    EXPECT_TRUE(source.bytes.empty() && source.contentType.empty());
}

// The upload host on plain http://127.0.0.1, answering what the test scripts.
class ThumbnailUploadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The server has to exist first, because its port goes into both base addresses below. The
        // handler copies the reply under the same lock that Answer takes, so a test can change the
        // reply while the server is running.
        server_ = std::make_unique<TestNetwork::TestHttpServer>(
            [this](const TestNetwork::RecordedRequest&)
            {
                std::lock_guard lock(mutex_);
                return answer_;
            });
        BroadcastServicesConfig services;
        services.youTubeApiBase = L"http://127.0.0.1:" + std::to_wstring(server_->Port()) + L"/youtube/v3";
        services.youTubeUploadBase = L"http://127.0.0.1:" + std::to_wstring(server_->Port()) + L"/upload/youtube/v3";
        config_ = std::make_unique<ScopedServicesConfig>(services);
    }

    void TearDown() override
    {
        // The configuration goes before the server it points to. Stopping the server here also
        // matters for the handler, which uses mutex_ and answer_: both are declared after server_,
        // so plain member destruction would destroy them while the server still existed.
        config_.reset();
        server_.reset();
    }

    void Answer(unsigned status, std::string body)
    {
        std::lock_guard lock(mutex_);
        answer_ = TestNetwork::CannedResponse{status, {{"Content-Type", "application/json"}}, std::move(body)};
    }

    static YT::ThumbnailUpload Png()
    {
        YT::ThumbnailUpload upload;
        upload.bytes = kPng;
        upload.contentType = L"image/png";
        return upload;
    }

    std::unique_ptr<TestNetwork::TestHttpServer> server_;
    std::unique_ptr<ScopedServicesConfig> config_;
    std::mutex mutex_;
    // Tests that never call Answer get this successful reply.
    TestNetwork::CannedResponse answer_{200, {}, "{}"};
};

TEST_F(ThumbnailUploadTest, TheImageBytesGoToTheVideosThumbnail)
{
    std::wstring error = L"untouched";
    // The id holds characters with a meaning in a URL. The expected target shows them escaped: the
    // space as %20, the slash as %2F and the ampersand as %26. A raw ampersand would end the
    // videoId value and start another parameter.
    ASSERT_TRUE(YT::UploadThumbnail(L"tok-1", L"vid 1/&", Png(), error)) << Narrow(error);
    EXPECT_EQ(error, L"untouched");
    const auto requests = server_->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/upload/youtube/v3/thumbnails/set?videoId=vid%201%2F%26&uploadType=media");
    EXPECT_EQ(requests[0].body, kPng);
    EXPECT_EQ(requests[0].Values("Content-Type"), std::vector<std::string>{"image/png"});
    EXPECT_EQ(requests[0].Values("Authorization"), std::vector<std::string>{"Bearer tok-1"});
}

TEST_F(ThumbnailUploadTest, NothingIsSentWithoutAnImage)
{
    std::wstring error;
    EXPECT_TRUE(YT::UploadThumbnail(L"tok-1", L"vid1", YT::ThumbnailUpload{}, error));
    EXPECT_EQ(server_->Connections(), 0u);
}

TEST_F(ThumbnailUploadTest, RejectedImagesReportThePlatformsMessageOrAFallback)
{
    // A JSON error body supplies its own message. A body that is not JSON, or an empty one, gives
    // the fallback text. The 302 row shows that a redirect status counts as a failure.
    const std::vector<std::tuple<unsigned, std::string, std::wstring_view>> cases{
        {400, R"({"error":{"message":"The thumbnail is too small."}})", L"The thumbnail is too small."},
        {403, "<html>denied</html>", kNotApplied},
        {302, "", kNotApplied},
    };
    for (const auto& [status, body, message] : cases)
    {
        Answer(status, body);
        std::wstring error;
        EXPECT_FALSE(YT::UploadThumbnail(L"tok-1", L"vid1", Png(), error)) << status;
        EXPECT_EQ(error, message) << status;
    }

    // The old override is destroyed before the new one is built. Assignment alone would construct
    // the second while the first was still alive.
    config_.reset();
    BroadcastServicesConfig services;
    // The upload goes to port 1 instead of the test server, to make the connection itself fail.
    // With no HTTP reply to read, the message is the one for an unreachable service, not the
    // fallback above.
    services.youTubeUploadBase = L"http://127.0.0.1:1/upload/youtube/v3";
    config_ = std::make_unique<ScopedServicesConfig>(services);
    std::wstring error;
    EXPECT_FALSE(YT::UploadThumbnail(L"tok-1", L"vid1", Png(), error));
    EXPECT_EQ(error, L"YouTube service could not be reached.");
}

} // namespace
