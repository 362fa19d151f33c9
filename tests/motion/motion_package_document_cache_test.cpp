/*
 * Checks that a package document resolved through a cache object is read from disk again only when
 * the package file has changed. The fixture writes a real package into a temporary folder, and the
 * tests pass its record to ResolveMotionTemplatePackageDocument with a cache or with nullptr.
 * Revision is the probe: an equal number means the earlier read was handed out again, a greater
 * one means a fresh read. The reads in the first test build on each other, so their order matters.
 * The second test puts a good entry in the cache first and then checks that failing calls leave it
 * alone.
 */
#include "runtime/motion/assets/MotionTemplatePackageDocumentCache.h"
#include "runtime/motion/packages/MotionTemplatePackageWriter.h"
#include "tests/motion/support/MotionPackageFixtures.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace Orvex::Tests
{
namespace
{

namespace M = Native::Motion;
namespace S = Native::Motion::Sources;

// Members are destroyed in reverse order of declaration, so environment goes before folder, while
// the directory its variable points into still exists.
class MotionPackageDocumentCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the first package is written, so code that finds the user's data directory
        // through this variable lands in the temporary folder instead of the real one.
        environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
        package.PackagePath = folder.Path() / "cached.orvextemplet";
        Write(L"Cached");
    }

    void Write(const std::wstring& title)
    {
        // The ASSERT below returns from Write alone. During SetUp a fatal failure makes GoogleTest
        // skip the test body, but when the body itself calls Write, the test runs on after it.
        M::MotionTemplateDocumentSnapshot document = LayerDocument();
        document.Title = title;
        ASSERT_FALSE(M::Packages::WriteDocumentPackage(package.PackagePath, document, title, L"cached-1", FakePreview())
                         .Failed());
    }

    TemporaryFolder folder;
    ScopedEnvironment environment;
    M::MotionTemplatePackageRecord package;
    S::MotionTemplatePackageDocumentCache cache;
};

TEST_F(MotionPackageDocumentCacheTest, AnUnchangedPackageIsServedFromTheCacheUntilItsFileChanges)
{
    M::MotionTemplateDocumentSnapshot first;
    ASSERT_FALSE(S::ResolveMotionTemplatePackageDocument(package, &cache, first).Failed());
    EXPECT_EQ(first.Title, L"Cached");
    EXPECT_GE(first.Revision, 1u);
    EXPECT_TRUE(cache.Valid);
    EXPECT_EQ(cache.PackagePath, std::filesystem::weakly_canonical(package.PackagePath));

    // A hit hands out the first read again, revision included.
    M::MotionTemplateDocumentSnapshot second;
    ASSERT_FALSE(S::ResolveMotionTemplatePackageDocument(package, &cache, second).Failed());
    // Equal revisions prove the hit, because a second read of the file would have produced a
    // greater number, as the uncached call below shows.
    EXPECT_EQ(second.Revision, first.Revision);
    EXPECT_EQ(second.Title, L"Cached");

    // Without a cache every call reads afresh under a new revision.
    M::MotionTemplateDocumentSnapshot uncached;
    ASSERT_FALSE(S::ResolveMotionTemplatePackageDocument(package, nullptr, uncached).Failed());
    EXPECT_GT(uncached.Revision, first.Revision);

    // A rewritten package (new content, the write time moved on) is read again.
    Write(L"Rewritten");
    // Two writes close together can share a timestamp on a coarse file clock, so the time is
    // pushed 5 seconds ahead to make the change certain.
    std::filesystem::last_write_time(package.PackagePath,
                                     std::filesystem::last_write_time(package.PackagePath) + std::chrono::seconds(5));
    M::MotionTemplateDocumentSnapshot third;
    ASSERT_FALSE(S::ResolveMotionTemplatePackageDocument(package, &cache, third).Failed());
    EXPECT_EQ(third.Title, L"Rewritten");
    // Compared with the uncached revision, not the first: cached and uncached reads draw on one
    // rising sequence.
    EXPECT_GT(third.Revision, uncached.Revision);
    EXPECT_EQ(cache.Document.Revision, third.Revision);

    // Only the write time changing is enough.
    std::filesystem::last_write_time(package.PackagePath,
                                     std::filesystem::last_write_time(package.PackagePath) + std::chrono::seconds(5));
    M::MotionTemplateDocumentSnapshot fourth;
    ASSERT_FALSE(S::ResolveMotionTemplatePackageDocument(package, &cache, fourth).Failed());
    EXPECT_GT(fourth.Revision, third.Revision);
}

TEST_F(MotionPackageDocumentCacheTest, FailuresLeaveTheDocumentAndTheCacheEntryAsTheyWere)
{
    M::MotionTemplateDocumentSnapshot cached;
    ASSERT_FALSE(S::ResolveMotionTemplatePackageDocument(package, &cache, cached).Failed());

    M::MotionTemplateDocumentSnapshot untouched;
    // A marker title: the same snapshot is passed to all three failing calls, so a write by any of
    // them would show at the end.
    untouched.Title = L"Untouched";

    M::MotionTemplatePackageRecord empty;
    M::MotionResult result = S::ResolveMotionTemplatePackageDocument(empty, &cache, untouched);
    EXPECT_EQ(result.Code, M::MotionErrorCode::InvalidArgument);
    EXPECT_EQ(result.MessageKey, L"native.d87c88baeade2027");

    M::MotionTemplatePackageRecord missing;
    missing.PackagePath = folder.Path() / "missing.orvextemplet";
    result = S::ResolveMotionTemplatePackageDocument(missing, &cache, untouched);
    EXPECT_EQ(result.Code, M::MotionErrorCode::StorageFailure);
    EXPECT_EQ(result.MessageKey, L"native.7250fa08a039cb15");

    // A file that is no package: the reader's own failure comes back.
    M::MotionTemplatePackageRecord damaged;
    damaged.PackagePath = folder.Path() / "damaged.orvextemplet";
    WriteBytes(damaged.PackagePath, Bytes("not a zip archive"));
    result = S::ResolveMotionTemplatePackageDocument(damaged, &cache, untouched);
    EXPECT_TRUE(result.Failed());

    EXPECT_EQ(untouched.Title, L"Untouched");
    EXPECT_TRUE(cache.Valid);
    // The revision still matches the read made before the failures, so none of the three replaced
    // or cleared the entry, even though each was given the cache.
    EXPECT_EQ(cache.Document.Revision, cached.Revision);
    EXPECT_EQ(cache.PackagePath, std::filesystem::weakly_canonical(package.PackagePath));
}

} // namespace
} // namespace Orvex::Tests
