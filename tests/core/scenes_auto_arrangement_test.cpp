/*
 * Checks which sources automatic arrangement may position. The first test walks the whole source
 * type registry against a fixed list of exceptions, and the second covers motion templates, where
 * a setting naming an origin source decides. Both call the same predicate on a source record built
 * in memory.
 */
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/AutoArrangement.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

SourceDefinitionRecord SourceOf(SourceType type)
{
    SourceDefinitionRecord source;
    source.id = L"src";
    source.source_type_value = static_cast<std::uint32_t>(type);
    return source;
}

TEST(AutoArrangementTest, EveryKindButAudioNoiseDrawAndSceneZoomIsArranged)
{
    // A type added to the registry is expected to be arranged unless it is listed here, so a new
    // type that keeps its own geometry needs an entry.
    const std::set<SourceType> keepOwnGeometry = {
        SourceType::Audio,       SourceType::RemoteAudio, SourceType::ApplicationAudioCapture,
        SourceType::AudioInput,  SourceType::AudioOutput, SourceType::Noise,
        SourceType::Draw,        SourceType::SceneZoom,
    };
    for (const SourceTypeMetadataRecord& row : SourceTypeRegistry::All())
    {
        SCOPED_TRACE(std::string(row.name.begin(), row.name.end()));
        EXPECT_EQ(IsAutoArrangeControlledSource(SourceOf(row.value)), !keepOwnGeometry.contains(row.value));
    }
}

TEST(AutoArrangementTest, MotionTemplatesStandingInForAnotherSourceAreNotArranged)
{
    struct Case
    {
        const char* name;
        std::vector<SourceSettingRecord> settings;
        bool arranged;
    };
    // An origin counts when it is non-empty text. Empty text and the number 4 are treated like no
    // origin. With duplicate rows the first one is used, so "dyn" followed by an empty text still
    // keeps the template out.
    const Case cases[] = {
        {"no origin", {}, true},
        {"empty origin", {{L"__orvexDynamicOriginSourceId", SettingValue::Text(L"")}}, true},
        {"origin of a dynamic media source", {{L"__orvexDynamicOriginSourceId", SettingValue::Text(L"dyn")}}, false},
        {"origin that is not text", {{L"__orvexDynamicOriginSourceId", SettingValue::Int64(4)}}, true},
        {"first row decides",
         {{L"__orvexDynamicOriginSourceId", SettingValue::Text(L"dyn")},
          {L"__orvexDynamicOriginSourceId", SettingValue::Text(L"")}},
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SourceDefinitionRecord source = SourceOf(SourceType::MotionTemplate);
        source.settings = c.settings;
        EXPECT_EQ(IsAutoArrangeControlledSource(source), c.arranged);
        // Only motion templates read the origin.
        source.source_type_value = static_cast<std::uint32_t>(SourceType::Image);
        EXPECT_TRUE(IsAutoArrangeControlledSource(source));
    }
}

} // namespace
} // namespace Orvex::Native::Core
