/*
 * Drives a remote image cache end to end against an HTTPS server on the loopback address. A test
 * scripts the server's answers by request target, resolves addresses through the cache, and then
 * compares the returned paths, the files on disk, the server's hit counts and the cache's own
 * figures. Maintenance tests feed the cache a schedule through callbacks that read and write
 * fixture members. They mostly start and stop the background thread first, then run passes by
 * hand, so that the pass under test happens at a known moment.
 */
#include "foundation/network/HttpClient.h"
#include "foundation/network/HttpTrust.h"
#include "runtime/motion/session/MotionRemoteImageCache.h"
#include "tests/foundation/support/H_TestCertificates.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace
{

namespace fs = std::filesystem;
using Orvex::Native::Motion::MotionErrorCode;
using Orvex::Native::Motion::MotionResult;
using Orvex::Native::Motion::OkMotionResult;
using Orvex::Native::Motion::Sources::MotionRemoteImageCache;
using Orvex::Tests::TemporaryFolder;
namespace Network = Orvex::Tests::Network;

// Eight signature bytes and then plain text, 15 bytes in all. It is no decodable picture, which is
// enough because the cache judges a body by its leading bytes.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "picture";

std::int64_t UnixNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Sets a file's write time to `secondsFromNow` away from the current Unix time.
void SetAge(const fs::path& file, std::int64_t secondsFromNow)
{
    // The file clock is used instead of the system clock because last_write_time takes its time
    // points and the two clocks may have different epochs.
    const auto target = fs::file_time_type::clock::now() + std::chrono::seconds(secondsFromNow);
    fs::last_write_time(file, target);
}

// Truncates, so writing an empty view leaves a file of zero bytes. Writing also renews the write
// time, so SetAge has to come after this call.
void WriteFile(const fs::path& file, std::string_view bytes)
{
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Builds a stem of 64 equal characters, the length a cache file name needs. The character decides
// whether the stem passes as lower-case hex.
std::string Key(char digit)
{
    return std::string(64, digit);
}

class RemoteImageCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The guard and the extra certificate below are set through free functions and so outlive
        // this object; TearDown has to undo both or they would leak into later tests.
        Orvex::Platform::Network::SetLoopbackAddressOnlyGuard(true);
        pki_ = Network::MakeTestPki();
        ASSERT_TRUE(Orvex::Platform::Network::SetAdditionalTrustedCertificates(pki_.authorityPem));
        const Network::TlsIdentity tls{pki_.serverCertificatePem, pki_.serverKeyPem};
        // The handler runs as requests come in, while the test body may be changing answers, so it
        // holds mutex_ throughout. A hit is counted before the lookup, which means that requests
        // answered with 404 count too.
        server_ = std::make_unique<Network::TestHttpServer>(
            [this](const Network::RecordedRequest& request)
            {
                std::lock_guard lock(mutex_);
                ++hits_[request.target];
                const auto found = answers_.find(request.target);
                if (found == answers_.end())
                    return Network::CannedResponse{404, {}, "missing"};
                return found->second;
            },
            &tls);
        // The folder itself is not created here. Tests that place files before the first download
        // must create it themselves.
        cache_ = std::make_unique<MotionRemoteImageCache>(Folder());
    }
    void TearDown() override
    {
        // The cache goes first because its callbacks and downloads use the server and the members
        // of this fixture.
        cache_.reset();
        server_.reset();
        Orvex::Platform::Network::SetAdditionalTrustedCertificates("");
        Orvex::Platform::Network::SetLoopbackAddressOnlyGuard(false);
    }

    fs::path Folder() const { return root_.Path() / "Remote Images"; }
    // Widens the target character by character, which is right only for ASCII. The port is known
    // only once server_ exists.
    std::wstring Url(std::string_view target) const
    {
        return L"https://127.0.0.1:" + std::to_wstring(server_->Port()) + std::wstring(target.begin(), target.end());
    }
    // Replaces an earlier answer for the same target. The target must match the request exactly,
    // including its leading slash.
    void Answer(const std::string& target, Network::CannedResponse response)
    {
        std::lock_guard lock(mutex_);
        answers_[target] = std::move(response);
    }
    void Serve(const std::string& target, std::string body) { Answer(target, {200, {}, std::move(body)}); }
    // Looking up an unseen target inserts a zero, so asking for a target that was never requested
    // gives 0.
    int Hits(const std::string& target)
    {
        std::lock_guard lock(mutex_);
        return hits_[target];
    }

    // Callbacks of the tests' own cleanup schedule.
    void Schedule(std::int64_t intervalDays, std::int64_t lastCleanup)
    {
        // The two values are stored one after the other, so a pass running at the same time could
        // see a new interval with an old time. The tests call this only after StopMaintenance.
        intervalDays_ = intervalDays;
        lastCleanup_ = lastCleanup;
    }
    MotionRemoteImageCache::ReadCleanupSchedule Reader()
    {
        // Captures the fixture and loads the values when called, so a later Schedule takes effect
        // without handing the cache a new callback.
        return [this](std::int64_t& interval, std::int64_t& last)
        {
            ++reads_;
            interval = intervalDays_;
            last = lastCleanup_;
            return OkMotionResult();
        };
    }
    MotionRemoteImageCache::RecordCleanup Recorder()
    {
        return [this](std::int64_t when)
        {
            recorded_.push_back(when);
            return OkMotionResult();
        };
    }
    TemporaryFolder root_;
    Network::TestPki pki_;
    std::unique_ptr<Network::TestHttpServer> server_;
    std::unique_ptr<MotionRemoteImageCache> cache_;
    // Guards answers_ and hits_, which the server's handler and the test body both use.
    std::mutex mutex_;
    std::map<std::string, Network::CannedResponse> answers_;
    std::map<std::string, int> hits_;
    std::atomic<std::int64_t> intervalDays_ = 7;
    // Zero stands for no cleanup so far: a pass then records the current time and clears nothing.
    std::atomic<std::int64_t> lastCleanup_ = 0;
    std::atomic<int> reads_ = 0;
    // Has no lock, so the test that inspects it stops the maintenance thread first.
    std::vector<std::int64_t> recorded_;
};

using RemoteImageCacheResolve = RemoteImageCacheTest;

TEST_F(RemoteImageCacheResolve, DownloadsOnceThenAnswersFromTheFileNamedByTheAddressDigest)
{
    Serve("/avatar", kPng);
    fs::path local;
    ASSERT_FALSE(cache_->ResolveHttpsImage(Url("/avatar"), local).Failed());
    EXPECT_EQ(local.parent_path(), Folder());
    EXPECT_EQ(local.extension(), ".png");
    EXPECT_TRUE(Orvex::Native::Motion::Sources::IsOwnedCacheFile(local));
    std::ifstream stream(local, std::ios::binary);
    // The whole body is compared, signature included, which shows that the download is stored
    // unaltered.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stream), {}), kPng);

    fs::path again;
    ASSERT_FALSE(cache_->ResolveHttpsImage(Url("/avatar"), again).Failed());
    EXPECT_EQ(again, local);
    EXPECT_EQ(Hits("/avatar"), 1);
    // Two resolves split into one download and one cache hit, and the byte total is that of the
    // single stored file.
    const auto figures = cache_->DiagnosticsSnapshot();
    EXPECT_EQ(figures.resolveCount, 2U);
    EXPECT_EQ(figures.downloadCount, 1U);
    EXPECT_EQ(figures.cacheHitCount, 1U);
    EXPECT_EQ(figures.fileCount, 1U);
    EXPECT_EQ(figures.totalBytes, kPng.size());
}

// The file name is derived from the address text as given, without normalising the scheme. Both
// spellings ask the server for the same target, hence two hits and two different files.
TEST_F(RemoteImageCacheResolve, AnUpperCaseSchemeIsAcceptedButIsAnotherKey)
{
    Serve("/avatar", kPng);
    std::wstring upper = Url("/avatar");
    upper.replace(0, 5, L"HTTPS");
    fs::path lower;
    fs::path shouted;
    ASSERT_FALSE(cache_->ResolveHttpsImage(Url("/avatar"), lower).Failed());
    ASSERT_FALSE(cache_->ResolveHttpsImage(upper, shouted).Failed());
    EXPECT_NE(lower, shouted);
    EXPECT_EQ(Hits("/avatar"), 2);
}

// Failures fall into three groups. An address without the https scheme is an invalid argument, a
// download that yields no usable body is unavailable, and a body with an unknown signature is an
// invalid argument again, under another message key.
TEST_F(RemoteImageCacheResolve, RefusedAddressesAndAnswersLeaveNoFile)
{
    struct Case
    {
        std::string name;
        std::wstring address;
        MotionErrorCode code;
        std::wstring key;
    };
    // The body is a valid picture by signature, so only the status can be the reason for the
    // refusal.
    Answer("/gone", {404, {}, kPng});
    Answer("/empty", {200, {}, ""});
    Serve("/text", "hello, this is no picture");
    // Has the RIFF tag but WAVE at offset 8, where a WebP file has WEBP. The first four bytes
    // alone must not be enough.
    Serve("/riff", "RIFF0000WAVE");
    Answer("/redirect-to-plain", {302, {{"Location", "http://127.0.0.1:1/x.png"}}, ""});
    const std::vector<Case> cases{
        {"plain http", L"http://127.0.0.1/a.png", MotionErrorCode::InvalidArgument, L"native.c9ef15e7cee6b24f"},
        {"too short", L"https:/", MotionErrorCode::InvalidArgument, L"native.c9ef15e7cee6b24f"},
        {"scheme alone", L"https://", MotionErrorCode::Unavailable, L"native.90fc9cc7d0657b5c"},
        {"not a scalar", L"https://a/\xD800", MotionErrorCode::Unavailable, L"native.e36f15375f253186"},
        {"status 404", Url("/gone"), MotionErrorCode::Unavailable, L"native.90fc9cc7d0657b5c"},
        {"empty body", Url("/empty"), MotionErrorCode::Unavailable, L"native.90fc9cc7d0657b5c"},
        {"redirect to plain http", Url("/redirect-to-plain"), MotionErrorCode::Unavailable, L"native.90fc9cc7d0657b5c"},
        {"unknown format", Url("/text"), MotionErrorCode::InvalidArgument, L"native.5e2e9bd0c23b4399"},
        {"R without RIFF WEBP", Url("/riff"), MotionErrorCode::InvalidArgument, L"native.5e2e9bd0c23b4399"},
    };
    for (const Case& test : cases)
    {
        // Starts out non-empty, so the check below proves that a failed call empties the output
        // and does not merely leave it alone.
        fs::path local = "stale";
        const MotionResult result = cache_->ResolveHttpsImage(test.address, local);
        EXPECT_EQ(result.Code, test.code) << test.name;
        EXPECT_EQ(result.MessageKey, test.key) << test.name;
        EXPECT_TRUE(local.empty()) << test.name;
    }
    // Each of the nine cases adds exactly one failed resolve, including those refused for their
    // address alone.
    EXPECT_EQ(cache_->DiagnosticsSnapshot().failedResolveCount, cases.size());
    std::error_code ignored;
    // The folder may be absent or present but empty. Either way no partly written download is left
    // behind.
    EXPECT_TRUE(!fs::exists(Folder()) || fs::is_empty(Folder(), ignored));
}

TEST_F(RemoteImageCacheResolve, RedirectsToHttpsAreFollowed)
{
    Serve("/final", kPng);
    // The location is relative, so it resolves against the https address of the request and keeps
    // its scheme.
    Answer("/moved", {301, {{"Location", "/final"}}, ""});
    fs::path local;
    ASSERT_FALSE(cache_->ResolveHttpsImage(Url("/moved"), local).Failed());
    EXPECT_EQ(Hits("/final"), 1);
}

TEST_F(RemoteImageCacheResolve, TheBodyLimitIsFiveMebibytes)
{
    // 5 * 1024 * 1024 = 5,242,880 bytes is still accepted, and one byte more is refused.
    // Overwriting the first two bytes with BM gives the body a bitmap signature without changing
    // its length.
    std::string largest(5'242'880, 'x');
    largest.replace(0, 2, "BM");
    Serve("/largest", largest);
    Serve("/larger", largest + "x");
    fs::path local;
    ASSERT_FALSE(cache_->ResolveHttpsImage(Url("/largest"), local).Failed());
    EXPECT_EQ(fs::file_size(local), largest.size());
    const MotionResult tooLarge = cache_->ResolveHttpsImage(Url("/larger"), local);
    // The oversized body also starts with BM, so its refusal comes from the size and is reported
    // like any other failed download.
    EXPECT_EQ(tooLarge.Code, MotionErrorCode::Unavailable);
    EXPECT_EQ(tooLarge.MessageKey, L"native.90fc9cc7d0657b5c");
}

TEST_F(RemoteImageCacheResolve, TheExtensionFollowsTheBodysSignature)
{
    // The targets carry no extension, so the body alone decides. The WebP entry contains zero
    // bytes and needs its explicit length of 16, or the string would end after five bytes. "BM"
    // shows that two bytes are enough for a bitmap.
    const std::vector<std::pair<std::string, std::string>> cases{
        {kPng, ".png"},
        {"\xFF\xD8\xFF\xE0", ".jpg"},
        {"GIF87a....", ".gif"},
        {"GIF89a....", ".gif"},
        {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), ".webp"},
        {"BMwhatever follows", ".bmp"},
        {"BM", ".bmp"},
    };
    int index = 0;
    for (const auto& [body, extension] : cases)
    {
        // A new target for each case keeps a file from an earlier round from answering.
        const std::string target = "/image" + std::to_string(index++);
        Serve(target, body);
        fs::path local;
        ASSERT_FALSE(cache_->ResolveHttpsImage(Url(target), local).Failed()) << extension;
        EXPECT_EQ(local.extension(), extension) << body;
    }
}

// The age limit is exclusive and the allowance for future times is inclusive: 30 * 86,400 =
// 2,592,000 s old is already too old, while 300 s ahead is still accepted.
TEST_F(RemoteImageCacheResolve, ACachedFileIsUsedFromThirtyDaysBackToFiveMinutesAhead)
{
    struct Case
    {
        std::string name;
        std::int64_t offsetSeconds;
        bool hit;
    };
    const std::vector<Case> cases{
        {"29 days old", -2'505'600, true},
        {"exactly 30 days old", -2'592'000, false},
        {"300 s ahead", 300, true},
        {"301 s ahead", 301, false},
    };
    Serve("/avatar", kPng);
    for (const Case& test : cases)
    {
        fs::path local;
        // Makes sure that a usable file exists before it is aged. Depending on the round before,
        // this is a download or a cache hit, so the hit count is read only afterwards.
        ASSERT_FALSE(cache_->ResolveHttpsImage(Url("/avatar"), local).Failed());
        SetAge(local, test.offsetSeconds);
        const int before = Hits("/avatar");
        fs::path again;
        ASSERT_FALSE(cache_->ResolveHttpsImage(Url("/avatar"), again).Failed()) << test.name;
        // An outdated file is replaced under the same name, because the name depends on the
        // address and not on the time.
        EXPECT_EQ(again, local) << test.name;
        EXPECT_EQ(Hits("/avatar") == before, test.hit) << test.name;
    }
}

TEST_F(RemoteImageCacheResolve, AnEmptyCachedFileIsIgnoredAndReplaced)
{
    Serve("/avatar", kPng);
    fs::path local;
    ASSERT_FALSE(cache_->ResolveHttpsImage(Url("/avatar"), local).Failed());
    // The write time is now fresh, so only the size of zero can make the cache pass over this
    // file.
    WriteFile(local, "");
    ASSERT_FALSE(cache_->ResolveHttpsImage(Url("/avatar"), local).Failed());
    EXPECT_EQ(Hits("/avatar"), 2);
    EXPECT_EQ(fs::file_size(local), kPng.size());
}

TEST_F(RemoteImageCacheResolve, The129thImageEvictsTheOldestAndForeignImagesCount)
{
    fs::create_directories(Folder());
    // A picture of someone else's naming takes part in the bounds and goes first.
    WriteFile(Folder() / "holiday.png", kPng);
    SetAge(Folder() / "holiday.png", -1000);
    // Together with holiday.png this makes 127 files. Their ages run from 900 s down to 775 s, so
    // 0.jpg is the second oldest.
    for (int index = 0; index < 126; ++index)
    {
        const fs::path file = Folder() / (std::to_string(index) + ".jpg");
        WriteFile(file, "\xFF\xD8\xFF");
        SetAge(file, -900 + index);
    }
    Serve("/avatar", kPng);
    fs::path local;
    ASSERT_FALSE(cache_->ResolveHttpsImage(Url("/avatar"), local).Failed());
    // The avatar is file 128, which still fits. The next download makes 129 and pushes out one
    // file, the oldest, so 0.jpg stays.
    EXPECT_TRUE(fs::exists(Folder() / "holiday.png"));
    Serve("/second", kPng + "2");
    ASSERT_FALSE(cache_->ResolveHttpsImage(Url("/second"), local).Failed());
    EXPECT_FALSE(fs::exists(Folder() / "holiday.png"));
    EXPECT_TRUE(fs::exists(Folder() / "0.jpg"));
    const auto figures = cache_->DiagnosticsSnapshot();
    EXPECT_EQ(figures.fileCount, 128U);
    EXPECT_EQ(figures.removedFileCount, 1U);
}

// Two files of 30,000,000 bytes and one of 5,000,001 come to 65,000,001 and fit. A second download
// would make 70,000,002, so the older big file goes and 40,000,002 remain. The bound therefore
// lies between those first two totals.
TEST_F(RemoteImageCacheResolve, TheByteBoundEvictsUntilTheTotalFits)
{
    fs::create_directories(Folder());
    const std::string big(30'000'000, 'x');
    // The contents lack a bitmap signature but still count towards the total. File a is one second
    // older than file b, which fixes the order of eviction.
    for (int index = 0; index < 2; ++index)
    {
        const fs::path file = Folder() / (Key(static_cast<char>('a' + index)) + ".bmp");
        WriteFile(file, big);
        SetAge(file, -100 + index);
    }
    std::string body(5'000'000, 'y');
    body.replace(0, 2, "BM");
    Serve("/big", body + "1");
    fs::path local;
    ASSERT_FALSE(cache_->ResolveHttpsImage(Url("/big"), local).Failed());
    EXPECT_EQ(cache_->DiagnosticsSnapshot().fileCount, 3U);
    Serve("/bigger", body + "2");
    ASSERT_FALSE(cache_->ResolveHttpsImage(Url("/bigger"), local).Failed());
    EXPECT_FALSE(fs::exists(Folder() / (Key('a') + ".bmp")));
    EXPECT_TRUE(fs::exists(Folder() / (Key('b') + ".bmp")));
    const auto figures = cache_->DiagnosticsSnapshot();
    EXPECT_EQ(figures.fileCount, 3U);
    EXPECT_EQ(figures.totalBytes, big.size() + 2 * (body.size() + 1));
}

using RemoteImageCacheNames = RemoteImageCacheTest;

// A stem must be exactly 64 lower-case hex digits and the extension one of the known ones in lower
// case. A temporary name adds ".part-" with at least one digit and nothing but digits. The
// directory in front plays no part.
TEST_F(RemoteImageCacheNames, OwnedFilesAreDigestsWithAnImageExtensionOrTheirTemporaryForm)
{
    using Orvex::Native::Motion::Sources::IsOwnedCacheFile;
    const std::vector<std::pair<std::string, bool>> cases{
        {Key('a') + ".png", true},
        {Key('0') + ".webp", true},
        {Key('f') + ".bmp.part-123", true},
        {Key('f') + ".bmp.part-", false},
        {Key('f') + ".bmp.part-12x", false},
        {Key('A') + ".png", false},
        {Key('g') + ".png", false},
        {Key('a') + ".PNG", false},
        {Key('a') + ".tiff", false},
        {std::string(63, 'a') + ".png", false},
        {"holiday.png", false},
    };
    for (const auto& [name, owned] : cases)
        EXPECT_EQ(IsOwnedCacheFile(fs::path("/x") / name), owned) << name;
}

TEST_F(RemoteImageCacheNames, APathIsInsideOnlyStrictlyBelowTheFolder)
{
    using Orvex::Native::Motion::Sources::IsPathInside;
    const fs::path folder = root_.Path() / "cache";
    fs::create_directories(folder);
    // The file does not exist, so the answer cannot depend on its being there.
    EXPECT_TRUE(IsPathInside(folder / "a.png", folder));
    EXPECT_FALSE(IsPathInside(folder, folder));
    // Names the folder itself once the dot is resolved, so it does not count as below it. The next
    // path likewise climbs out, although its text begins with the folder.
    EXPECT_FALSE(IsPathInside(folder / ".", folder));
    EXPECT_FALSE(IsPathInside(folder / ".." / "a.png", folder));
    EXPECT_FALSE(IsPathInside({}, folder));
    EXPECT_FALSE(IsPathInside(folder / "a.png", {}));
}

using RemoteImageCacheMaintenance = RemoteImageCacheTest;

TEST_F(RemoteImageCacheMaintenance, TheIntervalMustLieBetweenOneAndThreeThousandSixHundredFiftyDays)
{
    fs::create_directories(Folder());
    const fs::path old = Folder() / (Key('a') + ".png");
    const std::vector<std::pair<std::int64_t, bool>> cases{{1, true}, {3650, true}, {0, false}, {3651, false}};
    // Starting hands over the callbacks and stopping ends only the thread. The callbacks stay in
    // place, so RunMaintenance below works without a background pass interfering.
    cache_->StartMaintenance(Reader(), Recorder());
    cache_->StopMaintenance();
    for (const auto& [interval, accepted] : cases)
    {
        // Written anew each round because an accepted pass deletes it. At 3,000,000 s, nearly 35
        // days, it is past the age limit. With no earlier cleanup scheduled, its removal is expiry
        // and not an interval clear.
        WriteFile(old, kPng);
        SetAge(old, -3'000'000);
        Schedule(interval, 0);
        const MotionResult result = cache_->RunMaintenance(UnixNow());
        EXPECT_EQ(result.Failed(), !accepted) << interval;
        if (!accepted)
        {
            EXPECT_EQ(result.Code, MotionErrorCode::InvalidArgument);
            EXPECT_EQ(result.MessageKey, L"native.bae7f66cbbb5039a");
        }
        EXPECT_EQ(fs::exists(old), !accepted) << interval;
    }
    // A negative last cleanup and a current time of zero are refused with the same key as a bad
    // interval.
    Schedule(1, -1);
    EXPECT_EQ(cache_->RunMaintenance(UnixNow()).MessageKey, L"native.bae7f66cbbb5039a");
    Schedule(1, 0);
    EXPECT_EQ(cache_->RunMaintenance(0).MessageKey, L"native.bae7f66cbbb5039a");
}

// Nothing has called StartMaintenance here, so the cache has neither a schedule to read nor a
// place to record a clear. The two calls report this with different keys.
TEST_F(RemoteImageCacheMaintenance, WithoutCallbacksAPassAndAClearAreUnavailable)
{
    const MotionResult pass = cache_->RunMaintenance(UnixNow());
    EXPECT_EQ(pass.Code, MotionErrorCode::Unavailable);
    EXPECT_EQ(pass.MessageKey, L"native.bbb99a445a25d816");
    const MotionResult clear = cache_->ClearNow();
    EXPECT_EQ(clear.Code, MotionErrorCode::Unavailable);
    EXPECT_EQ(clear.MessageKey, L"native.MotionRemoteImageCache.fa9472266590");
}

TEST_F(RemoteImageCacheMaintenance, TheFirstPassRecordsNowAndClearsOnlyOnceTheIntervalHasPassed)
{
    fs::create_directories(Folder());
    const fs::path file = Folder() / (Key('a') + ".png");
    WriteFile(file, kPng);
    cache_->StartMaintenance(Reader(), Recorder());
    cache_->StopMaintenance();
    // The thread may have managed a pass of its own before it was stopped and recorded a time; the
    // counts below start from nothing.
    recorded_.clear();
    const std::int64_t now = UnixNow();

    Schedule(2, 0);
    ASSERT_FALSE(cache_->RunMaintenance(now).Failed());
    EXPECT_EQ(recorded_, std::vector<std::int64_t>{now});
    EXPECT_TRUE(fs::exists(file));

    Schedule(2, now + 10); // in the future: counts from now again
    ASSERT_FALSE(cache_->RunMaintenance(now).Failed());
    EXPECT_EQ(recorded_.size(), 2U);
    EXPECT_TRUE(fs::exists(file));

    // One second short of two full days, 172,799 s: nothing is cleared and nothing is recorded.
    Schedule(2, now - 2 * 86'400 + 1);
    ASSERT_FALSE(cache_->RunMaintenance(now).Failed());
    EXPECT_EQ(recorded_.size(), 2U);
    EXPECT_TRUE(fs::exists(file));

    // Exactly two days is enough. The file was written moments ago, so it goes because of the
    // interval clear and not because of its age.
    Schedule(2, now - 2 * 86'400);
    ASSERT_FALSE(cache_->RunMaintenance(now).Failed());
    EXPECT_EQ(recorded_.size(), 3U);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(cache_->DiagnosticsSnapshot().clearCount, 1U);
}

TEST_F(RemoteImageCacheMaintenance, ExpiryAndClearsTouchOnlyTheCachesOwnFiles)
{
    fs::create_directories(Folder());
    const fs::path expired = Folder() / (Key('a') + ".png");
    const fs::path young = Folder() / (Key('b') + ".png");
    const fs::path leftover = Folder() / (Key('c') + ".gif.part-42");
    const fs::path foreign = Folder() / "holiday.png";
    const fs::path link = Folder() / (Key('d') + ".jpg");
    const fs::path outside = root_.Path() / "outside.jpg";
    for (const fs::path& file : {expired, young, leftover, foreign})
        WriteFile(file, kPng);
    WriteFile(outside, "\xFF\xD8\xFF");
    // The link bears a name of the cache's own form but leads out of the folder. Maintenance must
    // remove the link itself and leave its target.
    fs::create_symlink(outside, link);
    // Exactly at the limit and thus expired, while the next file is 1,000 s short of it.
    // holiday.png is far older but is not named like a cache file.
    SetAge(expired, -2'592'000);
    SetAge(young, -2'591'000);
    SetAge(leftover, -2'600'000);
    SetAge(foreign, -9'000'000);
    cache_->StartMaintenance(Reader(), Recorder());
    cache_->StopMaintenance();

    // With no earlier cleanup the pass only records the time, so whatever disappears has been
    // expired and not cleared.
    Schedule(30, 0);
    ASSERT_FALSE(cache_->RunMaintenance(UnixNow()).Failed());
    EXPECT_FALSE(fs::exists(expired));
    EXPECT_FALSE(fs::exists(leftover));
    // Asks about the link itself; fs::exists would follow it to the target.
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(young));
    EXPECT_TRUE(fs::exists(foreign));
    // The expired file, the leftover and the link. The figure accumulates, so it holds even if the
    // background thread removed some of them first.
    EXPECT_EQ(cache_->DiagnosticsSnapshot().removedFileCount, 3U);

    ASSERT_FALSE(cache_->ClearNow().Failed());
    EXPECT_FALSE(fs::exists(young));
    EXPECT_TRUE(fs::exists(foreign));
    const auto figures = cache_->DiagnosticsSnapshot();
    EXPECT_EQ(figures.clearCount, 1U);
    // Zero although holiday.png is still on disk, so after a clear this figure leaves the foreign
    // file out.
    EXPECT_EQ(figures.fileCount, 0U);
}

TEST_F(RemoteImageCacheMaintenance, AFolderReachedThroughALinkIsRefusedButStillResolves)
{
    const fs::path real = root_.Path() / "real";
    fs::create_directories(real);
    const fs::path linked = root_.Path() / "linked";
    fs::create_directory_symlink(real, linked);
    const fs::path expired = real / (Key('a') + ".png");
    WriteFile(expired, kPng);
    SetAge(expired, -3'000'000);
    // A cache of its own, because the fixture's one works on an ordinary folder.
    MotionRemoteImageCache cache(linked);
    cache.StartMaintenance(Reader(), Recorder());
    cache.StopMaintenance();
    Schedule(1, 0);
    const MotionResult pass = cache.RunMaintenance(UnixNow());
    EXPECT_EQ(pass.Code, MotionErrorCode::StorageFailure);
    EXPECT_EQ(pass.MessageKey, L"native.MotionRemoteImageCache.expiryLocationUnavailable");
    // Taken as a starting value because the background thread may already have added a failure of
    // its own. The refused clear must not raise it.
    const std::uint64_t failedBefore = cache.DiagnosticsSnapshot().failedCleanupCount;
    const MotionResult clear = cache.ClearNow();
    EXPECT_EQ(clear.MessageKey, L"native.cbdaca211dbc8dbc");
    // Old enough to be expired, so its survival shows that neither call worked through the link.
    EXPECT_TRUE(fs::exists(expired));
    EXPECT_EQ(cache.DiagnosticsSnapshot().failedCleanupCount, failedBefore);

    Serve("/avatar", kPng);
    fs::path local;
    ASSERT_FALSE(cache.ResolveHttpsImage(Url("/avatar"), local).Failed());
    EXPECT_TRUE(fs::exists(real / local.filename()));
}

TEST_F(RemoteImageCacheMaintenance, AFailedScheduleIsReturnedAndCountedByTheThread)
{
    std::atomic<int> calls = 0;
    cache_->StartMaintenance(
        [&](std::int64_t&, std::int64_t&)
        {
            ++calls;
            return Orvex::Native::Motion::MakeLocalizedMotionResult(MotionErrorCode::StorageFailure,
                                                                    L"native.84319a33fc26f95e");
        },
        Recorder());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for the counted failure and not for calls, which goes up before the callback has even
    // returned. The deadline keeps a missing count from hanging the test.
    while (cache_->DiagnosticsSnapshot().failedCleanupCount == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cache_->StopMaintenance();
    // One call means that a failed pass is not repeated straight away.
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(cache_->DiagnosticsSnapshot().failedCleanupCount, 1U);
}

TEST_F(RemoteImageCacheMaintenance, StartingTwiceKeepsOneThreadWithTheSecondCallbacks)
{
    cache_->StopMaintenance(); // before any start: harmless
    std::atomic<int> first = 0;
    std::atomic<int> second = 0;
    const auto reader = [](std::atomic<int>& counter)
    {
        // Captures the caller's atomic through the reference parameter, so the callback stays
        // valid after this factory returns, as long as first and second live.
        return [&counter](std::int64_t& interval, std::int64_t& last)
        {
            ++counter;
            interval = 1;
            last = 0;
            return OkMotionResult();
        };
    };
    cache_->StartMaintenance(reader(first), Recorder());
    cache_->StartMaintenance(reader(second), Recorder());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (second.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Leaves time for a surplus thread or an immediate second pass to show up in the counters.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int firstCalls = first.load();
    // Zero or one: the first thread may or may not have reached its pass before the second start
    // replaced its callbacks.
    EXPECT_LE(firstCalls, 1);
    EXPECT_EQ(second.load(), 1); // one thread, one pass a minute
    // A pass of our own runs the second pair too.
    ASSERT_FALSE(cache_->RunMaintenance(UnixNow()).Failed());
    EXPECT_EQ(second.load(), 2);
    EXPECT_EQ(first.load(), firstCalls);
    cache_->StopMaintenance();
    cache_->StopMaintenance();
}

} // namespace
