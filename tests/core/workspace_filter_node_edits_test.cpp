/*
 * Tests the session's edits to a source's filter chain: creating, moving, removing, renaming,
 * enabling and setting parameters, plus validation that must leave the state alone. Tests start
 * from a session loaded with one source, add nodes through Create() and read results back through
 * State() or, as ordered ids, through Chain(). Chain() also checks that display orders run 0, 1, 2
 * without gaps, so the move and removal tests verify renumbering too.
 */
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;

constexpr wchar_t kScroll[] = L"orvex_source_scroll";
constexpr wchar_t kSharpen[] = L"orvex_sharpen";

class FilterNodeEdits : public Testing::SessionTest
{
protected:
    void SetUp() override
    {
        AddSource(L"src_video", 0);
        Load();
    }

    // Returns the record as it was at creation. Later edits do not show in it, so tests look the
    // node up in State() again. The check is EXPECT because gtest's ASSERT macros need a function
    // that returns void.
    FilterNodeRecord Create(const wchar_t* kind, const wchar_t* owner = L"src_video",
                            FilterNodeOwnerKind ownerKind = FilterNodeOwnerKinds::Source)
    {
        FilterNodeRecord node;
        EXPECT_TRUE(Testing::Succeeds(session_.CreateFilterNode(ownerKind, owner, kind, node)));
        return node;
    }

    // The ids of the source's chain in chain order.
    std::vector<std::wstring> Chain() const
    {
        std::vector<const FilterNodeRecord*> nodes;
        const DomainSnapshot state = State();
        std::vector<std::pair<std::int64_t, std::wstring>> ordered;
        for (const FilterNodeRecord& node : state.filter_nodes)
        {
            if (node.owner_id == L"src_video")
            {
                ordered.emplace_back(node.display_order, node.id);
            }
        }
        // Pairs sort by display order first and by id on a tie. A duplicate order is still caught
        // below: 0, 1, 1 fails at index 2, where 1 is compared with 2.
        std::sort(ordered.begin(), ordered.end());
        std::vector<std::wstring> ids;
        for (std::size_t i = 0; i < ordered.size(); ++i)
        {
            EXPECT_EQ(ordered[i].first, static_cast<std::int64_t>(i));
            ids.push_back(ordered[i].second);
        }
        return ids;
    }
};

TEST_F(FilterNodeEdits, NewNodesGoLastWithTheirCatalogDefaults)
{
    const FilterNodeRecord first = Create(kScroll);
    const FilterNodeRecord second = Create(kSharpen);
    EXPECT_EQ(first.display_order, 0);
    EXPECT_EQ(second.display_order, 1);
    EXPECT_TRUE(first.id.starts_with(L"flt_"));
    EXPECT_TRUE(first.is_enabled);
    EXPECT_TRUE(first.name.empty());
    // Fatal, because front() on an empty vector is undefined behaviour.
    ASSERT_FALSE(first.parameters.empty());
    EXPECT_EQ(first.parameters.front().parameter_id, L"speed_x");
    EXPECT_EQ(first.parameters.front().value.kind, SettingValueKind::Double);
    EXPECT_EQ(Chain(), (std::vector<std::wstring>{first.id, second.id}));
    // Audio owners need only an id.
    Create(L"orvex_audio_compressor", L"any-input", FilterNodeOwnerKinds::AudioInput);
}

TEST_F(FilterNodeEdits, CreationRefusalsComeInOrder)
{
    // The second row is wrong in all three fields and still gives the plain InvalidArgument. The
    // fourth pairs an existing source with an audio filter and gives InvalidState. The fifth names
    // a source that SetUp() does not add, hence NotFound.
    const struct
    {
        FilterNodeOwnerKind ownerKind;
        const wchar_t* owner;
        const wchar_t* kind;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {0, L"src_video", kScroll, CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {7, L"", L"", CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {4, L" ", L"orvex_audio_compressor", CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {1, L"src_video", L"orvex_audio_compressor", CoreErrorCode::InvalidState, L"native.59bde3cfea807893"},
        {1, L"src_gone", kScroll, CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {1, L"src_video", L"orvex_unknown", CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
    };
    for (const auto& c : cases)
    {
        FilterNodeRecord node;
        EXPECT_TRUE(FailsWith(session_.CreateFilterNode(c.ownerKind, c.owner, c.kind, node), c.code, c.text))
            << c.kind;
        EXPECT_TRUE(Unchanged());
    }
    // Installed last because the session keeps using it, so later creations would fail as well.
    // Owner and filter are valid here, which leaves the making of the id as the step that fails.
    Testing::FailingRandomSource failing;
    session_.UseDomainIdRandomSource(failing);
    FilterNodeRecord node;
    EXPECT_EQ(session_.CreateFilterNode(1, L"src_video", kScroll, node).code, CoreErrorCode::InternalError);
    EXPECT_TRUE(Unchanged());
}

TEST_F(FilterNodeEdits, MovesClampAtTheEndsAndUnknownMovesOnlyRenumber)
{
    const std::wstring a = Create(kScroll).id;
    const std::wstring b = Create(kSharpen).id;
    const std::wstring c = Create(kScroll).id;
    // Each step starts from the chain the previous one left, so the rows depend on their order.
    // From a, b, c, moving a earlier or c later changes nothing; a later gives b, a, c, and c
    // first then gives c, b, a. Moves 0 and 5 are the unknown ones: they succeed and keep the
    // order.
    const struct
    {
        std::wstring node;
        DomainMoveKind move;
        std::vector<std::wstring> chain;
    } steps[] = {
        {a, kDomainMoveEarlier, {a, b, c}}, {c, kDomainMoveLater, {a, b, c}}, {a, kDomainMoveLater, {b, a, c}},
        {c, kDomainMoveFirst, {c, b, a}},   {c, kDomainMoveLast, {b, a, c}},  {a, kDomainMoveEarlier, {a, b, c}},
        {b, 0, {a, b, c}},                  {b, 5, {a, b, c}},
    };
    for (const auto& step : steps)
    {
        // Fatal, since the chains expected by later rows assume that this move was made.
        ASSERT_TRUE(session_.MoveFilterNode(step.node, step.move).Succeeded());
        EXPECT_EQ(Chain(), step.chain) << step.move;
    }
    EXPECT_EQ(session_.MoveFilterNode(L"flt_gone", 1).code, CoreErrorCode::NotFound);
}

TEST_F(FilterNodeEdits, RemovalClosesTheGap)
{
    const std::wstring a = Create(kScroll).id;
    const std::wstring b = Create(kSharpen).id;
    const std::wstring c = Create(kScroll).id;
    ASSERT_TRUE(session_.RemoveFilterNode(b).Succeeded());
    // c held order 2 and must now hold 1, which Chain() checks.
    EXPECT_EQ(Chain(), (std::vector<std::wstring>{a, c}));
    EXPECT_EQ(session_.RemoveFilterNode(b).code, CoreErrorCode::NotFound);
}

TEST_F(FilterNodeEdits, NamesAreCheckedBeforeTheNodeAndStoredAsGiven)
{
    const std::wstring id = Create(kScroll).id;
    // The node does not exist either, so InvalidArgument instead of NotFound shows that the name
    // is checked first. 257 characters is one over the limit, as 256 is accepted below. Empty is
    // refused although a new node starts with an empty name.
    for (const std::wstring& bad : {std::wstring(L"   "), std::wstring(257, L'n'), std::wstring(L"a\tb"), std::wstring()})
    {
        EXPECT_TRUE(FailsWith(session_.RenameFilterNode(L"flt_gone", bad), CoreErrorCode::InvalidArgument,
                              L"filters.rename.invalid.WorkspaceSession.context2"));
    }
    EXPECT_TRUE(FailsWith(session_.RenameFilterNode(L"flt_gone", L"Ok"), CoreErrorCode::NotFound,
                          L"filters.rename.missing"));
    ASSERT_TRUE(session_.RenameFilterNode(id, std::wstring(256, L'n')).Succeeded());
    // Surrounding spaces are kept, though a name made up of nothing but spaces is refused.
    ASSERT_TRUE(session_.RenameFilterNode(id, L" Glow ").Succeeded());
    EXPECT_EQ(Find(State().filter_nodes, id)->name, L" Glow ");
}

TEST_F(FilterNodeEdits, ParametersAreReplacedOrRefusedWhole)
{
    const FilterNodeRecord node = Create(kScroll);
    ASSERT_TRUE(session_.SetFilterNodeParameter(node.id, {L"speed_x", SettingValue::Double(12.5)}).Succeeded());
    // 12.5 has an exact binary form, so plain equality is enough. The unchanged size below shows
    // that the value was replaced, not appended.
    EXPECT_EQ(Find(State().filter_nodes, node.id)->parameters.front().value.doubleValue, 12.5);
    EXPECT_EQ(Find(State().filter_nodes, node.id)->parameters.size(), node.parameters.size());
    // Retaken after the accepted 12.5, so that Unchanged() below covers just the four refusals in
    // between.
    snapshot_ = State();
    EXPECT_TRUE(session_.SetFilterNodeParameter(node.id, {L"speed_x", SettingValue::Double(900)}).Failed());
    EXPECT_TRUE(session_.SetFilterNodeParameter(node.id, {L"unknown", SettingValue::Double(1)}).Failed());
    EXPECT_EQ(session_.SetFilterNodeParameter(node.id, {L" ", SettingValue::Double(1)}).code,
              CoreErrorCode::InvalidArgument);
    EXPECT_EQ(session_.SetFilterNodeParameter(L"flt_gone", {L"speed_x", SettingValue::Double(1)}).code,
              CoreErrorCode::NotFound);
    EXPECT_TRUE(Unchanged());

    ASSERT_TRUE(session_.SetFilterNodeEnabled(node.id, false).Succeeded());
    // Setting the value a node already has is not an error.
    ASSERT_TRUE(session_.SetFilterNodeEnabled(node.id, false).Succeeded());
    EXPECT_FALSE(Find(State().filter_nodes, node.id)->is_enabled);
    EXPECT_EQ(session_.SetFilterNodeEnabled(L"flt_gone", true).code, CoreErrorCode::NotFound);
}

TEST_F(FilterNodeEdits, PreviewChecksChangeNothing)
{
    const FilterNodeRecord node = Create(kScroll);
    snapshot_ = State();
    const FilterParameterValueRecord fast{L"speed_x", SettingValue::Double(400)};
    EXPECT_TRUE(session_.ValidateFilterNodeParameter(node.id, fast, FilterProcessingDomain::Visual).Succeeded());
    EXPECT_TRUE(session_
                    .ValidateFilterNodeParameter(node.id, {L"speed_x", SettingValue::Double(600)},
                                                 FilterProcessingDomain::Visual)
                    .Failed());
    EXPECT_TRUE(FailsWith(session_.ValidateFilterNodeParameter(node.id, fast, FilterProcessingDomain::Audio),
                          CoreErrorCode::InvalidArgument, L"native.8ccaab6296586769"));
    // Domain and node are both wrong here, and the domain is reported, so it is checked before the
    // node is looked up. The next call has a valid domain and gets NotFound.
    EXPECT_TRUE(FailsWith(
        session_.ValidateFilterNodeParameter(L"flt_gone", fast, static_cast<FilterProcessingDomain>(3)),
        CoreErrorCode::InvalidArgument, L"native.83ea7f83e0007ee5"));
    EXPECT_TRUE(FailsWith(session_.ValidateFilterNodeParameter(L"flt_gone", fast, FilterProcessingDomain::Visual),
                          CoreErrorCode::NotFound, L"native.0a47bcface8e52c0"));
    // The accepted 400 must not have been stored either.
    EXPECT_TRUE(Unchanged());
}

} // namespace
} // namespace Orvex::Native::Core
