/*
 * Checks how an output binding becomes a display feed descriptor. A binding with five ids filled
 * in is copied for each row and given that row's kind, and the converted descriptor is compared as
 * a whole, so an id that leaks through fails just like one that is lost.
 */
#include "runtime/output/OutputDisplayFeed.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Output;
using Orvex::Native::Graphics::DisplayFeedDescriptor;

TEST(OutputDisplayFeed, EachBindingAsksForItsPictureWithOnlyTheTargetItNeeds)
{
    OutputFeedBinding full;
    full.layoutId = L"layout";
    full.sceneId = L"scene";
    full.sourceId = L"source";
    full.multiviewId = L"multiview";
    full.layerId = L"layer";
    struct Case
    {
        std::uint32_t binding;
        std::uint32_t kind;
        const wchar_t* sceneId;
        const wchar_t* sourceId;
        const wchar_t* multiviewId;
    };
    // The layout id is expected in every row. Kinds 6 and 7 share feed kind 6 and differ by a
    // fixed source id, not the binding's own; 9 becomes 13, while 10 and 0 both give kind 0.
    const Case cases[] = {
        {1, 2, L"", L"", L""},
        {2, 1, L"", L"", L""},
        {3, 3, L"scene", L"", L""},
        {4, 4, L"", L"source", L""},
        {5, 5, L"", L"", L"multiview"},
        {6, 6, L"", L"__orvex_replay_channel_a", L""},
        {7, 6, L"", L"__orvex_replay_channel_b", L""},
        {8, 8, L"", L"source", L""},
        {9, 13, L"", L"source", L""},
        {10, 0, L"", L"", L""},
        {0, 0, L"", L"", L""},
    };
    for (const Case& c : cases)
    {
        OutputFeedBinding binding = full;
        binding.kind = c.binding;
        DisplayFeedDescriptor expected;
        expected.kind = c.kind;
        expected.layoutId = L"layout";
        expected.sceneId = c.sceneId;
        expected.sourceId = c.sourceId;
        expected.multiviewId = c.multiviewId;
        EXPECT_EQ(ToGraphicsDisplayFeed(binding), expected) << c.binding;
    }
}

} // namespace
