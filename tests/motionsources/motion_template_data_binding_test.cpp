// Where a motion template's field values come from and how they change: a bound data
// source's row through the field bindings, the application data of widgets, and the
// data change transitions between the values shown.
#include "runtime/motion/render/MotionRenderVocabulary.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/motionsources/MotionGraphicsRenderSnapshots.h"
#include "runtime/motionsources/MotionTemplateDataBinding.h"
#include "tests/motionsources/support/MotionSourcesFixture.h"
#include "tests/motionsources/support/TableDataSource.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Orvex::Tests::MotionSources
{
namespace
{

namespace M = Native::Motion;
namespace S = Native::Motion::Sources;
namespace P = Native::Runtime::Providers;
using Pairs = S::MotionTemplateTextPairs;

// Times in these tests are nanoseconds. The transition tests add this second to their own times,
// so the moment they call 0.0 reaches the code as 1'000'000'000 and not as zero.
constexpr std::uint64_t kSecond = 1'000'000'000;

// Builds the table a source would hand over. A selected row of -1 stands for no selection, which
// leaves the choice of row to the row text. The revision matters where a cache or a widget has to
// notice a newer table. Tests that need provider-backed rows set that flag afterwards.
P::SourceProviderDataSourceSnapshot Table(std::vector<std::wstring> columns, std::vector<std::vector<std::wstring>> rows,
                                          std::int64_t selected = -1, std::uint64_t revision = 1)
{
    P::SourceProviderDataSourceSnapshot table;
    table.groupName = L"Scores";
    table.columns = std::move(columns);
    table.rows = std::move(rows);
    table.selectedRow = selected;
    table.revision = revision;
    return table;
}

// Makes a field that a column can match in three ways: by key, by display name, or by key and kind
// joined with a dot. The name and kind stay empty when a test doesn't need them.
M::MotionTemplateDocumentDataFieldRecord Field(std::wstring key, std::wstring name = {}, std::wstring kind = {})
{
    M::MotionTemplateDocumentDataFieldRecord field;
    // The id has to be built before the key is moved on the next line, as a moved-from string no
    // longer has dependable content. Nodes refer to a field by this "id-" form and not by its key.
    field.Id = L"id-" + key;
    field.Key = std::move(key);
    field.Name = std::move(name);
    field.Kind = std::move(kind);
    return field;
}

M::MotionTemplateDocumentSnapshot FieldsDocument(std::vector<M::MotionTemplateDocumentDataFieldRecord> fields)
{
    M::MotionTemplateDocumentSnapshot document;
    document.DataFields = std::move(fields);
    return document;
}

// The parameters run field, column, format, table so that the ones tests change most come first.
// The record itself is filled in the order field, table, column, format. The defaults ask for an
// automatically matched column of the bound table, with the value shown as it is.
S::MotionTemplateFieldBinding Binding(std::wstring field, std::wstring column = L"Auto", std::wstring format = L"{0}",
                                      std::wstring table = L"Default")
{
    return {std::move(field), std::move(table), std::move(column), std::move(format)};
}

TEST(MotionTemplateDataBinding, TheRowComesFromTheSourcesSelectionElseTheRowText)
{
    // Four rows make 0 to 3 the valid indexes, so 4 is the first one past the end and a selection
    // of 9 is clearly out of range.
    const auto rows = std::vector<std::vector<std::wstring>>{{L"a"}, {L"b"}, {L"c"}, {L"d"}};
    struct Case
    {
        std::int64_t selected;
        bool providerBacked;
        std::wstring text;
        // Left empty when no row may be resolved, in which case the call has to return false.
        std::optional<std::size_t> row;
    };
    // Each case sets the source's selection against the row text. With selection 3 and text "0"
    // the result is 3; with selection -1 the text " 2 " is trimmed and gives 2. Words, signs,
    // trailing letters and an empty text give no row, not row 0.
    const Case cases[] = {
        {3, false, L"0", 3},            // the source's own selection wins
        {-1, false, L"0", 0},
        {-1, false, L" 2 ", 2},
        {-1, false, L"selected", {}},
        {-1, false, L"Selected", {}},
        {-1, false, L"", {}},
        {-1, false, L"1x", {}},         // read whole
        {-1, false, L"-1", {}},
        {-1, false, L"4", {}},          // past the last row
        {9, false, L"1", 1},            // a selection out of range falls back to the text
        {-1, true, L"1", {}},           // provider-backed rows take no explicit row
        {2, true, L"1", 2},
    };
    for (const Case& c : cases)
    {
        P::SourceProviderDataSourceSnapshot table = Table({L"v"}, rows, c.selected);
        table.providerBacked = c.providerBacked;
        // 99 is no valid row of this table, so a call that reported success without writing the
        // index would fail the comparison.
        std::size_t row = 99;
        const bool found = S::TryResolveDataSourceSelectedRowIndex(c.text, table, row);
        // The index counts only when the call succeeds; what it leaves in the variable after a
        // failure isn't checked.
        EXPECT_EQ(found ? std::optional<std::size_t>(row) : std::nullopt, c.row)
            << Narrow(c.text) << " selected " << c.selected;
    }
}

TEST(MotionTemplateDataBinding, ColumnsAreFoundByNameOrPosition)
{
    // The headers mix letter case and carry spaces around " score ", because lookups have to
    // ignore both: "SCORE " below still finds index 1. Row 0 is selected, so the bindings need no
    // row text.
    const P::SourceProviderDataSourceSnapshot table =
        Table({L"Team", L" score ", L"logo.Image", L"Extra"}, {{L"Reds", L"3", L"reds.png", L"x"}}, 0);
    EXPECT_EQ(S::FindBindingColumnIndex(table, L"SCORE "), 1u);
    EXPECT_EQ(S::FindBindingColumnIndex(table, L""), std::nullopt);
    EXPECT_EQ(S::FindBindingColumnIndex(table, L"none"), std::nullopt);

    // team: by its binding name; points: by its display name; badge: key + kind; fourth:
    // no name matches, so its position (3).
    const M::MotionTemplateDocumentSnapshot document = FieldsDocument(
        {Field(L"team"), Field(L"points", L"Score"), Field(L"logo", L"", L"Image"), Field(L"fourth", L"Nothing")});
    S::MotionTemplateSettings settings;
    settings.dataBindingSourceId = L"scores";
    // All four bindings ask for automatic matching, spelled "Auto", "auto", empty and "AUTO". The
    // logo field has key "logo" and kind "Image", which together match the header "logo.Image".
    settings.fieldBindings = {Binding(L"team"), Binding(L"points", L"auto"), Binding(L"logo", L""),
                              Binding(L"fourth", L"AUTO")};
    bool resolved = false;
    ASSERT_TRUE(S::ApplyMotionTemplateDataBinding(document, settings, &table, nullptr, 0, resolved).Succeeded());
    EXPECT_TRUE(resolved);
    EXPECT_EQ(settings.templateFieldValues,
              (Pairs{{L"team", L"Reds"}, {L"points", L"3"}, {L"logo", L"reds.png"}, {L"fourth", L"x"}}));

    // Cleared so that values left by the first binding can't satisfy the second check. The new
    // list also drops the bindings of logo and fourth, which then have to come out empty although
    // automatic matching could have found columns for them.
    settings.templateFieldValues.clear();
    settings.fieldBindings = {Binding(L"team", L"EXTRA "), Binding(L"points", L"None")};
    ASSERT_TRUE(S::ApplyMotionTemplateDataBinding(document, settings, &table, nullptr, 0, resolved).Succeeded());
    EXPECT_EQ(settings.templateFieldValues, (Pairs{{L"team", L"x"}, {L"points", L""}, {L"logo", L""}, {L"fourth", L""}}))
        << "a named column in capitals is found; None and unbound fields stay empty";
}

TEST(MotionTemplateDataBinding, FormatsTablesAndColumnsThatCannotBeUsedFailTheWholeBinding)
{
    // The second cell of the selected row is empty on purpose: it shows that an empty value skips
    // the text around the placeholder.
    const P::SourceProviderDataSourceSnapshot table = Table({L"score", L"blank"}, {{L"12", L""}}, 0);
    const M::MotionTemplateDocumentSnapshot document = FieldsDocument({Field(L"score"), Field(L"blank")});
    struct Case
    {
        S::MotionTemplateFieldBinding binding;
        std::wstring value;  // of the bound field when it succeeds
        std::wstring failure; // else the message
    };
    // The value goes in for {0}, while doubled braces stand for literal ones, so "{{0}}" gives
    // "{0}" and not "12". An empty value gives an empty result, not " km", yet its format is still
    // checked: "{2}" fails even on the blank column. The table may be named by the source's group
    // name, by "Default" in any letter case, or left empty.
    const Case cases[] = {
        {Binding(L"score", L"score", L"{0} points"), L"12 points", L""},
        {Binding(L"score", L"score", L"{{0}}"), L"{0}", L""},
        {Binding(L"score", L"score", L""), L"12", L""},
        {Binding(L"score", L"score", L"{1}"), L"", L"Motion Template data binding format is invalid."},
        {Binding(L"score", L"score", L"a } b"), L"", L"Motion Template data binding format is invalid."},
        {Binding(L"blank", L"blank", L"{0} km"), L"", L""},
        {Binding(L"blank", L"blank", L"{2}"), L"", L"Motion Template data binding format is invalid."},
        {Binding(L"score", L"score", L"{0}", L" scores "), L"12", L""},
        {Binding(L"score", L"score", L"{0}", L"DEFAULT"), L"12", L""},
        {Binding(L"score", L"score", L"{0}", L""), L"12", L""},
        {Binding(L"score", L"score", L"{0}", L"Players"), L"", L"Motion Template data binding table is unavailable."},
        {Binding(L"score", L"points"), L"", L"Motion Template data binding column is unavailable."},
    };
    for (const Case& c : cases)
    {
        S::MotionTemplateSettings settings;
        settings.dataBindingSourceId = L"scores";
        // This entry belongs to no field of the document. If a failing binding cleared or rewrote
        // the list before finding the error, the entry would show it.
        settings.templateFieldValues = {{L"kept", L"before"}};
        settings.fieldBindings = {c.binding};
        // A fresh cache for each case makes the check after a failure meaningful: displayed values
        // could be recorded there only by the failing call itself.
        S::MotionTemplateDataBindingCache cache;
        bool resolved = false;
        const P::SourceProviderResult result =
            S::ApplyMotionTemplateDataBinding(document, settings, &table, &cache, kSecond, resolved);
        const std::string label = Narrow(c.binding.format + L" / " + c.binding.table + L" / " + c.binding.column);
        if (!c.failure.empty())
        {
            EXPECT_EQ(result.message, c.failure) << label;
            EXPECT_EQ(result.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << label;
            EXPECT_EQ(settings.templateFieldValues, (Pairs{{L"kept", L"before"}})) << label << ": nothing changes";
            EXPECT_FALSE(cache.hasDisplayedValues) << label;
            continue;
        }
        ASSERT_TRUE(result.Succeeded()) << label << ": " << Narrow(result.message);
        // The "?" fallback tells a missing field from an empty one. The blank case expects an
        // empty value, which a fallback of "" would also produce if the field were absent.
        EXPECT_EQ(S::FieldValue(settings.templateFieldValues, c.binding.fieldName, L"?"), c.value) << label;
    }
}

TEST(MotionTemplateDataBinding, WithoutATableEveryFieldIsEmptiedAndWithoutASourceTheCacheResets)
{
    const M::MotionTemplateDocumentSnapshot document = FieldsDocument({Field(L"team"), Field(L"score")});
    S::MotionTemplateSettings settings;
    settings.dataBindingSourceId = L"scores";
    // The starting list holds one field of the document and one foreign name. Score is emptied in
    // its place, other is left alone because the document has no such field, and team is appended
    // at the end, which gives the order checked below.
    settings.templateFieldValues = {{L"score", L"9"}, {L"other", L"x"}};
    bool resolved = false;
    ASSERT_TRUE(S::ApplyMotionTemplateDataBinding(document, settings, nullptr, nullptr, 0, resolved).Succeeded());
    EXPECT_TRUE(resolved);
    EXPECT_EQ(settings.templateFieldValues, (Pairs{{L"score", L""}, {L"other", L"x"}, {L"team", L""}}));

    S::MotionTemplateDataBindingCache cache;
    const P::SourceProviderDataSourceSnapshot table = Table({L"team", L"score"}, {{L"Reds", L"3"}}, 0);
    // Binds successfully once with a cache, so that there are displayed values to forget in the
    // next step.
    settings.fieldBindings = {Binding(L"team"), Binding(L"score")};
    ASSERT_TRUE(S::ApplyMotionTemplateDataBinding(document, settings, &table, &cache, 0, resolved).Succeeded());
    EXPECT_TRUE(cache.hasDisplayedValues);
    // The table is still passed in the call that follows; the empty source id alone decides that
    // nothing is bound.
    settings.dataBindingSourceId.clear();
    ASSERT_TRUE(S::ApplyMotionTemplateDataBinding(document, settings, &table, &cache, 0, resolved).Succeeded());
    EXPECT_FALSE(resolved);
    EXPECT_FALSE(cache.hasDisplayedValues) << "no bound source forgets the values shown";
}

TEST(MotionTemplateDataBinding, TheTableIsFetchedAgainOnlyWhenItsRevisionMovesOn)
{
    TableDataSource service;
    // The table starts at revision 7, a number that can be recognised later in the list of
    // revisions the service was asked with.
    service.SetTable(L"show", L"scores", Table({L"score"}, {{L"1"}}, 0, 7));
    S::MotionTemplateSettings settings;
    settings.dataBindingSourceId = L"scores";
    S::MotionTemplateDataBindingCache cache;

    // Without a cache, or without a collection id, there is no result and the service isn't asked.
    // The list of known revisions further down has no entry for these two calls.
    EXPECT_EQ(S::ResolveDataSourceSnapshot(settings, &service, nullptr, L"show"), nullptr);
    EXPECT_EQ(S::ResolveDataSourceSnapshot(settings, &service, &cache, L""), nullptr);
    const S::SharedDataSourceSnapshot first = S::ResolveDataSourceSnapshot(settings, &service, &cache, L"show");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->rows, (std::vector<std::vector<std::wstring>>{{L"1"}}));
    const S::SharedDataSourceSnapshot same = S::ResolveDataSourceSnapshot(settings, &service, &cache, L"show");
    // Compares the pointers and not the contents, so an equal copy of the table would fail here.
    EXPECT_EQ(same, first) << "an unchanged revision keeps the cached table";
    service.SetTable(L"show", L"scores", Table({L"score"}, {{L"2"}}, 0, 8));
    const S::SharedDataSourceSnapshot second = S::ResolveDataSourceSnapshot(settings, &service, &cache, L"show");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->rows[0][0], L"2");
    // The first snapshot is still held after the cache has moved on to revision 8. A caller may
    // therefore keep reading its table while a newer one replaces it in the cache.
    EXPECT_EQ(first->rows[0][0], L"1") << "a table handed out is never changed";
    settings.dataBindingSourceId = L"other";
    EXPECT_EQ(S::ResolveDataSourceSnapshot(settings, &service, &cache, L"show"), nullptr);
    // The four entries are the requests in order: ~0 when nothing is cached, 7 for the unchanged
    // table, 7 again for the request that brings back revision 8, and ~0 for the other source.
    // Sending 8 along with the other id could let a different table with the same revision pass as
    // unchanged.
    EXPECT_EQ(service.KnownRevisions(), (std::vector<std::uint64_t>{~0ull, 7, 7, ~0ull}))
        << "another source id is asked without a known revision";

    // The request for the other source found nothing, so the scores table is loaded again first.
    // Otherwise the failure below would have no cached table to drop.
    settings.dataBindingSourceId = L"scores";
    ASSERT_NE(S::ResolveDataSourceSnapshot(settings, &service, &cache, L"show"), nullptr);
    service.SetFailing(true);
    // Set by hand, since resolving a table doesn't display values by itself; the failing request
    // then has something to reset.
    cache.hasDisplayedValues = true;
    EXPECT_EQ(S::ResolveDataSourceSnapshot(settings, &service, &cache, L"show"), nullptr);
    EXPECT_EQ(cache.dataSourceSnapshot, nullptr);
    EXPECT_FALSE(cache.hasDisplayedValues) << "a source that disappeared resets the cache";
}

TEST(MotionTemplateDataBinding, ManualRowsFillTheDocumentsFieldsOrApplyAsTheyAre)
{
    S::MotionTemplateSettings settings;
    settings.manualRows = {{{L"Name", L"Ada"}, {L"Other", L"x"}}};
    bool resolved = false;
    // With no fields in the document there is nothing to match the row against, so both pairs are
    // taken over in the row's order.
    S::ApplyMotionTemplateManualData(FieldsDocument({}), settings, nullptr, 0, resolved);
    EXPECT_TRUE(resolved);
    EXPECT_EQ(settings.templateFieldValues, (Pairs{{L"Name", L"Ada"}, {L"Other", L"x"}}));
    // The settings still hold both values of the previous call. Once the document has fields they
    // decide what stays: Other is removed, Name keeps its place, and Title, which the row doesn't
    // mention, is added empty. Binding without a table differs here, as it leaves foreign names in
    // the list.
    S::ApplyMotionTemplateManualData(FieldsDocument({Field(L"Title"), Field(L"Name")}), settings, nullptr, 0, resolved);
    EXPECT_EQ(settings.templateFieldValues, (Pairs{{L"Name", L"Ada"}, {L"Title", L""}}));

    // Inactive content empties the values only together with the key being present, so both flags
    // are set. The manual row is still there and has to be ignored.
    settings.dynamicContentKeyPresent = true;
    settings.dynamicContentActive = false;
    S::ApplyMotionTemplateManualData(FieldsDocument({Field(L"Name")}), settings, nullptr, 0, resolved);
    EXPECT_FALSE(resolved);
    EXPECT_TRUE(settings.templateFieldValues.empty()) << "inactive dynamic content shows nothing";
}

// A document whose "data change out" lasts 0.5 s and "data change in" 0.3 s, with one
// element per field; `immediate` fields are shown only by elements without data events.
M::MotionTemplateDocumentSnapshot ChangingDocument(bool withStoryboards, std::vector<std::wstring> immediate = {})
{
    M::MotionTemplateDocumentSnapshot document = FieldsDocument({Field(L"name"), Field(L"score")});
    for (const std::wstring key : {L"name", L"score"})
    {
        M::MotionTemplateDocumentNodeRecord node;
        node.Id = std::wstring(L"node-") + key;
        node.Kind = M::MotionTemplateDocumentNodeKind::Element;
        node.ElementKind = L"Text";
        // Ties the element to its field through the id that Field builds. This link is how the
        // code can tell whether an element with data events shows a field, and so whether a change
        // of that field has to wait.
        node.DataFieldId = std::wstring(L"id-") + key;
        if (std::find(immediate.begin(), immediate.end(), key) != immediate.end())
        {
            M::MotionTemplateElementPropertyRecord off;
            off.Key = M::MotionTemplateElementPropertyKey::DataEventsDisabled;
            off.ValueKind = M::kMotionElementValueBoolean;
            off.Boolean = true;
            node.Properties.push_back(off);
        }
        document.Nodes.push_back(node);
    }
    if (withStoryboards)
    {
        M::MotionTemplateDocumentAnimationRecord out;
        // The two storyboard names differ in letter case, and both have to be recognised. If one
        // weren't, its phase would be missing from the timelines checked below.
        out.Storyboard = L"Data Change Out";
        out.DurationSeconds = 0.5;
        M::MotionTemplateDocumentAnimationRecord in;
        in.Storyboard = L"data change in";
        in.DurationSeconds = 0.3;
        document.Animations = {out, in};
    }
    return document;
}

// A transition stretches over several calls, so the settings and the cache live in the fixture and
// carry on from one At to the next. Tests call At with rising times, as each result depends on
// what was shown before and on when the change began.
class MotionTemplateDataChange : public testing::Test
{
protected:
    // Resolves `values` at `seconds`; returns (shown values, phase).
    std::pair<Pairs, std::uint32_t> At(double seconds, Pairs values, bool keyPresent = false, bool active = true)
    {
        // Seconds become nanoseconds here: 1.25 turns into 1'250'000'000 plus kSecond. The added
        // second cancels out wherever the code measures the time since a change began.
        S::ApplyResolvedMotionTemplateFields(settings_, cache_, document_, std::move(values), keyPresent, active,
                                             static_cast<std::uint64_t>(seconds * 1e9) + kSecond);
        return {settings_.templateFieldValues, settings_.dataChangePhase};
    }

    M::MotionTemplateDocumentSnapshot document_ = ChangingDocument(true);
    S::MotionTemplateSettings settings_;
    S::MotionTemplateDataBindingCache cache_;
};

// Both values differ between these two sets, so a result that mixed old and new ones would match
// neither.
const Pairs kOld{{L"name", L"Ada"}, {L"score", L"1"}};
const Pairs kNew{{L"name", L"Bo"}, {L"score", L"2"}};
// The score is a single space and not an empty text. The tests treat this set as nothing shown, so
// white space counts as blank when the phases are chosen, while the space itself is still passed
// on unchanged.
const Pairs kBlank{{L"name", L""}, {L"score", L" "}};

TEST_F(MotionTemplateDataChange, OldValuesStayThroughTheChangeOutThenTheNewOnesChangeIn)
{
    // The second part of each result is the phase: 0 while nothing changes, 1 during the
    // change-out, 2 during the change-in. The new values arrive at 1.0, so the change-out runs to
    // 1.5 and the change-in to 1.8.
    EXPECT_EQ(At(0.0, kOld), std::make_pair(kOld, 0u)) << "the first values show at once";
    EXPECT_EQ(At(1.0, kNew), std::make_pair(kOld, 1u));
    EXPECT_FALSE(S::MotionTemplateDataChangeInProgress(cache_) == false);
    EXPECT_EQ(At(1.25, kNew), std::make_pair(kOld, 1u));
    // Time since the change-out began: 1.25 - 1.0.
    EXPECT_DOUBLE_EQ(settings_.dataChangeSeconds, 0.25);
    ASSERT_TRUE(settings_.appliedFieldValues.has_value());
    EXPECT_EQ(*settings_.appliedFieldValues, kNew) << "elements without data events show the new values already";
    // Exactly 0.5 s after the start the change-out is already over. The values switch in the same
    // call that enters phase 2, so the old ones don't appear in the change-in.
    EXPECT_EQ(At(1.5, kNew), std::make_pair(kNew, 2u));
    // The time counts from the start of the current phase, so it begins again at zero and doesn't
    // carry on from 0.5.
    EXPECT_EQ(settings_.dataChangeSeconds, 0.0);
    EXPECT_EQ(At(1.7, kNew), std::make_pair(kNew, 2u));
    // 1.5 + 0.3 is the end of the change-in, and again the end itself counts as finished.
    EXPECT_EQ(At(1.8, kNew), std::make_pair(kNew, 0u));
    EXPECT_FALSE(S::MotionTemplateDataChangeInProgress(cache_));
}

TEST_F(MotionTemplateDataChange, AppearingValuesSkipTheChangeOutAndVanishingOnesTheChangeIn)
{
    // Blank values are applied first so that the cache has something displayed. The next call is
    // then a change from blank to text and not a first appearance, which would have given phase 0.
    At(0.0, kBlank);
    EXPECT_EQ(At(1.0, kOld), std::make_pair(kOld, 2u)) << "nothing was shown: straight to the change-in";
    EXPECT_EQ(At(1.3, kOld), std::make_pair(kOld, 0u));
    EXPECT_EQ(At(2.0, kBlank), std::make_pair(kOld, 1u)) << "vanishing values still change out";
    // The change-out that began at 2.0 ends here. The blank values take over and the phase goes
    // straight to 0, although the document has a change-in storyboard.
    EXPECT_EQ(At(2.5, kBlank), std::make_pair(kBlank, 0u)) << "nothing to show: no change-in";

    // Only the document is replaced; the cache still shows the blank values. With storyboards this
    // same step from blank to text would enter phase 2, as it did at 1.0.
    document_ = ChangingDocument(false);
    EXPECT_EQ(At(3.0, kNew), std::make_pair(kNew, 0u)) << "without storyboards values switch at once";
}

TEST_F(MotionTemplateDataChange, AFieldShownOnlyWithoutDataEventsChangesAtOnce)
{
    // The only element that shows the score has its data events switched off, so no element is
    // left that could animate a change of that field.
    document_ = ChangingDocument(true, {L"score"});
    At(0.0, kOld);
    const Pairs scoreOnly{{L"name", L"Ada"}, {L"score", L"5"}};
    // The name is unchanged and the score changes from 1 to 5, which needs no transition: the new
    // value shows in phase 0.
    EXPECT_EQ(At(1.0, scoreOnly), std::make_pair(scoreOnly, 0u));
    const Pairs both{{L"name", L"Bo"}, {L"score", L"6"}};
    EXPECT_EQ(At(2.0, both), std::make_pair((Pairs{{L"name", L"Ada"}, {L"score", L"6"}}), 1u))
        << "the score changes at once, the name waits for the change-out";
    // The change-out began at 2.0 because of the name, so at 2.5 the name follows the score and
    // the change-in begins.
    EXPECT_EQ(At(2.5, both), std::make_pair(both, 2u));
}

TEST_F(MotionTemplateDataChange, InactiveDynamicContentChangesOutToNothingWithoutAChangeIn)
{
    EXPECT_EQ(At(0.0, kOld, true, true), std::make_pair(kOld, 0u));
    // Going inactive is a change to no values at all. The old ones stay for the 0.5 s of the
    // change-out, and at 1.5 the list becomes empty, not a list of blank fields.
    EXPECT_EQ(At(1.0, {}, true, false), std::make_pair(kOld, 1u));
    EXPECT_EQ(At(1.5, {}, true, false), std::make_pair(Pairs{}, 0u));
    EXPECT_EQ(At(2.0, kNew, true, true), std::make_pair(kNew, 2u)) << "active again: the change-in plays";

    // The settings still hold the new values from the step above, while this cache has displayed
    // nothing yet. The call has to empty the list itself and may not play a change-out for values
    // that this cache never showed.
    S::MotionTemplateDataBindingCache fresh;
    S::ApplyResolvedMotionTemplateFields(settings_, fresh, document_, kOld, true, false, kSecond);
    EXPECT_TRUE(settings_.templateFieldValues.empty()) << "first seen inactive shows nothing";
}

// Whole frames of a bound template and of a widget, through the template snapshot build.
class MotionTemplateDataSource : public MotionLibraryFixture
{
protected:
    // Sets up a frame of the collection "show" and builds its snapshot. The caches and the service
    // belong to the fixture, so a second Build in the same test meets what the first one left
    // there, as it would in successive frames.
    P::SourceProviderResult Build(S::MotionGraphicsProviderKind kind, const P::SourceProviderSettings& settings,
                                  M::MotionDesignerRenderSnapshot& snapshot, std::wstring& detail, bool withEvaluator = false)
    {
        S::MotionGraphicsFrameInputs inputs;
        inputs.kind = kind;
        inputs.session = &Session();
        inputs.settings = &settings;
        inputs.renderContext = &context_;
        inputs.runtimeContext.elapsedSeconds = 5;
        inputs.collectionId = L"show";
        inputs.dataSource = &service_;
        inputs.packageDocumentCache = &documents_;
        inputs.dataBindingCache = &cache_;
        inputs.generation = 1;
        // The clock stands still, so two builds in one test see the same time and no transition
        // can progress between them.
        inputs.clock = [] { return kSecond; };
        if (withEvaluator)
        {
            // The event values are copied during the call because the frame's settings are only
            // lent to the evaluator. The test reads the copy once the build is done.
            inputs.customEventEvaluator = [this](const S::MotionTemplateSettings& frame, const M::MotionTemplateDocumentSnapshot&,
                                                 const P::SourceProviderDataSourceSnapshot*, const Pairs&,
                                                 S::MotionGraphicsRuntimeContext&) {
                eventValues_ = frame.widgetEventValues;
            };
        }
        return S::BuildRenderSnapshotForKind(inputs, snapshot, detail);
    }

    // Returns a marker for an id that isn't in the snapshot, so that an element left out can be
    // told from one that is there with an empty text.
    static std::wstring TextOf(const M::MotionDesignerRenderSnapshot& snapshot, std::wstring_view id)
    {
        for (const auto& element : snapshot.Elements)
        {
            if (element.Id == id)
            {
                return element.Text;
            }
        }
        return L"<missing>";
    }

    // The two kinds of tests use different parts of this node. A template element gets its text
    // through the field id, while a widget element names its data in the node's name, such as
    // "chat.author.name".
    static M::MotionTemplateDocumentNodeRecord TextNode(std::wstring id, std::wstring name, std::wstring fieldId = {})
    {
        M::MotionTemplateDocumentNodeRecord node = ImageElement(std::move(id), L"", L"Text");
        node.Name = std::move(name);
        node.Width = 400;
        node.Height = 60;
        // Replaces whatever properties the shared helper set with the defaults for text, made for
        // the same 400 by 60 size as the node.
        node.Properties = M::DefaultElementProperties(L"Text", 400, 60);
        node.DataFieldId = std::move(fieldId);
        return node;
    }

    P::SourceProviderRuntimeRenderContext context_;
    TableDataSource service_;
    S::MotionTemplatePackageDocumentCache documents_;
    S::MotionTemplateDataBindingCache cache_;
    Pairs eventValues_;
};

TEST_F(MotionTemplateDataSource, ABoundTemplateShowsTheSelectedRowOfItsDataSource)
{
    M::MotionTemplateDocumentSnapshot document = LayerDocument();
    document.DataFields = {Field(L"team"), Field(L"score")};
    document.Nodes.push_back(TextNode(L"team-text", L"Team", L"id-team"));
    document.Nodes.push_back(TextNode(L"score-text", L"Score", L"id-score"));
    WritePackage(L"Motion Graphic", L"board", document);
    // No row is selected in the table, so the setting dataBinding.row has to choose: "1" counts
    // from zero and picks Blues with 4, not Reds.
    service_.SetTable(L"show", L"scores", Table({L"team", L"score"}, {{L"Reds", L"3"}, {L"Blues", L"4"}}));
    // Only the score has a binding setting, and that only for its format. The team is still filled
    // from the column of the same name, so a field without any binding settings is matched
    // automatically here. The score's cell "4" goes through "{0} pts" and becomes "4 pts".
    const P::SourceProviderSettings settings = {
        Text(L"templateId", L"board"), Text(L"field.team", L""), Text(L"field.score", L""),
        Text(L"dataSource.mode", L"dataBinding"), Text(L"dataBinding.sourceId", L"scores"),
        Text(L"dataBinding.row", L"1"), Text(L"dataBinding.field.score.format", L"{0} pts")};
    M::MotionDesignerRenderSnapshot snapshot;
    std::wstring detail;
    const P::SourceProviderResult built = Build(S::MotionGraphicsProviderKind::MotionTemplate, settings, snapshot, detail);
    ASSERT_TRUE(built.Succeeded()) << Narrow(built.message);
    EXPECT_EQ(detail, L"Motion Template data applied on the GPU render path.");
    EXPECT_EQ(TextOf(snapshot, L"team-text"), L"Blues");
    EXPECT_EQ(TextOf(snapshot, L"score-text"), L"4 pts");

    // The added table name is neither the default nor the group name of the source. An error in
    // one field's binding has to fail the build and reach the caller as its result, not leave that
    // one text blank.
    P::SourceProviderSettings broken = settings;
    broken.push_back(Text(L"dataBinding.field.team.table", L"Players"));
    EXPECT_EQ(Build(S::MotionGraphicsProviderKind::MotionTemplate, broken, snapshot, detail).messageKey,
              L"native.a8a55457939c5ae1");
}

TEST_F(MotionTemplateDataSource, AWidgetShowsTheSelectedApplicationDataOfItsVisibleNodes)
{
    M::MotionTemplateDocumentSnapshot document = LayerDocument();
    document.WidgetTemplate = true;
    // In a widget the first part of the name picks the dataset and the rest is the column:
    // "chat.author.name" reads the column author.name of dataset 1. The stats node leads to
    // dataset 2, for which the service is given no table.
    document.Nodes.push_back(TextNode(L"author", L"chat.author.name"));
    document.Nodes.push_back(TextNode(L"viewers", L"stats.statistics.concurrentViewers"));
    document.Nodes.push_back(TextNode(L"hidden", L"events.author.name"));
    WritePackage(L"Widgets", L"chat-card", document);
    // Row 1 is selected, so the author is Bo and not Ada from the first row.
    service_.SetWidgetData(1, Table({L"author.name", L"message.text"}, {{L"Ada", L"hi"}, {L"Bo", L"yo"}}, 1));
    service_.SetWidgetData(3, Table({L"author.name"}, {{L"Cy"}}, 0));
    // Visibility is given as JSON keyed by node id, and here the id happens to be "hidden" as
    // well.
    const P::SourceProviderSettings settings = {Text(L"templateId", L"chat-card"),
                                                Text(L"widget.elementVisibility", LR"({"hidden":false})")};
    M::MotionDesignerRenderSnapshot snapshot;
    std::wstring detail;
    const P::SourceProviderResult built = Build(S::MotionGraphicsProviderKind::Widget, settings, snapshot, detail);
    ASSERT_TRUE(built.Succeeded()) << Narrow(built.message);
    EXPECT_EQ(TextOf(snapshot, L"author"), L"Bo");
    EXPECT_EQ(TextOf(snapshot, L"hidden"), L"<missing>");
    EXPECT_EQ(service_.WidgetReads(), (std::vector<std::uint32_t>{1, 2})) << "a hidden node's dataset is not read";
    // The "?" would come back if the name were missing from the displayed values. An unreadable
    // dataset has to leave an entry with an empty value instead.
    EXPECT_EQ(S::FieldValue(cache_.displayedValues, L"stats.statistics.concurrentViewers", L"?"), L"")
        << "a dataset that cannot be read shows an empty value";

    // The last argument raises the revision from the default 1 to 2. The new table also has just
    // one row, with row 0 selected, so the old selection of row 1 may not be carried over.
    service_.SetWidgetData(1, Table({L"author.name"}, {{L"Di"}}, 0, 2));
    ASSERT_TRUE(Build(S::MotionGraphicsProviderKind::Widget, settings, snapshot, detail).Succeeded());
    EXPECT_EQ(TextOf(snapshot, L"author"), L"Di") << "a newer revision replaces the table";
}

TEST_F(MotionTemplateDataSource, AWidgetsRulesReadTheirFieldsEvenWhenNoNodeShowsThem)
{
    M::MotionTemplateDocumentSnapshot document = LayerDocument();
    document.WidgetTemplate = true;
    document.Nodes.push_back(TextNode(L"author", L"chat.author.name"));
    WritePackage(L"Widgets", L"chat-card", document);
    service_.SetWidgetData(1, Table({L"author.name", L"message.text"}, {{L"Ada", L"hello"}}, 0));
    // One rule that compares chat.message.text with "hello". No node has that name, so the field
    // can reach the evaluator only if the fields of the rules are gathered along with those of the
    // nodes.
    const P::SourceProviderSettings settings = {
        Text(L"templateId", L"chat-card"), Int(L"customEvents.count", 1),
        Text(L"customEvents.0.template", L"chat-card"), Text(L"customEvents.0.event", L"author"),
        Text(L"customEvents.0.mode", L"widget"), Text(L"customEvents.0.field", L"chat.message.text"),
        Text(L"customEvents.0.value", L"hello")};
    M::MotionDesignerRenderSnapshot snapshot;
    std::wstring detail;
    const P::SourceProviderResult built = Build(S::MotionGraphicsProviderKind::Widget, settings, snapshot, detail, true);
    ASSERT_TRUE(built.Succeeded()) << Narrow(built.message);
    // Holds the rule's field alone: the author's name is read for its node but isn't handed to the
    // rules.
    EXPECT_EQ(eventValues_, (Pairs{{L"chat.message.text", L"hello"}}));
    EXPECT_EQ(S::FieldValue(cache_.displayedValues, L"chat.message.text", L"<none>"), L"<none>")
        << "a rule field alone is not displayed";
}

} // namespace
} // namespace Orvex::Tests::MotionSources
