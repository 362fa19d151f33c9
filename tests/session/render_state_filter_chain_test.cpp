// The refresh's stage timing, workspace filter nodes as render filter nodes, and the
// chain update of one owner.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/faces/FaceAnalysis.h"
#include "runtime/session/RenderStateRefresh.h"
#include "tests/session/support/session_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

namespace Core = Orvex::Native::Core;
namespace Graphics = Orvex::Native::Graphics;
using namespace Orvex::Native::Runtime;

// The chain builder keeps the first two kinds and leaves out the audio kind, so the tests can mix
// them under one owner.
constexpr wchar_t kVisualKind[] = L"orvex_pixel_art";
constexpr wchar_t kOtherVisualKind[] = L"orvex_source_scroll";
constexpr wchar_t kAudioKind[] = L"orvex_audio_echo_cancel";

// The enabled flag, parameters and face analysis keep their defaults; a test that needs others
// sets them on the returned record.
Core::FilterNodeRecord Node(std::wstring id, Core::FilterNodeOwnerKind ownerKind, std::wstring ownerId,
                            std::wstring kind, std::int64_t order)
{
    Core::FilterNodeRecord node;
    node.id = std::move(id);
    node.owner_kind = ownerKind;
    node.owner_id = std::move(ownerId);
    node.node_kind = std::move(kind);
    node.display_order = order;
    return node;
}

TEST(RenderStateStageTiming, StagesOfAHundredMillisecondsOrMoreLeaveOneEvent)
{
    using std::chrono::nanoseconds;
    struct Case
    {
        nanoseconds elapsed;
        const wchar_t* expected; // null: nothing written
    };
    // The elapsed time is cut to whole milliseconds, never rounded up. 99'999'999 ns is still 99
    // ms and stays silent, and 1'234'900'000 ns is reported as 1234.
    const std::vector<Case> cases = {
        {nanoseconds(100'000'000), L"source-admission elapsed-ms=100"},
        {nanoseconds(99'900'000), nullptr},
        {nanoseconds(99'999'999), nullptr},
        {nanoseconds(1'234'900'000), L"source-admission elapsed-ms=1234"},
        {nanoseconds(0), nullptr},
    };
    for (std::size_t index = 0; index < cases.size(); ++index)
    {
        SCOPED_TRACE(index);
        // A new capture for each row, so an event from one row cannot be counted in the next.
        OrvexSessionTest::ScopedCapture capture;
        // Starts away from zero, so a timer that reported the clock's reading instead of a
        // difference would fail even the silent rows.
        nanoseconds now(5'000'000'000);
        // The clock reads the local variable by reference, so adding to it moves time forward
        // without waiting. The variable has to outlive the timer that uses the clock.
        const RenderStateStageClock clock = [&now] { return now; };
        // Measuring starts with the construction, so the time has to be advanced after this line
        // and before Mark.
        RenderStateStageTimer timer(clock);
        now += cases[index].elapsed;
        timer.Mark(kRenderStateRefreshStages[0]);
        const std::vector<OrvexSessionTest::RecordedEvent> events = capture->Events();
        if (cases[index].expected == nullptr)
        {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].level, Orvex::Native::Runtime::Ops::DiagnosticLogLevel::Info);
        EXPECT_EQ(events[0].category, L"SceneTiming");
        EXPECT_EQ(events[0].message, cases[index].expected);
    }
}

TEST(RenderStateStageTiming, EachMarkMeasuresFromThePreviousOne)
{
    OrvexSessionTest::ScopedCapture capture;
    std::chrono::nanoseconds now(0);
    const RenderStateStageClock clock = [&now] { return now; };
    RenderStateStageTimer timer(clock);
    now += std::chrono::milliseconds(60);
    timer.Mark(L"domain-copy");
    // 60 ms + 60 ms would be slow together; each stage alone is not.
    now += std::chrono::milliseconds(60);
    timer.Mark(L"studio-snapshot");
    // Reported as 142, not 262: the two 60 ms stages before it are not carried along, although
    // neither of them was logged.
    now += std::chrono::milliseconds(142);
    timer.Mark(L"render-state-build");
    // A short stage right after the slow one leaves no event, so the slow stage's time does not
    // spill over either.
    now += std::chrono::milliseconds(1);
    timer.Mark(L"audio-handles");
    const std::vector<OrvexSessionTest::RecordedEvent> events = capture->Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].message, L"render-state-build elapsed-ms=142");
}

// Keeps the order of the update's nodes, so one comparison checks both which filters are in the
// chain and how they are sorted.
std::vector<std::wstring> Ids(const Graphics::SceneRenderFilterChainUpdate& update)
{
    std::vector<std::wstring> ids;
    for (const Graphics::SceneRenderFilterNode& node : update.nodes)
    {
        ids.push_back(node.id);
    }
    return ids;
}

TEST(RenderStateFilterNodes, ParametersKeepTheirKindAndValue)
{
    // Lists every value field, not just the one in use, so a row also shows that the fields of
    // other kinds stay at zero, false or empty.
    struct Case
    {
        Core::SettingValue value;
        std::int32_t kind;
        bool boolValue;
        std::int64_t int64Value;
        double doubleValue;
        std::wstring textValue;
    };
    // Built as a text first, so that there is a value to keep, and then given a kind number that
    // the conversion has no case for. It is expected to come out as text.
    Core::SettingValue unknown = Core::SettingValue::Text(L"kept");
    unknown.kind = static_cast<Core::SettingValueKind>(9);
    // A secret reference gets its own render kind, Text2, with the reference itself as the text.
    // That keeps it apart from a plain text after conversion.
    const std::vector<Case> cases = {
        {Core::SettingValue::Boolean(true), Graphics::SceneRenderValueBoolean, true, 0, 0.0, L""},
        {Core::SettingValue::Int64(-42), Graphics::SceneRenderValueInt64, false, -42, 0.0, L""},
        {Core::SettingValue::Double(2.5), Graphics::SceneRenderValueDouble, false, 0, 2.5, L""},
        {Core::SettingValue::Text(L"soft"), Graphics::SceneRenderValueText, false, 0, 0.0, L"soft"},
        {Core::SettingValue::SecretReference(L"secret-1"), Graphics::SceneRenderValueText2, false, 0, 0.0,
         L"secret-1"},
        {unknown, Graphics::SceneRenderValueText, false, 0, 0.0, L"kept"},
    };
    for (std::size_t index = 0; index < cases.size(); ++index)
    {
        SCOPED_TRACE(index);
        const Graphics::SceneRenderFilterParameter parameter =
            ToGraphicsFilterParameter(Core::FilterParameterValueRecord{L"p", cases[index].value});
        EXPECT_EQ(parameter.key, L"p");
        EXPECT_EQ(parameter.kind, cases[index].kind);
        EXPECT_EQ(parameter.boolValue, cases[index].boolValue);
        EXPECT_EQ(parameter.int64Value, cases[index].int64Value);
        EXPECT_EQ(parameter.doubleValue, cases[index].doubleValue);
        EXPECT_EQ(parameter.textValue, cases[index].textValue);
    }
}

TEST(RenderStateFilterNodes, ANodeCarriesItsRecordAndSharesItsAnalysis)
{
    // The negative order and the disabled flag differ from the defaults, so dropping either field
    // in the conversion would show.
    Core::FilterNodeRecord record = Node(L"n1", Core::FilterNodeOwnerKinds::Source, L"s", kVisualKind, -3);
    record.is_enabled = false;
    record.face_analysis = std::make_shared<const Core::Faces::Analysis>();
    // Keyed "b" before "a": the parameters must keep the record's order and not be sorted by key.
    record.parameters = {{L"b", Core::SettingValue::Int64(4)}, {L"a", Core::SettingValue::Boolean(true)}};

    const Graphics::SceneRenderFilterNode node = ToGraphicsFilterNode(record);
    EXPECT_EQ(node.id, L"n1");
    EXPECT_EQ(node.nodeKind, kVisualKind);
    EXPECT_EQ(node.displayOrder, -3);
    EXPECT_FALSE(node.enabled);
    // Compares addresses, not contents: the node has to share the record's analysis object instead
    // of holding a copy.
    EXPECT_EQ(node.sharedState.get(), static_cast<const void*>(record.face_analysis.get()));
    ASSERT_EQ(node.parameters.size(), 2u);
    EXPECT_EQ(node.parameters[0].key, L"b");
    EXPECT_EQ(node.parameters[0].int64Value, 4);
    EXPECT_EQ(node.parameters[1].key, L"a");
    EXPECT_TRUE(node.parameters[1].boolValue);
    // A built-in filter has no provider.
    EXPECT_FALSE(node.hasProviderEffect);
    EXPECT_FALSE(node.isProviderVisualEffect);
    EXPECT_TRUE(node.providerEffectKey.empty());
    EXPECT_EQ(node.catalogFlags, 0u);

    // A kind the catalog does not know converts all the same.
    const Graphics::SceneRenderFilterNode unknown =
        ToGraphicsFilterNode(Node(L"n2", Core::FilterNodeOwnerKinds::Source, L"s", L"no_such_filter", 1));
    EXPECT_EQ(unknown.nodeKind, L"no_such_filter");
    EXPECT_TRUE(unknown.enabled);
    EXPECT_FALSE(unknown.hasProviderEffect);
}

TEST(RenderStateFilterNodes, OwnerKindsMapToTheRenderStatesAndAudioOwnersAreRefused)
{
    struct Case
    {
        Core::FilterNodeOwnerKind ownerKind;
        bool accepted;
        Graphics::SceneRenderFilterOwnerKind renderKind;
    };
    // An owner kind is a plain number, so 0 and 7 can be passed as well and must be refused like
    // the audio owners.
    const std::vector<Case> cases = {
        {Core::FilterNodeOwnerKinds::Source, true, Graphics::SceneRenderFilterOwnerKind::Source},
        {Core::FilterNodeOwnerKinds::SceneItem, true, Graphics::SceneRenderFilterOwnerKind::SceneItem},
        {Core::FilterNodeOwnerKinds::Scene, true, Graphics::SceneRenderFilterOwnerKind::Scene},
        {Core::FilterNodeOwnerKinds::SceneItemAsSource, true, Graphics::SceneRenderFilterOwnerKind::SharedOwner},
        {Core::FilterNodeOwnerKinds::AudioInput, false, {}},
        {Core::FilterNodeOwnerKinds::AudioMix, false, {}},
        {0, false, {}},
        {7, false, {}},
    };
    Core::DomainSnapshot snapshot;
    for (const Case& row : cases)
    {
        // Every node has the same owner id, so only the owner kind tells them apart. The kind's
        // number is part of the node id, which shows below whose node was picked.
        snapshot.filter_nodes.push_back(Node(L"n" + std::to_wstring(row.ownerKind), row.ownerKind, L"owner",
                                             kVisualKind, 0));
    }
    for (std::size_t index = 0; index < cases.size(); ++index)
    {
        SCOPED_TRACE(index);
        Graphics::SceneRenderFilterChainUpdate update;
        // A marker that a refused call must leave alone, since the update may only be written once
        // the owner kind is accepted.
        update.ownerId = L"untouched";
        const RuntimeResult result =
            BuildGraphicsFilterChainUpdate(cases[index].ownerKind, L"owner", snapshot, {{L"n1", L"size"}}, 9, update);
        if (!cases[index].accepted)
        {
            EXPECT_EQ(result.code, RuntimeCode::InvalidArgument);
            EXPECT_EQ(result.message, L"The visual filter owner is unsupported.");
            EXPECT_EQ(update.ownerId, L"untouched");
            continue;
        }
        ASSERT_TRUE(result.Succeeded());
        EXPECT_EQ(update.ownerKind, cases[index].renderKind);
        EXPECT_EQ(update.ownerId, L"owner");
        EXPECT_EQ(update.revision, 9u);
        ASSERT_EQ(update.idPairs.size(), 1u);
        // The same pair comes back for each accepted kind, although at most one of those chains
        // can hold "n1". The pairs are passed through without being matched against the nodes.
        EXPECT_EQ(update.idPairs[0], (std::pair<std::wstring, std::wstring>{L"n1", L"size"}));
        EXPECT_EQ(Ids(update), std::vector<std::wstring>{L"n" + std::to_wstring(cases[index].ownerKind)});
    }
}

TEST(RenderStateFilterNodes, TheChainHoldsTheOwnersVisualFiltersInChainOrder)
{
    Core::DomainSnapshot snapshot;
    // Four nodes drop out: the audio kind, the unknown kind, the other owner's node and the scene
    // item's node, whose owner id is also "s". "ab" stands before "a" with the same order 1, so
    // keeping the insertion order for ties would fail.
    snapshot.filter_nodes = {
        Node(L"b", Core::FilterNodeOwnerKinds::Source, L"s", kVisualKind, 2),
        Node(L"audio", Core::FilterNodeOwnerKinds::Source, L"s", kAudioKind, 0),
        Node(L"unknown", Core::FilterNodeOwnerKinds::Source, L"s", L"no_such_filter", 0),
        Node(L"ab", Core::FilterNodeOwnerKinds::Source, L"s", kOtherVisualKind, 1),
        Node(L"other-owner", Core::FilterNodeOwnerKinds::Source, L"s2", kVisualKind, 0),
        Node(L"item-of-s", Core::FilterNodeOwnerKinds::SceneItem, L"s", kVisualKind, 0),
        Node(L"a", Core::FilterNodeOwnerKinds::Source, L"s", kVisualKind, 1),
        Node(L"first", Core::FilterNodeOwnerKinds::Source, L"s", kVisualKind, -5),
    };
    Graphics::SceneRenderFilterChainUpdate update;
    ASSERT_TRUE(BuildGraphicsFilterChainUpdate(Core::FilterNodeOwnerKinds::Source, L"s", snapshot, {}, 1, update)
                    .Succeeded());
    // Equal orders fall back to the ids, a proper prefix first.
    EXPECT_EQ(Ids(update), (std::vector<std::wstring>{L"first", L"a", L"ab", L"b"}));
    EXPECT_TRUE(update.idPairs.empty());
}

TEST(RenderStateFilterNodes, ASourcesChainCarriesItsEdgeReference)
{
    struct Case
    {
        const wchar_t* ownerId;
        Core::FilterNodeOwnerKind ownerKind;
        std::vector<Core::SourceSettingRecord> settings;
        const wchar_t* expected; // null: no edge reference
    };
    // Only the exact text "original" gives "original". Another letter case, a value that is not
    // text or no setting at all falls back to "current". Without a source record for the owner, or
    // with another owner kind, the reference stays unset.
    const std::vector<Case> cases = {
        {L"s", Core::FilterNodeOwnerKinds::Source,
         {{L"filters.visual.edgeReference", Core::SettingValue::Text(L"original")}}, L"original"},
        {L"s", Core::FilterNodeOwnerKinds::Source,
         {{L"filters.visual.edgeReference", Core::SettingValue::Text(L"current")}}, L"current"},
        {L"s", Core::FilterNodeOwnerKinds::Source,
         {{L"filters.visual.edgeReference", Core::SettingValue::Text(L"Original")}}, L"current"},
        {L"s", Core::FilterNodeOwnerKinds::Source,
         {{L"filters.visual.edgeReference", Core::SettingValue::Boolean(true)}}, L"current"},
        {L"s", Core::FilterNodeOwnerKinds::Source, {}, L"current"},
        // A source the snapshot does not hold, and owners that are not sources.
        {L"missing", Core::FilterNodeOwnerKinds::Source, {}, nullptr},
        {L"s", Core::FilterNodeOwnerKinds::SceneItem,
         {{L"filters.visual.edgeReference", Core::SettingValue::Text(L"original")}}, nullptr},
        {L"s", Core::FilterNodeOwnerKinds::SceneItemAsSource,
         {{L"filters.visual.edgeReference", Core::SettingValue::Text(L"original")}}, nullptr},
    };
    for (std::size_t index = 0; index < cases.size(); ++index)
    {
        SCOPED_TRACE(index);
        Core::DomainSnapshot snapshot;
        Core::SourceDefinitionRecord source;
        source.id = L"s";
        source.settings = cases[index].settings;
        // The snapshot holds just the source "s" and no filter nodes, so the rows also show that
        // an empty chain still succeeds and still carries the edge reference.
        snapshot.source_definitions.push_back(source);
        Graphics::SceneRenderFilterChainUpdate update;
        ASSERT_TRUE(BuildGraphicsFilterChainUpdate(cases[index].ownerKind, cases[index].ownerId, snapshot, {}, 1,
                                                   update)
                        .Succeeded());
        // An unset reference differs from "current": the update then says nothing about the edge
        // reference.
        if (cases[index].expected == nullptr)
        {
            EXPECT_FALSE(update.edgeReference.has_value());
        }
        else
        {
            EXPECT_EQ(update.edgeReference, std::optional<std::wstring>(cases[index].expected));
        }
    }
}

} // namespace
