/*
 * Checks the validation that turns a list of display-feed publications into a map keyed by source
 * id. The tests build lists of valid publications, spoil one value and compare the message of the
 * refusal. An accepted list gives an empty message, so one helper serves both outcomes.
 */
#include "runtime/graphics/DisplayFeedPublications.h"
#include "runtime/graphics/GraphicsContracts.h"

#include "tests/graphics/support/PublicationBuilders.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Orvex::Tests::Graphics
{
namespace
{

using namespace Orvex::Native::Graphics;


std::vector<GraphicsDisplayFeedSourcePublication> Publications(std::size_t count)
{
    std::vector<GraphicsDisplayFeedSourcePublication> list;
    for (std::size_t i = 0; i < count; ++i)
    {
        // Differing ids keep the list free of duplicates, which would be refused for another
        // reason than the one under test.
        list.push_back(ProgramPublication(L"feed-" + std::to_wstring(i)));
    }
    return list;
}

// Takes the list by value, so a caller keeps its own copy. Another kind of exception is not caught
// and fails the test.
std::string Refusal(std::vector<GraphicsDisplayFeedSourcePublication> list)
{
    try
    {
        ValidateDisplayFeedSourcePublications(std::move(list));
    }
    catch (const GraphicsException& exception)
    {
        return exception.what();
    }
    return {};
}

TEST(DisplayFeedPublicationsTest, SixtyFourPassAndSixtyFiveExceedTheCapacity)
{
    const auto keyed = ValidateDisplayFeedSourcePublications(Publications(64));
    ASSERT_EQ(keyed.size(), 64u);
    EXPECT_EQ(keyed.at(L"feed-63").sourceId, L"feed-63");
    // 65 valid entries with different ids leave their number as the ground for refusal.
    EXPECT_EQ(Refusal(Publications(65)), "Graphics display-feed source publication capacity was exceeded.");
    EXPECT_TRUE(ValidateDisplayFeedSourcePublications({}).empty());
}

TEST(DisplayFeedPublicationsTest, EachSettingMustBeUsable)
{
    struct Case
    {
        const char* name;
        std::function<void(GraphicsDisplayFeedSourcePublication&)> change;
        bool accepted;
    };
    const std::vector<Case> cases{
        {"no source id", [](auto& p) { p.sourceId.clear(); }, false},
        {"a feed without its layout", [](auto& p) { p.feed.layoutId.clear(); }, false},
        {"the preview feed", [](auto& p) { p.feed.kind = 1; }, true},
        {"the scene feed", [](auto& p) { p.feed.kind = 3; }, true},
        {"feed kind 0", [](auto& p) { p.feed.kind = 0; }, false},
        {"a source feed", [](auto& p) { p.feed.kind = 4; }, false},
        {"width 0", [](auto& p) { p.width = 0; }, false},
        {"width 16384", [](auto& p) { p.width = 16384; }, true},
        {"width 16385", [](auto& p) { p.width = 16385; }, false},
        {"height 1", [](auto& p) { p.height = 1; }, true},
        {"height 16385", [](auto& p) { p.height = 16385; }, false},
        {"no pixel format", [](auto& p) { p.pixelFormat = 0; }, false},
        {"no colour space", [](auto& p) { p.colorSpace = 0; }, false},
        {"no colour range", [](auto& p) { p.colorRange = 0; }, false},
        {"no transfer function", [](auto& p) { p.transferFunction = 0; }, false},
    };
    for (const Case& c : cases)
    {
        auto list = Publications(3);
        // Changing the middle entry shows that validation looks past the first one.
        c.change(list[1]);
        EXPECT_EQ(Refusal(list), c.accepted ? "" : "Graphics display-feed source publication settings are invalid.")
            << c.name;
    }
}

TEST(DisplayFeedPublicationsTest, ASourceIdPublishedTwiceIsRefused)
{
    auto list = Publications(3);
    list[2].sourceId = list[0].sourceId;
    // The two equal ids are not neighbours and their entries differ in width, yet 64 is a valid
    // width, so the repeated id alone is what gets refused.
    list[2].width = 64;
    EXPECT_EQ(Refusal(list), "Graphics display-feed source publication settings are invalid.");
}

} // namespace
} // namespace Orvex::Tests::Graphics
