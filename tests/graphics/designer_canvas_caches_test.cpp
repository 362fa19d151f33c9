/*
 * Checks when the two designer caches, one for text geometry and one for QR textures, reuse an
 * entry, build it again or refuse it. Both are asked through Obtain with a key and an identity,
 * and both refuse a new key at 512 entries while a cached key can still be replaced. The text
 * tests use a build function that numbers its results, so a returned width tells which build it
 * came from. The text cache also has ApplyBudget, which runs ahead of a frame's Obtain calls to
 * make room for them.
 */
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/backend/DesignerCanvasCaches.h"
#include "tests/graphics/support/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using Orvex::Tests::Graphics::GraphicsDeviceTest;
using Orvex::Tests::Graphics::Thrown;
using Orvex::Tests::Graphics::ThrownBy;

std::wstring Key(std::size_t i)
{
    return L"text-" + std::to_wstring(i);
}

// A geometry that tells which build made it.
struct CountingBuild
{
    int builds = 0;
    bool sameInWiderFrames = false;
    // The returned function keeps a pointer to this object, so the object must outlive its use.
    // Builds made through different copies share one count.
    std::function<void(Text::LayoutGeometry&)> Function()
    {
        return [this](Text::LayoutGeometry& geometry)
        {
            // The width is the build's number: 1.0 on a later call means that the first geometry
            // is still in use.
            geometry.layoutWidth = ++builds;
            geometry.sameInWiderFrames = sameInWiderFrames;
        };
    }
};

TEST(DesignerTextGeometryCache, BuildsAgainOnlyForANewIdentity)
{
    DesignerTextGeometryCache cache;
    CountingBuild build;
    EXPECT_EQ(cache.Obtain(L"a", {1}, build.Function()).layoutWidth, 1.0);
    EXPECT_EQ(cache.Obtain(L"a", {1}, build.Function()).layoutWidth, 1.0);
    // The new identity replaces the geometry under the same key, so the size stays at 1.
    EXPECT_EQ(cache.Obtain(L"a", {2}, build.Function()).layoutWidth, 2.0);
    EXPECT_EQ(cache.Find(L"a")->identity, 2u);
    EXPECT_EQ(cache.Size(), 1u);
}

// A request holds an identity for this exact width, an identity that ignores the width, and the
// frame width.
TEST(DesignerTextGeometryCache, AGeometryThatHoldsInWiderFramesServesItsTextAtAnyWiderWidth)
{
    // Laid out first at width 100 (identity 1 at that width, 7 at any width).
    struct Case
    {
        const char* name;
        bool sameInWiderFrames;
        TextGeometryRequest next;
        bool reused;
    };
    // An equal first identity is enough for reuse. Otherwise three things must hold together: the
    // geometry stays the same in wider frames, the second identity matches, and the frame is not
    // narrower than the one it was built for.
    const Case cases[] = {
        {"wider, same text", true, {2, 7, 140.0}, true},
        {"the same width", true, {2, 7, 100.0}, true},
        {"narrower", true, {2, 7, 60.0}, false},
        {"another text", true, {2, 8, 140.0}, false},
        {"a layout that moves with the width", false, {2, 7, 140.0}, false},
        {"the same identity needs no width rule", false, {1, 9, 10.0}, true},
    };
    for (const Case& c : cases)
    {
        DesignerTextGeometryCache cache;
        CountingBuild build;
        build.sameInWiderFrames = c.sameInWiderFrames;
        cache.Obtain(L"a", {1, 7, 100.0}, build.Function());
        EXPECT_EQ(cache.Obtain(L"a", c.next, build.Function()).layoutWidth, c.reused ? 1.0 : 2.0) << c.name;
    }

    // Served wider, the entry still holds from its own width: narrower than that, it
    // is built again, and the new build's width is the one that counts.
    DesignerTextGeometryCache cache;
    CountingBuild build;
    build.sameInWiderFrames = true;
    cache.Obtain(L"a", {1, 7, 100.0}, build.Function());
    cache.Obtain(L"a", {2, 7, 300.0}, build.Function());
    // Being served at 300 did not move the entry's own width, so 100 is still wide enough.
    EXPECT_EQ(cache.Obtain(L"a", {3, 7, 100.0}, build.Function()).layoutWidth, 1.0);
    EXPECT_EQ(cache.Obtain(L"a", {4, 7, 90.0}, build.Function()).layoutWidth, 2.0);
    // 95 is narrower than the first build's 100, but the entry now counts from 90, so the second
    // build is served.
    EXPECT_EQ(cache.Obtain(L"a", {5, 7, 95.0}, build.Function()).layoutWidth, 2.0);
    EXPECT_EQ(cache.Find(L"a")->frameWidth, 90.0);
}

TEST(DesignerTextGeometryCache, AnEntryWhoseBuildFailsIsDropped)
{
    DesignerTextGeometryCache cache;
    CountingBuild build;
    cache.Obtain(L"a", {1}, build.Function());
    const auto failing = [](Text::LayoutGeometry& geometry) {
        // Changes the geometry before throwing, so that a half-built result exists at the time of
        // the failure.
        geometry.points.push_back({1, 2});
        throw GraphicsException("The macOS system font is unavailable.", 19);
    };
    EXPECT_EQ(ThrownBy([&] { cache.Obtain(L"a", {2}, failing); }),
              (Thrown{"The macOS system font is unavailable.", 19}));
    // The good geometry for identity 1 is gone too: the failed rebuild takes the whole entry with
    // it.
    EXPECT_EQ(cache.Find(L"a"), nullptr) << "no half-built geometry stays";
    EXPECT_EQ(ThrownBy([&] { cache.Obtain(L"b", {2}, failing); }).nativeError, 19);
    EXPECT_EQ(cache.Size(), 0u);
    // The key is usable again. The number is 2 because the failing function does not count its
    // builds.
    EXPECT_EQ(cache.Obtain(L"a", {2}, build.Function()).layoutWidth, 2.0);
}

TEST(DesignerTextGeometryCache, RefusesANewKeyWhenFull)
{
    DesignerTextGeometryCache cache;
    CountingBuild build;
    for (std::size_t i = 0; i < 512; ++i)
    {
        cache.Obtain(Key(i), {1}, build.Function());
    }
    const Thrown exhausted{"The Metal GPU text geometry cache is exhausted.", 12};
    EXPECT_EQ(ThrownBy([&] { cache.Obtain(L"new", {1}, build.Function()); }), exhausted);
    // Key 3 is cached already, so its new identity needs no further room.
    EXPECT_EQ(ThrownBy([&] { cache.Obtain(Key(3), {9}, build.Function()); }), Thrown{})
        << "a cached key is rebuilt in place";
    EXPECT_EQ(cache.Size(), 512u);
}

// The budget adds the frame's uncached texts to the entries held and drops entries only if the sum
// passes 512; then everything the frame does not use goes at once.
TEST(DesignerTextGeometryCache, TheBudgetDropsEveryUnusedEntryOnlyWhenTheFrameNeedsRoom)
{
    struct Case
    {
        const char* name;
        std::size_t cached;
        std::vector<std::wstring> frame;
        std::size_t remaining;
    };
    // 511 + 1 just fits, so nothing is dropped. 512 + 1 does not, and the two cached texts of the
    // frame remain. In the third case the repeated key counts three times, 510 + 3 = 513, and as
    // the frame uses none of the cached entries the cache ends up empty.
    const Case cases[] = {
        {"room for the new text", 511, {Key(0), L"new"}, 511},
        {"no room: only the frame's entries stay", 512, {Key(0), Key(7), L"new"}, 2},
        {"every new text counts, even under one key", 510, {L"new", L"new", L"new"}, 0},
        {"nothing new", 512, {Key(1)}, 512},
    };
    for (const Case& c : cases)
    {
        DesignerTextGeometryCache cache;
        CountingBuild build;
        for (std::size_t i = 0; i < c.cached; ++i)
        {
            cache.Obtain(Key(i), {1}, build.Function());
        }
        // Builds nothing itself, so the new texts are not part of the sizes above.
        cache.ApplyBudget(c.frame);
        EXPECT_EQ(cache.Size(), c.remaining) << c.name;
    }
}

TEST(DesignerTextGeometryCache, AFrameOfMoreTextsThanTheCacheHoldsFailsAtTheLimit)
{
    DesignerTextGeometryCache cache;
    CountingBuild build;
    std::vector<std::wstring> frame;
    for (std::size_t i = 0; i < 600; ++i)
    {
        frame.push_back(Key(i));
    }
    // The cache is still empty, so the budget has nothing to drop and the limit is met later,
    // inside Obtain.
    cache.ApplyBudget(frame);
    std::size_t built = 0;
    const Thrown thrown = ThrownBy(
        [&]
        {
            for (const std::wstring& key : frame)
            {
                cache.Obtain(key, {1}, build.Function());
                // Not reached when Obtain throws, so the count stops at the 512 texts that were
                // built before the 513th failed.
                ++built;
            }
        });
    EXPECT_EQ(thrown.nativeError, 12);
    EXPECT_EQ(built, 512u);
    cache.ApplyBudget(frame);
    EXPECT_EQ(cache.Size(), 512u) << "every entry is in use, so the budget frees nothing";
}

// The fixture has the same name as the cache it tests, so inside it the plain name means the
// fixture. The member below therefore spells out the full namespace.
class DesignerQrTextureCache : public GraphicsDeviceTest
{
protected:
    // The grid is square with one byte per module, so a valid element has modules * modules bytes.
    // The count is passed separately to let a test make the two disagree.
    static MotionDesignerRenderElement Qr(std::uint32_t modules, std::vector<std::uint8_t> bytes)
    {
        MotionDesignerRenderElement element;
        element.kind = 6;
        element.qrModuleCount = modules;
        element.qrModules = std::move(bytes);
        return element;
    }

    Orvex::Native::Graphics::DesignerQrTextureCache cache;
};

TEST_F(DesignerQrTextureCache, AnInvalidModuleGridDrawsFromAZeroPlaceholder)
{
    const MotionDesignerRenderElement noModules = Qr(0, {});
    // Two modules a side need four bytes, and three are given.
    const MotionDesignerRenderElement mismatch = Qr(2, {1, 0, 1});
    const MotionDesignerRenderElement* elements[] = {nullptr, &noModules, &mismatch};
    for (const MotionDesignerRenderElement* element : elements)
    {
        const QrTextureResource& entry = cache.Obtain(*device, L"qr", 5, element);
        ASSERT_TRUE(entry.texture && entry.texture->Texture());
        EXPECT_EQ(entry.texture->Width(), 1u);
        // A count of 0 marks the placeholder, whose texture is still a real one of width 1 that
        // can be bound.
        EXPECT_EQ(entry.moduleCount, 0u);
        EXPECT_EQ(entry.texture->Texture()->ReadBack().at(0), 0u);
    }
    const auto first = cache.Find(L"qr")->texture;
    cache.Obtain(*device, L"qr", 5, nullptr);
    EXPECT_NE(cache.Find(L"qr")->texture, first) << "the placeholder is made again every time";
}

TEST_F(DesignerQrTextureCache, ReusesTheModulesUntilTheCodeChanges)
{
    const MotionDesignerRenderElement code = Qr(2, {1, 0, 0, 1});
    const QrTextureResource& entry = cache.Obtain(*device, L"qr", 5, &code);
    ASSERT_TRUE(entry.texture);
    EXPECT_EQ(entry.moduleCount, 2u);
    const auto bytes = entry.texture->Texture()->ReadBack();
    // Compares the first row of the grid only.
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 2)), (std::vector<std::uint8_t>{1, 0}));
    // Copied out because entry refers to the cache's own record, which the later calls replace.
    const auto texture = entry.texture;
    EXPECT_EQ(cache.Obtain(*device, L"qr", 5, &code).texture, texture);
    EXPECT_NE(cache.Obtain(*device, L"qr", 6, &code).texture, texture) << "a new identity";
    const MotionDesignerRenderElement larger = Qr(3, std::vector<std::uint8_t>(9, 1));
    // The identity is still 6, so the changed module count alone has to cause the rebuild.
    EXPECT_EQ(cache.Obtain(*device, L"qr", 6, &larger).moduleCount, 3u) << "a new module count";
}

TEST_F(DesignerQrTextureCache, StyledCodesMarkTheirPatternModules)
{
    MotionDesignerRenderElement code = Qr(2, {1, 1, 0, 1});
    code.qrShapes = 1;
    // Marks the first module as part of a pattern. In the texture it becomes 2, while the second
    // module, set but unmarked, stays 1.
    code.qrFunctionModules = {1, 0, 0, 0};
    const auto bytes = cache.Obtain(*device, L"qr", 1, &code).texture->Texture()->ReadBack();
    EXPECT_EQ(bytes.at(0), 2u);
    EXPECT_EQ(bytes.at(1), 1u);
}

TEST_F(DesignerQrTextureCache, RefusesANewKeyWhenFullButReplacesStaleEntries)
{
    const MotionDesignerRenderElement code = Qr(1, {1});
    for (std::size_t i = 0; i < 512; ++i)
    {
        cache.Obtain(*device, Key(i), 1, &code);
    }
    EXPECT_EQ(ThrownBy([&] { cache.Obtain(*device, L"new", 1, &code); }),
              (Thrown{"The Metal QR texture cache is exhausted.", 12}));
    // Replacing a stale entry needs no free place, so a full cache still accepts a new identity
    // for a key it holds.
    EXPECT_EQ(ThrownBy([&] { cache.Obtain(*device, Key(0), 2, &code); }), Thrown{});
    EXPECT_EQ(cache.Find(Key(0))->identity, 2u);
    EXPECT_EQ(ThrownBy([&] { cache.Obtain(*device, L"placeholder", 1, nullptr); }), Thrown{})
        << "the placeholder is stored past the limit";
    // The 512 codes plus the placeholder, which a null element stores without regard to the limit.
    EXPECT_EQ(cache.Size(), 513u);
}

} // namespace
