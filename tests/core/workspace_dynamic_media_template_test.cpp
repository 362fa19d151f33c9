/*
 * Tests how a session attaches templates to dynamic media sources and stores field values and a
 * visibility flag for a pair of content item and assignment. The fixture fills snapshot_ with
 * sources and content; a test adds its assignments there first and then loads the snapshot into
 * session_, so later edits go through the session. Results are checked twice where it matters, in
 * the returned record and in State(). Refusals are matched by error code and message key, and
 * Unchanged() then confirms that nothing was written.
 */
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailingRandomSource;
using Testing::FailsWith;
using Testing::Succeeds;

constexpr std::uint32_t kDynamicMedia = static_cast<std::uint32_t>(SourceType::DynamicMedia);
constexpr std::uint32_t kDynamicText = static_cast<std::uint32_t>(SourceType::DynamicText);

// Two media sources and one text source are enough for the refusals: src_second supplies an
// assignment that belongs to another source than the item, and src_text supplies an item and a
// source of the wrong type.
class MediaTemplates : public Testing::SessionTest
{
protected:
    // Fills the snapshot without loading it, because the tests still have to add their assignments
    // before the session takes it over.
    MediaTemplates()
    {
        AddSource(L"src_media", kDynamicMedia);
        AddSource(L"src_second", kDynamicMedia);
        AddSource(L"src_text", kDynamicText);
        AddContent(L"dci_image", L"src_media", kDynamicContentImage, L"/m/a.png");
        AddContent(L"dci_video", L"src_media", kDynamicContentVideo, L"/m/b.mp4");
        AddContent(L"dci_other", L"src_second", kDynamicContentImage, L"/m/c.png");
        AddContent(L"dci_text", L"src_text", kDynamicContentText, L"");
    }

    // Only text items carry text_content; image and video items carry a path instead, and dci_text
    // is given an empty one.
    void AddContent(const wchar_t* id, const wchar_t* source, std::int32_t kind, const wchar_t* path)
    {
        DynamicContentItemRecord item;
        item.id = id;
        item.source_id = source;
        item.content_kind = kind;
        item.content_path = path;
        item.text_content = kind == kDynamicContentText ? L"words" : L"";
        snapshot_.dynamic_content_items.push_back(item);
    }

    // Returns a reference into the vector so that a test can set further fields. The next call may
    // reallocate the vector, so the reference must be used up before another assignment is added.
    DynamicMediaTemplateRecord& AddAssignment(const wchar_t* id, const wchar_t* source, const wchar_t* name,
                                              std::int64_t order)
    {
        DynamicMediaTemplateRecord assignment;
        assignment.id = id;
        assignment.source_id = source;
        assignment.template_id = L"tpl_lower_third";
        assignment.name = name;
        assignment.display_order = order;
        snapshot_.dynamic_media_templates.push_back(assignment);
        return snapshot_.dynamic_media_templates.back();
    }

    // Leaves the record's updated_utc unset, so a stamp seen later on a stored value must have
    // come from the session.
    static DynamicMediaTemplateFieldValueRecord Value(const wchar_t* item, const wchar_t* assignment,
                                                      const wchar_t* key, const wchar_t* text)
    {
        DynamicMediaTemplateFieldValueRecord value;
        value.content_item_id = item;
        value.template_instance_id = assignment;
        value.field_key = key;
        value.field_value = text;
        return value;
    }

    // "id@order" of the source's assignments as read.
    std::vector<std::wstring> Assignments(const wchar_t* source) const
    {
        std::vector<DynamicMediaTemplateRecord> read;
        // EXPECT is needed here because the ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(Succeeds(session_.ReadDynamicMediaTemplates(source, read)));
        std::vector<std::wstring> shown;
        for (const DynamicMediaTemplateRecord& assignment : read)
        {
            // The part before the @ is the assignment's name, so a record named Five with display
            // order 5 shows as Five@5.
            shown.push_back(assignment.name + L"@" + std::to_wstring(assignment.display_order));
        }
        return shown;
    }

    // "item/assignment/key=value" of every field value in model order.
    std::vector<std::wstring> Values() const
    {
        std::vector<std::wstring> shown;
        for (const DynamicMediaTemplateFieldValueRecord& value : State().dynamic_media_template_field_values)
        {
            // Model order is kept on purpose: comparing the whole list shows where new rows were
            // inserted as well as what they contain.
            shown.push_back(value.content_item_id + L"/" + value.template_instance_id + L"/" + value.field_key + L"=" +
                            value.field_value);
        }
        return shown;
    }
};

// The seeded orders are 0, 1 and 5. The gap separates "highest plus one" from "number of rows",
// which would agree for 0, 1, 2.
TEST_F(MediaTemplates, AddsTrimmedAssignmentsAfterTheHighestOrder)
{
    AddAssignment(L"dmt_0", L"src_media", L"Zero", 0);
    AddAssignment(L"dmt_1", L"src_media", L"One", 1);
    AddAssignment(L"dmt_5", L"src_media", L"Five", 5);
    LoadValid();
    DynamicMediaTemplateRecord added;
    ASSERT_TRUE(Succeeds(session_.AddDynamicMediaTemplate(L"src_media", L" tpl_news ", L"  News  ", added)));
    // rfind with position 0 can match only at the start, so a result of 0 means that the id begins
    // with the prefix.
    EXPECT_EQ(added.id.rfind(L"dmt", 0), 0u);
    EXPECT_EQ(added.template_id, L"tpl_news");
    EXPECT_EQ(added.name, L"News");
    // The highest order is 5, so the new one is 5 + 1 = 6; counting the three existing rows would
    // have given 3.
    EXPECT_EQ(added.display_order, 6);
    EXPECT_FALSE(added.dynamic_template_created_utc.empty());
    // A new assignment gets one stamp for both fields, so equal stamps mean that it has not been
    // edited yet.
    EXPECT_EQ(added.dynamic_template_updated_utc, added.dynamic_template_created_utc);
    EXPECT_EQ(State().dynamic_media_templates.back(), added);
    EXPECT_EQ(Assignments(L"src_media"), (std::vector<std::wstring>{L"Zero@0", L"One@1", L"Five@5", L"News@6"}));
}

TEST_F(MediaTemplates, AddRefusesWhatTheRulesForbid)
{
    AddAssignment(L"dmt_0", L"src_media", L"Lower Third", 0);
    LoadValid();
    // Template id and name are std::wstring so that rows can hold generated texts of 513 and 257
    // characters, which are refused with keys of their own. The row " LOWER third " collides with
    // the seeded "Lower Third" once it is trimmed and compared without case.
    const struct
    {
        const wchar_t* source;
        std::wstring templateId;
        std::wstring name;
        CoreErrorCode code;
        const wchar_t* key;
    } refused[] = {
        {L"src_gone", L"tpl", L"A", CoreErrorCode::NotFound, L"native.WorkspaceSession.e5dfcceb19f9"},
        {L"src_text", L"tpl", L"A", CoreErrorCode::InvalidState, L"native.WorkspaceSession.71a625b8e59f"},
        {L"src_media", L" \t", L"A", CoreErrorCode::InvalidArgument, L"native.01d541934980ba9c"},
        {L"src_media", L"tpl", L"\r\n", CoreErrorCode::InvalidArgument, L"native.01d541934980ba9c"},
        {L"src_media", L"tpl", L" LOWER third ", CoreErrorCode::InvalidState, L"native.edbba75f4adbff36"},
        {L"src_media", std::wstring(513, L't'), L"A", CoreErrorCode::InvalidState, L"native.e6bbbfff2ca03c77"},
        {L"src_media", L"tpl", std::wstring(257, L'n'), CoreErrorCode::InvalidState, L"native.ed5d815e4e582723"},
    };
    for (const auto& c : refused)
    {
        DynamicMediaTemplateRecord added;
        // A leftover id in the output record proves that a refused call resets it to a default
        // record instead of leaving it as it was.
        added.id = L"stale";
        EXPECT_TRUE(FailsWith(session_.AddDynamicMediaTemplate(c.source, c.templateId, c.name, added), c.code, c.key))
            << c.templateId.size() << "/" << c.name.size();
        EXPECT_EQ(added, DynamicMediaTemplateRecord{});
    }
    // This has to come before the next add, which succeeds and so changes the state.
    EXPECT_TRUE(Unchanged());
    DynamicMediaTemplateRecord added;
    // The same name is accepted here because names have to be unique within one source, not across
    // sources.
    ASSERT_TRUE(Succeeds(session_.AddDynamicMediaTemplate(L"src_second", L"tpl", L"lower third", added)));
    FailingRandomSource random;
    // Installed after the successful add, since a new assignment needs a random id. With all other
    // arguments acceptable, the failing source is what turns the call into an InternalError.
    session_.UseDomainIdRandomSource(random);
    EXPECT_TRUE(FailsWith(session_.AddDynamicMediaTemplate(L"src_media", L"tpl", L"B", added),
                          CoreErrorCode::InternalError, L"native.63eba6a894247a4a"));
}

TEST_F(MediaTemplates, UpdateKeepsTheSourceOrderAndCreationStamp)
{
    // The reference is used for both stamps before dmt_b is added, because that push_back may move
    // the records.
    DynamicMediaTemplateRecord& first = AddAssignment(L"dmt_a", L"src_media", L"Alpha", 3);
    // A fixed old stamp makes both outcomes visible later: the creation stamp must still be this
    // one, and the update stamp must not.
    first.dynamic_template_created_utc = L"2020-01-01T00:00:00Z";
    first.dynamic_template_updated_utc = L"2020-01-01T00:00:00Z";
    AddAssignment(L"dmt_b", L"src_media", L"Beta", 4);
    LoadValid();
    DynamicMediaTemplateRecord updated;
    // "beta" differs from the other assignment's "Beta" in case alone and is refused. The later
    // rename of Alpha to " ALPHA " matches nothing but the record itself and goes through.
    EXPECT_TRUE(FailsWith(session_.UpdateDynamicMediaTemplate(L"dmt_a", L"tpl", L"beta", updated),
                          CoreErrorCode::InvalidState, L"native.WorkspaceSession.b8ea5444dca4"));
    EXPECT_TRUE(FailsWith(session_.UpdateDynamicMediaTemplate(L"dmt_a", L"", L"Alpha", updated),
                          CoreErrorCode::InvalidArgument, L"native.WorkspaceSession.d6affd663ce6"));
    EXPECT_TRUE(FailsWith(session_.UpdateDynamicMediaTemplate(L"dmt_gone", L"tpl", L"X", updated),
                          CoreErrorCode::NotFound, L"native.77bbba24f1d701e8"));
    EXPECT_TRUE(Unchanged());
    ASSERT_TRUE(Succeeds(session_.UpdateDynamicMediaTemplate(L"dmt_a", L" tpl_new ", L" ALPHA ", updated)));
    // Starts from the record as it was loaded and replaces the three fields an update may touch.
    // Comparing whole records therefore also proves that the id, source, order 3 and creation
    // stamp survived.
    DynamicMediaTemplateRecord expected = snapshot_.dynamic_media_templates.front();
    expected.template_id = L"tpl_new";
    expected.name = L"ALPHA";
    // The update stamp depends on the clock, so it is taken from the result; the check below only
    // requires that it moved away from the old value.
    expected.dynamic_template_updated_utc = updated.dynamic_template_updated_utc;
    EXPECT_EQ(updated, expected);
    EXPECT_NE(updated.dynamic_template_updated_utc, L"2020-01-01T00:00:00Z");
    EXPECT_EQ(State().dynamic_media_templates.front(), expected);
}

// Deleting dmt_1 leaves orders 0 and 5 in src_media, which are closed up to 0 and 1. The
// assignment in src_second keeps its order 7, so the renumbering stays within the source.
TEST_F(MediaTemplates, DeleteTakesItsValuesAndStatesAndRenumbersTheSource)
{
    AddAssignment(L"dmt_0", L"src_media", L"Zero", 0);
    AddAssignment(L"dmt_1", L"src_media", L"One", 1);
    AddAssignment(L"dmt_2", L"src_media", L"Two", 5);
    AddAssignment(L"dmt_x", L"src_second", L"Other", 7);
    // dci_image has values under both dmt_1 and dmt_0. Losing just the first shows that rows are
    // removed by assignment, not by item.
    snapshot_.dynamic_media_template_field_values = {Value(L"dci_image", L"dmt_1", L"title", L"gone"),
                                                     Value(L"dci_image", L"dmt_0", L"title", L"kept"),
                                                     Value(L"dci_video", L"dmt_2", L"title", L"kept too")};
    // Both state rows name the same item, so the assignment id alone decides which one goes.
    snapshot_.dynamic_media_template_content_states = {{L"dci_image", L"dmt_1", false, L""},
                                                       {L"dci_image", L"dmt_2", false, L""}};
    DynamicMediaTemplateLayoutStateRecord layoutState;
    layoutState.template_instance_id = L"dmt_1";
    snapshot_.dynamic_media_template_layout_states.push_back(layoutState);
    Load();
    EXPECT_TRUE(FailsWith(session_.DeleteDynamicMediaTemplate(L"dmt_gone"), CoreErrorCode::NotFound,
                          L"native.WorkspaceSession.cb7506a38795"));
    ASSERT_TRUE(Succeeds(session_.DeleteDynamicMediaTemplate(L"dmt_1")));
    EXPECT_EQ(Assignments(L"src_media"), (std::vector<std::wstring>{L"Zero@0", L"Two@1"}));
    EXPECT_EQ(Assignments(L"src_second"), std::vector<std::wstring>{L"Other@7"});
    EXPECT_EQ(Values(), (std::vector<std::wstring>{L"dci_image/dmt_0/title=kept", L"dci_video/dmt_2/title=kept too"}));
    const DomainSnapshot after = State();
    ASSERT_EQ(after.dynamic_media_template_content_states.size(), 1u);
    EXPECT_EQ(after.dynamic_media_template_content_states[0].template_instance_id, L"dmt_2");
    EXPECT_TRUE(after.dynamic_media_template_layout_states.empty());
}

TEST_F(MediaTemplates, ReadingNeedsADynamicMediaSource)
{
    LoadValid();
    // The list starts with one record, so finding it empty proves that a refused read clears it.
    std::vector<DynamicMediaTemplateRecord> read(1);
    EXPECT_TRUE(FailsWith(session_.ReadDynamicMediaTemplates(L"src_text", read), CoreErrorCode::InvalidState,
                          L"native.WorkspaceSession.3e4f09e3ccb6"));
    EXPECT_TRUE(read.empty());
    EXPECT_TRUE(FailsWith(session_.ReadDynamicMediaTemplates(L"src_gone", read), CoreErrorCode::NotFound,
                          L"native.WorkspaceSession.0a8fde3c4df1"));
}

TEST_F(MediaTemplates, ValuesReplaceThePairsSetAndWriteItsVisibility)
{
    AddAssignment(L"dmt_a", L"src_media", L"A", 0);
    AddAssignment(L"dmt_b", L"src_media", L"B", 1);
    // The three rows are the pair itself, the same assignment with another item, and the same item
    // with another assignment. Replacing the pair's set may remove the first row and must leave
    // the other two.
    snapshot_.dynamic_media_template_field_values = {Value(L"dci_image", L"dmt_a", L"old", L"1"),
                                                     Value(L"dci_video", L"dmt_a", L"other", L"2"),
                                                     Value(L"dci_image", L"dmt_b", L"else", L"3")};
    LoadValid();
    // Starts as false so that the true below has to come from the call: a pair without a stored
    // state row reads as visible.
    bool visible = false;
    ASSERT_TRUE(Succeeds(session_.ReadDynamicMediaTemplateContentState(L"dci_image", L"dmt_a", visible)));
    EXPECT_TRUE(visible);
    // "title" and "Title" are accepted together, so field keys are compared with case, unlike
    // assignment names.
    ASSERT_TRUE(Succeeds(session_.SetDynamicMediaTemplateFieldValues(
        L"dci_image", L"dmt_a",
        {Value(L"dci_image", L"dmt_a", L"title", L"T"), Value(L"dci_image", L"dmt_a", L"Title", L"U"),
         Value(L"dci_image", L"dmt_a", L"body", L"B")},
        false)));
    // Rows of other pairs keep their places, and the new rows follow them in the order in which
    // they were passed.
    EXPECT_EQ(Values(), (std::vector<std::wstring>{L"dci_video/dmt_a/other=2", L"dci_image/dmt_b/else=3",
                                                   L"dci_image/dmt_a/title=T", L"dci_image/dmt_a/Title=U",
                                                   L"dci_image/dmt_a/body=B"}));
    std::vector<DynamicMediaTemplateFieldValueRecord> read;
    ASSERT_TRUE(Succeeds(session_.ReadDynamicMediaTemplateFieldValues(L"dci_image", L"dmt_a", read)));
    ASSERT_EQ(read.size(), 3u);
    // Reading sorts by key in code unit order, not model order: "T" (0x54) comes before "b"
    // (0x62), which comes before "t" (0x74).
    EXPECT_EQ(read[0].field_key, L"Title");
    EXPECT_EQ(read[1].field_key, L"body");
    EXPECT_EQ(read[2].field_key, L"title");
    EXPECT_FALSE(read[0].updated_utc.empty());
    ASSERT_TRUE(Succeeds(session_.ReadDynamicMediaTemplateContentState(L"dci_image", L"dmt_a", visible)));
    EXPECT_FALSE(visible);

    // An empty set clears the pair and still writes the visibility, in the same state row.
    ASSERT_TRUE(Succeeds(session_.SetDynamicMediaTemplateFieldValues(L"dci_image", L"dmt_a", {}, true)));
    EXPECT_EQ(Values(), (std::vector<std::wstring>{L"dci_video/dmt_a/other=2", L"dci_image/dmt_b/else=3"}));
    ASSERT_TRUE(Succeeds(session_.ReadDynamicMediaTemplateContentState(L"dci_image", L"dmt_a", visible)));
    EXPECT_TRUE(visible);
    EXPECT_EQ(State().dynamic_media_template_content_states.size(), 1u);
    // Setting the state on its own flips the flag in the existing row, so the row count stays at
    // 1.
    ASSERT_TRUE(Succeeds(session_.SetDynamicMediaTemplateContentState(L"dci_image", L"dmt_a", false)));
    ASSERT_TRUE(Succeeds(session_.ReadDynamicMediaTemplateContentState(L"dci_image", L"dmt_a", visible)));
    EXPECT_FALSE(visible);
    EXPECT_EQ(State().dynamic_media_template_content_states.size(), 1u);
    EXPECT_TRUE(Testing::Valid(State()));
}

TEST_F(MediaTemplates, RefusedValuesChangeNothing)
{
    AddAssignment(L"dmt_a", L"src_media", L"A", 0);
    snapshot_.dynamic_media_template_field_values = {Value(L"dci_image", L"dmt_a", L"old", L"1")};
    LoadValid();
    // The first row repeats key "k" within one set. The other two hold a value that names a
    // different item or assignment than the call does, so the ids inside the values must agree
    // with the arguments.
    const struct
    {
        std::vector<DynamicMediaTemplateFieldValueRecord> values;
        const wchar_t* key;
    } refused[] = {
        {{Value(L"dci_image", L"dmt_a", L"k", L"1"), Value(L"dci_image", L"dmt_a", L"k", L"2")},
         L"native.5f5836182dccbe7b"},
        {{Value(L"dci_video", L"dmt_a", L"k", L"1")}, L"native.2da47bc6aae78f70"},
        {{Value(L"dci_image", L"dmt_b", L"k", L"1")}, L"native.2da47bc6aae78f70"},
    };
    for (const auto& c : refused)
    {
        EXPECT_TRUE(FailsWith(session_.SetDynamicMediaTemplateFieldValues(L"dci_image", L"dmt_a", c.values, false),
                              CoreErrorCode::InvalidState, c.key));
    }
    // A key with surrounding blanks is refused rather than trimmed. Only the failure is checked
    // here, not its code or key.
    EXPECT_TRUE(session_.SetDynamicMediaTemplateFieldValues(L"dci_image", L"dmt_a",
                                                            {Value(L"dci_image", L"dmt_a", L" k ", L"1")}, false)
                    .Failed());
    EXPECT_TRUE(Unchanged());
}

TEST_F(MediaTemplates, PairChecksComeInTheirOrder)
{
    AddAssignment(L"dmt_a", L"src_media", L"A", 0);
    AddAssignment(L"dmt_x", L"src_second", L"X", 0);
    LoadValid();
    struct Case
    {
        const wchar_t* item;
        const wchar_t* assignment;
        // The number also serves as the index into the operation's keys and into the shared codes
        // below.
        int check; // 0 item missing, 1 not media, 2 assignment missing, 3 different sources
    };
    // The rows are built so that an earlier check hides a later one: dci_gone and dci_text are
    // paired with a missing assignment, yet the item's own fault is the one reported.
    const Case cases[] = {{L"dci_gone", L"dmt_gone", 0},
                          {L"dci_text", L"dmt_gone", 1},
                          {L"dci_image", L"dmt_gone", 2},
                          {L"dci_image", L"dmt_x", 3}};
    // The four operations have different parameters, so lambdas bring them to one signature. Each
    // has four message keys of its own, in the order of the check numbers.
    const struct
    {
        const char* operation;
        const wchar_t* keys[4];
        std::function<CoreResult(const Case&)> call;
    } operations[] = {
        {"read values",
         {L"native.WorkspaceSession.292ae7872064", L"native.a095180a07b11290", L"native.WorkspaceSession.8550bf177517",
          L"native.74f31265f6b5ca96"},
         [&](const Case& c) {
             std::vector<DynamicMediaTemplateFieldValueRecord> values;
             return session_.ReadDynamicMediaTemplateFieldValues(c.item, c.assignment, values);
         }},
        {"set values",
         {L"native.WorkspaceSession.9fe74404f294", L"native.WorkspaceSession.b5fb82bd8968",
          L"native.WorkspaceSession.0c11858607c6", L"native.WorkspaceSession.3a128d704407"},
         [&](const Case& c) { return session_.SetDynamicMediaTemplateFieldValues(c.item, c.assignment, {}, true); }},
        {"read state",
         {L"native.WorkspaceSession.9df02a37bda3", L"native.856eda965a8df958", L"native.WorkspaceSession.e5a875e3ec45",
          L"native.WorkspaceSession.c248dae9cc88"},
         [&](const Case& c) {
             bool visible = false;
             return session_.ReadDynamicMediaTemplateContentState(c.item, c.assignment, visible);
         }},
        {"set state",
         {L"native.WorkspaceSession.1c47ae4fbce8", L"native.WorkspaceSession.983101bc2e00",
          L"native.WorkspaceSession.eae320c16bdf", L"native.WorkspaceSession.e0ccf264ff11"},
         [&](const Case& c) { return session_.SetDynamicMediaTemplateContentState(c.item, c.assignment, true); }},
    };
    // All four operations share these codes. Checks 0 and 2 report something missing, checks 1 and
    // 3 a combination that does not fit.
    const CoreErrorCode codes[] = {CoreErrorCode::NotFound, CoreErrorCode::InvalidState, CoreErrorCode::NotFound,
                                   CoreErrorCode::InvalidState};
    for (const auto& operation : operations)
    {
        for (const Case& c : cases)
        {
            // Runs 4 operations on 4 pairs, 16 calls in all; the streamed name and number tell
            // which one failed.
            EXPECT_TRUE(FailsWith(operation.call(c), codes[c.check], operation.keys[c.check]))
                << operation.operation << " " << c.check;
        }
    }
    EXPECT_TRUE(Unchanged());
}

} // namespace
} // namespace Orvex::Native::Core
