/*
 * Each test builds a workspace in snapshot_, loads it into session_, hands a list of replacement
 * records to Apply and then reads the state back through State(). A record's fields steer it to
 * one of several targets: a source setting, a template choice, prepared setting changes, a dynamic
 * content item or a filter node parameter. The snapshot must be complete before it is loaded,
 * because later edits reach the session only through another load. Two derived fixtures add the
 * content items and the filter nodes their tests need. Refusal tests check the error and that the
 * loaded state is unchanged.
 */
#include "tests/core/support/N_MissingFileFixture.h"

#include "runtime/core/domain/SourceSettingAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

namespace fs = std::filesystem;

// AddSource takes the source type as a plain number, so the enum value is cast in this one place.
constexpr std::uint32_t Type(SourceType type)
{
    return static_cast<std::uint32_t>(type);
}

// Builds the request shared by the tests. An empty path asks for the stored file to be cleared, or
// for the content item to be removed; the two optional ids redirect the request to a content item
// or a filter node. template_id and setting_changes are left out here, so a test that needs them
// sets them on the returned record.
MissingSourceFileReplacementRecord Replacement(const wchar_t* sourceId, const wchar_t* pathKey, const fs::path& path,
                                               const wchar_t* contentItemId = L"",
                                               const wchar_t* filterNodeId = L"")
{
    MissingSourceFileReplacementRecord replacement;
    replacement.source_id = sourceId;
    replacement.path_key = pathKey;
    replacement.replacement_path = path;
    replacement.content_item_id = contentItemId;
    replacement.filter_node_id = filterNodeId;
    return replacement;
}

class MissingFileReplacement : public Testing::MissingFileTest
{
protected:
    // Runs the batch call and leaves its count in applied_, so a test checks the result first and
    // the count afterwards.
    CoreResult Apply(const std::vector<MissingSourceFileReplacementRecord>& replacements)
    {
        // 99 is a count that no test expects. A later check for 0 or 1 therefore proves that the
        // call wrote the count itself, also when it failed.
        applied_ = 99;
        return session_.ApplyMissingSourceFileReplacements(replacements, applied_);
    }

    // Looks the source up in the state as it is now, so a call made after Apply sees the
    // replacement. An unknown id gives a default record rather than a failure, and a wrong id in a
    // test then shows up as a mismatch in the settings.
    SourceDefinitionRecord Source(std::wstring_view id) const
    {
        const DomainSnapshot state = State();
        const auto found = std::find_if(state.source_definitions.begin(), state.source_definitions.end(),
                                        [&](const SourceDefinitionRecord& source) { return source.id == id; });
        // The record is returned by value because the snapshot it was found in ends with this
        // function.
        return found == state.source_definitions.end() ? SourceDefinitionRecord() : *found;
    }

    std::vector<DynamicContentItemRecord> ContentItems() const { return State().dynamic_content_items; }

    // The settings sorted by key, as the replacement leaves them.
    static std::vector<SourceSettingRecord> Sorted(std::vector<SourceSettingRecord> settings)
    {
        // Keys compare by character code, so filePath comes before isLocalFile and isLocalFile
        // before localFile. The stable sort keeps rows with equal keys in their given order.
        std::stable_sort(settings.begin(), settings.end(),
                         [](const SourceSettingRecord& a, const SourceSettingRecord& b) { return a.key < b.key; });
        return settings;
    }

    std::uint64_t applied_ = 0;
};

// Runs one path request for each kind of source and compares the complete settings list, so a
// missing companion setting fails as surely as an unexpected extra one.
TEST_F(MissingFileReplacement, APathGoesIntoTheSourceSettingWithTheSettingsThatMakeTheSourceReadIt)
{
    const fs::path file = MakeFile("media/new.file");
    const std::wstring text = Wide(file);
    // before is what the source holds when loaded, clear sends an empty path instead of the file,
    // and after is the expected list in any order, since it is sorted before the comparison.
    struct Case
    {
        const char* name;
        SourceType type;
        const wchar_t* key;
        std::vector<SourceSettingRecord> before;
        bool clear;
        std::vector<SourceSettingRecord> after;
    };
    // Companions differ by source type. A video path sets isLocalFile and localFile to true, and
    // clearing it leaves both as they were. A browser or text source also switches its flag back
    // to false when cleared. Audio moves inputMode from Device to LocalFile. A browser flag stored
    // as text keeps its text, here "no", while the path is still written. For dynamic media the
    // key decides: filePath brings the two flags along, imageFilePath brings none.
    const Case cases[] = {
        {"video", SourceType::Video, L"filePath", {FlagSetting(L"isLocalFile", false)}, false,
         {{L"filePath", SettingValue::Text(text)}, FlagSetting(L"isLocalFile", true), FlagSetting(L"localFile", true)}},
        {"video cleared", SourceType::Video, L"filePath",
         {TextSetting(L"filePath", Absent("gone.mp4")), FlagSetting(L"isLocalFile", true),
          FlagSetting(L"localFile", false)},
         true,
         {{L"filePath", SettingValue::Text(L"")}, FlagSetting(L"isLocalFile", true),
          FlagSetting(L"localFile", false)}},
        {"dynamic media video", SourceType::DynamicMedia, L"filePath", {}, false,
         {{L"filePath", SettingValue::Text(text)}, FlagSetting(L"isLocalFile", true), FlagSetting(L"localFile", true)}},
        {"dynamic media image", SourceType::DynamicMedia, L"imageFilePath", {}, false,
         {{L"imageFilePath", SettingValue::Text(text)}}},
        {"browser", SourceType::Browser, L"localFilePath", {FlagSetting(L"localFile", false)}, false,
         {FlagSetting(L"localFile", true), {L"localFilePath", SettingValue::Text(text)}}},
        {"browser cleared", SourceType::Browser, L"localFilePath",
         {FlagSetting(L"localFile", true), TextSetting(L"localFilePath", Absent("gone.html"))}, true,
         {FlagSetting(L"localFile", false), {L"localFilePath", SettingValue::Text(L"")}}},
        {"browser whose flag is text", SourceType::Browser, L"localFilePath",
         {{L"localFile", SettingValue::Text(L"no")}}, false,
         {{L"localFile", SettingValue::Text(L"no")}, {L"localFilePath", SettingValue::Text(text)}}},
        {"text", SourceType::TextGdi, L"filePath", {}, false,
         {{L"filePath", SettingValue::Text(text)}, FlagSetting(L"readFromFile", true)}},
        {"dynamic text cleared", SourceType::DynamicText, L"filePath", {FlagSetting(L"readFromFile", true)}, true,
         {{L"filePath", SettingValue::Text(L"")}, FlagSetting(L"readFromFile", false)}},
        {"audio", SourceType::Audio, L"filePath", {{L"inputMode", SettingValue::Text(L"Device")}}, false,
         {{L"filePath", SettingValue::Text(text)}, {L"inputMode", SettingValue::Text(L"LocalFile")}}},
        {"image", SourceType::Image, L"filePath", {}, false, {{L"filePath", SettingValue::Text(text)}}},
        {"slide", SourceType::ImageSlideShow, L"item12Path", {}, false, {{L"item12Path", SettingValue::Text(text)}}},
        {"image sequence", SourceType::ImageSequence, L"firstFramePath", {}, false,
         {{L"firstFramePath", SettingValue::Text(text)}}},
        {"guest media", SourceType::GuestMedia, L"infoTemplate.packagePath", {}, false,
         {{L"infoTemplate.packagePath", SettingValue::Text(text)}}},
        {"subtitle", SourceType::Subtitle, L"templatePackagePath", {}, false,
         {{L"templatePackagePath", SettingValue::Text(text)}}},
        {"drawing", SourceType::Draw, L"toolImagePath", {}, false, {{L"toolImagePath", SettingValue::Text(text)}}},
        {"presentation", SourceType::Presentation, L"filePath", {}, false, {{L"filePath", SettingValue::Text(text)}}},
        // The scan reports these two, so they can be repaired as well.
        {"qr code logo", SourceType::QrCode, L"logoPath", {}, false, {{L"logoPath", SettingValue::Text(text)}}},
        {"pdf document", SourceType::PdfDocument, L"filePath", {}, false, {{L"filePath", SettingValue::Text(text)}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts again from the minimal workspace, because each case adds a source under the same
        // id, src_file, and would otherwise meet the one from the case before.
        snapshot_ = Testing::MinimalValidWorkspace();
        AddSource(L"src_file", Type(c.type)).settings = c.before;
        LoadValid();
        ASSERT_TRUE(Succeeds(Apply({Replacement(L"src_file", c.key, c.clear ? fs::path() : file)})));
        EXPECT_EQ(applied_, 1u);
        // The expected rows are sorted because a path replacement leaves the settings in key
        // order. For the browser case localFile stands before localFilePath, as the shorter of two
        // keys with the same beginning.
        EXPECT_EQ(Source(L"src_file").settings, Sorted(c.after));
    }
}

// Sends bad requests one at a time against a single loaded workspace. As each must leave the state
// alone, the cases do not influence one another and need no reload.
TEST_F(MissingFileReplacement, RefusedSourceReplacementsChangeNothing)
{
    const fs::path file = MakeFile("media/new.png");
    // The folder carries an image extension, so its refusal comes from it not being a file and not
    // from its name.
    const fs::path folder = MakeFolder("media/folder.png");
    AddSource(L"src_img", Type(SourceType::Image)).settings = {TextSetting(L"filePath", Absent("gone.png"))};
    AddSource(L"src_cam", Type(SourceType::Camera));
    AddSource(L"src_show", Type(SourceType::ImageSlideShow));
    // The path setting holds a number here. The request itself is well formed, so the error is
    // InvalidState and not InvalidArgument.
    AddSource(L"src_num", Type(SourceType::Image)).settings = {{L"filePath", SettingValue::Int64(3)}};
    LoadValid();
    struct Case
    {
        const char* name;
        MissingSourceFileReplacementRecord replacement;
        CoreErrorCode code;
    };
    // The code tells what was wrong. A blank id or key, or a key the source type does not use for
    // a file, is InvalidArgument; a source or file that cannot be found is NotFound. Ids are
    // matched as given: " src_img" is not trimmed to src_img and so is NotFound.
    const Case cases[] = {
        {"blank source", Replacement(L" \t", L"filePath", file), CoreErrorCode::InvalidArgument},
        {"blank key", Replacement(L"src_img", L" ", file), CoreErrorCode::InvalidArgument},
        {"unknown source", Replacement(L"src_gone", L"filePath", file), CoreErrorCode::NotFound},
        {"source id with spaces", Replacement(L" src_img", L"filePath", file), CoreErrorCode::NotFound},
        {"key of another type", Replacement(L"src_img", L"localFilePath", file), CoreErrorCode::InvalidArgument},
        {"type without files", Replacement(L"src_cam", L"filePath", file), CoreErrorCode::InvalidArgument},
        {"slide without digits", Replacement(L"src_show", L"itemPath", file), CoreErrorCode::InvalidArgument},
        {"absent file", Replacement(L"src_img", L"filePath", Absent("still-gone.png")), CoreErrorCode::NotFound},
        {"a folder", Replacement(L"src_img", L"filePath", folder), CoreErrorCode::NotFound},
        {"setting that is no text", Replacement(L"src_num", L"filePath", file), CoreErrorCode::InvalidState},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(FailsWith(Apply({c.replacement}), c.code, Generic(c.code)));
        // The count has to be 0 after a failure, not the 99 that Apply put there.
        EXPECT_EQ(applied_, 0u);
        EXPECT_TRUE(Unchanged());
    }
}

// A request whose text equals the stored text succeeds without counting and without correcting the
// companions: isLocalFile stays false although writing a new path would turn it on.
TEST_F(MissingFileReplacement, TheTextAlreadyStoredIsNotCountedAndTouchesNoCompanion)
{
    const fs::path file = MakeFile("clip.mp4");
    AddSource(L"src_video", Type(SourceType::Video)).settings = {TextSetting(L"filePath", file),
                                                                FlagSetting(L"isLocalFile", false)};
    AddSource(L"src_img", Type(SourceType::Image));
    LoadValid();
    ASSERT_TRUE(Succeeds(Apply({Replacement(L"src_video", L"filePath", file)})));
    EXPECT_EQ(applied_, 0u);
    EXPECT_TRUE(Unchanged());

    // Mixed with a real change, the unchanged request still adds nothing. Two requests go in, and
    // only the one for src_img is counted.
    ASSERT_TRUE(Succeeds(
        Apply({Replacement(L"src_video", L"filePath", file), Replacement(L"src_img", L"filePath", file)})));
    EXPECT_EQ(applied_, 1u);

    // Starts as true so that the false expected below must come from the call.
    bool applied = true;
    ASSERT_TRUE(Succeeds(session_.ApplyMissingSourceFileReplacement(L"src_img", L"", L"filePath", file, applied)));
    EXPECT_FALSE(applied);
    // Clearing counts as a change because the stored path was not empty. The row stays in the
    // settings with an empty text instead of being removed.
    ASSERT_TRUE(Succeeds(session_.ApplyMissingSourceFileReplacement(L"src_img", L"", L"filePath", {}, applied)));
    EXPECT_TRUE(applied);
    EXPECT_EQ(Source(L"src_img").settings, (std::vector<SourceSettingRecord>{{L"filePath", SettingValue::Text(L"")}}));
}

// Shows three ways a batch can fail, each with a valid request for src_a in it, and checks that
// src_a is not left changed by any of them.
TEST_F(MissingFileReplacement, RequestsAreAllOrNothing)
{
    const fs::path file = MakeFile("new.png");
    AddSource(L"src_a", Type(SourceType::Image));
    AddSource(L"src_b", Type(SourceType::Image));
    SourceDefinitionRecord& flexy = AddSource(L"src_flexy", Type(SourceType::Image));
    // Stored as a flag so that the text written to the same key further down gives the workspace
    // check something to refuse.
    flexy.settings = {FlagSetting(L"behavior.flexy", false)};
    LoadValid();

    // A repeated key fails the whole call, though the first one alone would apply.
    EXPECT_TRUE(FailsWith(
        Apply({Replacement(L"src_a", L"filePath", file), Replacement(L"src_a", L"filePath", file)}),
        CoreErrorCode::InvalidArgument, L"native.b4cc9c1c0a9c182b"));
    EXPECT_EQ(applied_, 0u);
    EXPECT_TRUE(Unchanged());

    // A later failure takes back the earlier replacements.
    EXPECT_TRUE(FailsWith(
        Apply({Replacement(L"src_a", L"filePath", file), Replacement(L"src_b", L"filePath", Absent("x.png"))}),
        CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
    EXPECT_EQ(applied_, 0u);
    EXPECT_TRUE(Unchanged());

    // So does the whole-workspace check at the end.
    MissingSourceFileReplacementRecord broken = Replacement(L"src_flexy", L"filePath", {});
    // A change row holds the key, the text expected there now and the text to write.
    broken.setting_changes = {{L"behavior.flexy", L"", L"yes"}};
    // Only the code is compared here, not the message.
    EXPECT_EQ(Apply({Replacement(L"src_a", L"filePath", file), broken}).code, CoreErrorCode::InvalidState);
    EXPECT_EQ(applied_, 0u);
    EXPECT_TRUE(Unchanged());

    // Keys differing in one part are different rows.
    ASSERT_TRUE(Succeeds(Apply({Replacement(L"src_a", L"filePath", file), Replacement(L"src_b", L"filePath", file)})));
    EXPECT_EQ(applied_, 2u);
}

// Checks both sides of the limit: 100,000 requests are still examined, 100,001 are refused as a
// whole.
TEST_F(MissingFileReplacement, AtMostOneHundredThousandReplacementsAreLookedAt)
{
    LoadValid();
    // Each of these fails as soon as it is looked at.
    std::vector<MissingSourceFileReplacementRecord> replacements(100'000, Replacement(L" ", L"filePath", {}));
    EXPECT_TRUE(
        FailsWith(Apply(replacements), CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)));
    replacements.push_back(Replacement(L" ", L"filePath", {}));
    // Both sizes give InvalidArgument, so the text is what separates them. It shows that the size
    // is checked before the first record is looked at.
    EXPECT_TRUE(FailsWith(Apply(replacements), CoreErrorCode::InvalidArgument, L"Select fewer files to replace at once."));
    EXPECT_TRUE(Unchanged());
}

// Covers the way out by exception, where no result is returned: the change already made for src_a
// must be undone and the count must still be 0.
TEST_F(MissingFileReplacement, AReplacementPathThatIsNoTextPutsTheStateBack)
{
    AddSource(L"src_a", Type(SourceType::Image));
    AddSource(L"src_b", Type(SourceType::Image));
    LoadValid();
    const fs::path file = MakeFile("good.png");
    // The byte 0xff never occurs in UTF-8, so this name cannot be turned into text. The hex escape
    // ends at the dot, which is not a hex digit.
    const fs::path bytes = Root() / fs::path(std::string("bad-\xff.png"));
    // The file has to exist, or the request would be refused as NotFound before its path is
    // converted. The temporary stream closes the file at the end of this statement.
    std::ofstream(bytes) << "x";
    ASSERT_TRUE(fs::exists(bytes));
    EXPECT_THROW(
        Apply({Replacement(L"src_a", L"filePath", file), Replacement(L"src_b", L"filePath", bytes)}),
        std::invalid_argument);
    EXPECT_EQ(applied_, 0u);
    EXPECT_TRUE(Unchanged());
}

// A record with a template_id and an empty path selects a template by id. Where the source type
// also has a package path, that path is emptied, so the source does not name a file and a template
// at once.
TEST_F(MissingFileReplacement, ATemplateChoiceWritesTheTemplateIdAndDropsTheTemplateFile)
{
    struct Case
    {
        const char* name;
        SourceType type;
        const wchar_t* key;
        std::vector<SourceSettingRecord> before;
        std::vector<SourceSettingRecord> after;
    };
    // Guest media uses its own pair of keys, infoTemplate.id and infoTemplate.packagePath. The
    // motion template and widget cases expect only the id to be written.
    const Case cases[] = {
        {"motion template", SourceType::MotionTemplate, L"templateId", {{L"templateId", SettingValue::Text(L"old")}},
         {{L"templateId", SettingValue::Text(L"tpl")}}},
        {"subtitle", SourceType::Subtitle, L"templateId",
         {{L"templatePackagePath", SettingValue::Text(L"/gone.pkg")}},
         {{L"templatePackagePath", SettingValue::Text(L"")}, {L"templateId", SettingValue::Text(L"tpl")}}},
        {"guest media", SourceType::GuestMedia, L"infoTemplate.id",
         {{L"infoTemplate.packagePath", SettingValue::Text(L"/gone.pkg")}},
         {{L"infoTemplate.packagePath", SettingValue::Text(L"")}, {L"infoTemplate.id", SettingValue::Text(L"tpl")}}},
        {"widget", SourceType::Widget, L"templateId", {}, {{L"templateId", SettingValue::Text(L"tpl")}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        snapshot_ = Testing::MinimalValidWorkspace();
        AddSource(L"src_tpl", Type(c.type)).settings = c.before;
        LoadValid();
        MissingSourceFileReplacementRecord choice = Replacement(L"src_tpl", c.key, {});
        choice.template_id = L"tpl";
        ASSERT_TRUE(Succeeds(Apply({choice})));
        EXPECT_EQ(applied_, 1u);
        // Compared without sorting, unlike a path replacement. The existing row keeps its place
        // and the new one follows it: templatePackagePath stays ahead of templateId, although key
        // order would turn them round.
        EXPECT_EQ(Source(L"src_tpl").settings, c.after);
    }
}

// The refusals share one code and one text. An unknown source is InvalidArgument here, while the
// same mistake in a path replacement is NotFound.
TEST_F(MissingFileReplacement, ATemplateChoiceNeedsATemplateSourceAndNothingElse)
{
    AddSource(L"src_tpl", Type(SourceType::MotionTemplate));
    AddSource(L"src_img", Type(SourceType::Image));
    LoadValid();
    const auto choice = [](const wchar_t* source, const wchar_t* key)
    {
        MissingSourceFileReplacementRecord replacement = Replacement(source, key, {});
        replacement.template_id = L"tpl";
        return replacement;
    };
    struct Case
    {
        const char* name;
        MissingSourceFileReplacementRecord replacement;
    };
    // Not const, because the last two cases get their extra field below. They are reached by
    // index, so a case inserted before them means changing those numbers.
    Case cases[] = {
        {"image source", choice(L"src_img", L"templateId")},
        {"unknown source", choice(L"src_gone", L"templateId")},
        {"with a path", choice(L"src_tpl", L"templateId")},
        {"with a content item", choice(L"src_tpl", L"infoTemplate.id")},
    };
    cases[2].replacement.replacement_path = MakeFile("tpl.pkg");
    cases[3].replacement.content_item_id = L"dci";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(FailsWith(Apply({c.replacement}), CoreErrorCode::InvalidArgument, L"native.99e1b1ffef491db0"));
        EXPECT_TRUE(Unchanged());
    }
}

// Setting changes carry the text that was read when they were prepared. The call writes them only
// if the source still holds that text, so a change made in between is not overwritten.
TEST_F(MissingFileReplacement, PreparedSettingChangesApplyWhileTheSettingsStillHoldWhatWasRead)
{
    AddSource(L"src_tpl", Type(SourceType::MotionTemplate)).settings = {
        {L"asset.logo", SettingValue::Text(L"/old/logo.png")}};
    LoadValid();
    // Prepares two changes in one record. The second expects an empty text for asset.font, a
    // setting the source does not have, so an absent setting counts as empty.
    const auto changes = [](const wchar_t* source, std::wstring expected)
    {
        MissingSourceFileReplacementRecord replacement = Replacement(source, L"asset.logo", {});
        replacement.setting_changes = {{L"asset.logo", std::move(expected), L"/new/logo.png"},
                                       {L"asset.font", L"", L"/new/font.ttf"}};
        return replacement;
    };
    // The stored logo is /old/logo.png and the request expects /old/other.png, so neither change
    // may be written, not even the one for asset.font whose expectation holds.
    EXPECT_TRUE(FailsWith(Apply({changes(L"src_tpl", L"/old/other.png")}), CoreErrorCode::InvalidState,
                          L"native.c023e2eba09cec7c"));
    EXPECT_TRUE(Unchanged());
    EXPECT_TRUE(FailsWith(Apply({changes(L"src_gone", L"/old/logo.png")}), CoreErrorCode::NotFound,
                          L"native.5f1ac9d56c4d8428"));
    // Prepared changes belong to a source alone. Adding a filter node or a content item gives the
    // same NotFound and text as an unknown source.
    MissingSourceFileReplacementRecord onFilter = changes(L"src_tpl", L"/old/logo.png");
    onFilter.filter_node_id = L"flt";
    EXPECT_TRUE(FailsWith(Apply({onFilter}), CoreErrorCode::NotFound, L"native.5f1ac9d56c4d8428"));
    MissingSourceFileReplacementRecord onItem = changes(L"src_tpl", L"/old/logo.png");
    onItem.content_item_id = L"dci";
    EXPECT_TRUE(FailsWith(Apply({onItem}), CoreErrorCode::NotFound, L"native.5f1ac9d56c4d8428"));
    EXPECT_TRUE(Unchanged());

    // The path is ignored when changes are given, and a template key makes no template
    // choice of them.
    MissingSourceFileReplacementRecord good = changes(L"src_tpl", L"/old/logo.png");
    good.replacement_path = Absent("ignored.png");
    good.path_key = L"templateId";
    ASSERT_TRUE(Succeeds(Apply({good})));
    // Both settings change, but the count is one for each record, not for each setting.
    EXPECT_EQ(applied_, 1u);
    // The rows are again left unsorted: asset.logo is updated where it stands and asset.font is
    // appended, although it comes first by key.
    EXPECT_EQ(Source(L"src_tpl").settings,
              (std::vector<SourceSettingRecord>{{L"asset.logo", SettingValue::Text(L"/new/logo.png")},
                                                {L"asset.font", SettingValue::Text(L"/new/font.ttf")}}));
}

// Gives src_dyn three items at positions 0 to 2, with dci_b the only one of them whose file
// exists, and puts one more item in each of two other sources. SetUp only fills snapshot_ and does
// not load it, so a test can still adjust the items before it calls LoadValid.
class MissingContentReplacement : public MissingFileReplacement
{
protected:
    void SetUp() override
    {
        AddSource(L"src_dyn", Type(SourceType::DynamicMedia));
        AddSource(L"src_other", Type(SourceType::DynamicMedia));
        AddSource(L"src_text", Type(SourceType::DynamicText));
        AddContentItem(L"dci_a", L"src_dyn", kDynamicContentImage, Absent("gone/a.png"), 0);
        AddContentItem(L"dci_x", L"src_other", kDynamicContentImage, Absent("gone/x.png"), 0);
        AddContentItem(L"dci_b", L"src_dyn", kDynamicContentImage, MakeFile("have/b.png"), 1);
        AddContentItem(L"dci_c", L"src_dyn", kDynamicContentVideo, Absent("gone/c.mp4"), 2);
        // A text item has no file of its own, which lets a test check that a file is refused for
        // it.
        AddContentItem(L"dci_t", L"src_text", kDynamicContentText, fs::path(), 0).text_content = L"hello";
        DynamicMediaTemplateRecord instance;
        instance.id = L"dmt";
        instance.source_id = L"src_dyn";
        instance.template_id = L"tpl";
        instance.name = L"Lower third";
        snapshot_.dynamic_media_templates.push_back(instance);
        // The same record is pushed twice with a different item id, so dci_a and dci_b both have a
        // state in the template instance. Removing one item must drop only its own state.
        DynamicMediaTemplateContentStateRecord state;
        state.content_item_id = L"dci_a";
        state.template_instance_id = L"dmt";
        snapshot_.dynamic_media_template_content_states.push_back(state);
        state.content_item_id = L"dci_b";
        snapshot_.dynamic_media_template_content_states.push_back(state);
    }

    // The pointer leads into the caller's vector, so the vector must outlive it. ContentItems()
    // returns a copy, and the tests keep that copy in a variable instead of passing the call
    // directly.
    const DynamicContentItemRecord* Item(const std::vector<DynamicContentItemRecord>& items, std::wstring_view id)
    {
        const auto found = std::find_if(items.begin(), items.end(),
                                        [&](const DynamicContentItemRecord& item) { return item.id == id; });
        return found == items.end() ? nullptr : &*found;
    }
};

TEST_F(MissingContentReplacement, ANewFileIsStoredInTheItemAndShownWhenItIsActive)
{
    // Relies on index 0 being dci_a, the first item SetUp adds. Being active is what makes its new
    // file reach the settings of the source.
    snapshot_.dynamic_content_items[0].is_active_for_source = true;
    // A stored path that is no valid text names no file the new one could repeat.
    AddContentItem(L"dci_bad", L"src_dyn", kDynamicContentImage, {}, 4).content_path =
        std::wstring(1, static_cast<wchar_t>(0xD800));
    LoadValid();
    const fs::path file = MakeFile("new/a.png");
    // The path takes a detour through "..", yet the stored text must equal the plain path of the
    // same file: new/../new/a.png is kept as new/a.png.
    ASSERT_TRUE(Succeeds(Apply({Replacement(L"src_dyn", L"contentPath", Root() / "new/../new/a.png", L"dci_a")})));
    EXPECT_EQ(applied_, 1u);
    const std::vector<DynamicContentItemRecord> items = ContentItems();
    const DynamicContentItemRecord* item = Item(items, L"dci_a");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->content_path, Wide(file));
    EXPECT_FALSE(item->dynamic_content_updated_utc.empty());
    const SourceDefinitionRecord source = Source(L"src_dyn");
    // An active image item also updates its source, which gets the path under imageFilePath and
    // Image as its mediaKind.
    EXPECT_EQ(SourceSettingText(source.settings, L"imageFilePath"), Wide(file));
    EXPECT_EQ(SourceSettingText(source.settings, L"mediaKind"), L"Image");
    // An inactive item's new file reaches no source setting.
    ASSERT_TRUE(Succeeds(Apply({Replacement(L"src_dyn", L"contentPath", MakeFile("new/c.mp4"), L"dci_c")})));
    EXPECT_EQ(Source(L"src_dyn").settings, source.settings);
}

// For a content item an empty path does not clear the path but removes the item, together with its
// template state and what the source showed of it.
TEST_F(MissingContentReplacement, AnEmptyPathRemovesTheItemAndRenumbersTheRest)
{
    snapshot_.dynamic_content_items[0].is_active_for_source = true;
    LoadValid();
    ASSERT_TRUE(Succeeds(Apply({Replacement(L"src_dyn", L"contentPath", {}, L"dci_a")})));
    EXPECT_EQ(applied_, 1u);
    const std::vector<DynamicContentItemRecord> items = ContentItems();
    EXPECT_EQ(Item(items, L"dci_a"), nullptr);
    // Without dci_a the other two items of src_dyn move up, dci_b from 1 to 0 and dci_c from 2 to
    // 1. dci_x keeps 0, because positions are counted within each source.
    for (const auto& [id, order] : std::vector<std::pair<const wchar_t*, std::int64_t>>{
             {L"dci_b", 0}, {L"dci_c", 1}, {L"dci_x", 0}})
    {
        // The character at index 4 is the letter after "dci_", for example b, and names the item
        // in a failure message.
        SCOPED_TRACE(testing::Message() << static_cast<char>(id[4]));
        ASSERT_NE(Item(items, id), nullptr);
        EXPECT_EQ(Item(items, id)->display_order, order);
    }
    const std::vector<DynamicMediaTemplateContentStateRecord> states =
        State().dynamic_media_template_content_states;
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].content_item_id, L"dci_b");
    // The source no longer shows the removed content.
    EXPECT_EQ(SourceSettingText(Source(L"src_dyn").settings, L"mediaKind"), L"None");
}

// Cases that share a code are told apart by their text, so a request refused for the wrong reason
// is noticed as well.
TEST_F(MissingContentReplacement, RefusedContentReplacementsChangeNothing)
{
    LoadValid();
    struct Case
    {
        const char* name;
        MissingSourceFileReplacementRecord replacement;
        CoreErrorCode code;
        std::wstring text;
    };
    // The files are created while this table is built, so except in the absent file case the path
    // exists and something else causes the refusal. In the last case have/./b.png is spelled
    // differently from the path in dci_b but is the same file, and it still counts as a repeat.
    const Case cases[] = {
        {"other key", Replacement(L"src_dyn", L"filePath", MakeFile("n/a.png"), L"dci_a"),
         CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {"item of another source", Replacement(L"src_dyn", L"contentPath", MakeFile("n/x.png"), L"dci_x"),
         CoreErrorCode::NotFound, L"native.WorkspaceSession.902451d3bc01"},
        {"unknown item", Replacement(L"src_dyn", L"contentPath", MakeFile("n/y.png"), L"dci_gone"),
         CoreErrorCode::NotFound, L"native.WorkspaceSession.902451d3bc01"},
        {"text item", Replacement(L"src_text", L"contentPath", MakeFile("n/t.png"), L"dci_t"),
         CoreErrorCode::InvalidState, L"native.340d50a4140cff4e"},
        {"absent file", Replacement(L"src_dyn", L"contentPath", Absent("n/none.png"), L"dci_a"),
         CoreErrorCode::NotFound, L"native.13b6b451b7f90f41"},
        {"a folder", Replacement(L"src_dyn", L"contentPath", MakeFolder("n/dir.png"), L"dci_a"),
         CoreErrorCode::NotFound, L"native.13b6b451b7f90f41"},
        {"file of another kind", Replacement(L"src_dyn", L"contentPath", MakeFile("n/a.txt"), L"dci_a"),
         CoreErrorCode::InvalidState, L"native.a0ebcd1bfbfafab4"},
        {"file already listed", Replacement(L"src_dyn", L"contentPath", Root() / "have/./b.png", L"dci_a"),
         CoreErrorCode::InvalidState, L"native.3481a05a6c835941"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(FailsWith(Apply({c.replacement}), c.code, c.text));
        EXPECT_TRUE(Unchanged());
    }
    // The same file in a list of another kind or another source is no repeat.
    const fs::path shared = MakeFile("n/shared.png");
    // The file is already listed by dci_b, but under src_dyn. Repeats are looked for within one
    // source, so dci_x of src_other may take it.
    ASSERT_TRUE(Succeeds(Apply({Replacement(L"src_other", L"contentPath", Root() / "have/b.png", L"dci_x")})));
    EXPECT_EQ(applied_, 1u);
}

// Provides one filter owned by a video source and one owned by an audio input, both with a path to
// something absent. As in the content fixture, loading is left to the test.
class MissingFilterReplacement : public MissingFileReplacement
{
protected:
    void SetUp() override
    {
        AddSource(L"src_cam", Type(SourceType::Camera));
        AddSource(L"src_mic", Type(SourceType::AudioInput));
        AddFilter(L"flt_lut", FilterNodeOwnerKinds::Source, L"src_cam", L"orvex_lut", L"lutAsset",
                  Wide(Absent("gone.cube")));
        AddFilter(L"flt_vst", FilterNodeOwnerKinds::AudioInput, L"src_mic", L"orvex_audio_vst3_plugin",
                  L"plugin_path", Wide(Absent("Gone.vst3")));
    }

    // Searches the nodes of the current state for the parameter and returns its text.
    std::wstring Parameter(std::wstring_view nodeId, std::wstring_view parameterId) const
    {
        for (const FilterNodeRecord& node : State().filter_nodes)
        {
            for (const FilterParameterValueRecord& value : node.parameters)
            {
                if (node.id == nodeId && value.parameter_id == parameterId)
                {
                    return value.value.textValue;
                }
            }
        }
        // Differs from an empty text, so a test can tell a cleared parameter, which is still
        // there, from one that is missing.
        return L"<none>";
    }
};

// Filter parameters differ from source settings in the count: a request that writes the text
// already stored is counted all the same.
TEST_F(MissingFilterReplacement, AFileGoesIntoTheFilterParameterAndCountsEvenWhenUnchanged)
{
    LoadValid();
    const fs::path cube = MakeFile("luts/grade.cube");
    // A plug-in may be a folder or a single file. The upper-case extension of this folder must be
    // accepted like the lower-case one of the file.
    const fs::path bundle = MakeFolder("plugins/Reverb.VST3");
    const fs::path single = MakeFile("plugins/Single.vst3");
    // The node id is enough to find the filter: the second request leaves the source id empty and
    // still succeeds.
    const std::vector<MissingSourceFileReplacementRecord> replacements = {
        Replacement(L"src_cam", L"lutAsset", cube, L"", L"flt_lut"),
        Replacement(L"", L"plugin_path", bundle, L"", L"flt_vst"),
    };
    ASSERT_TRUE(Succeeds(Apply(replacements)));
    EXPECT_EQ(applied_, 2u);
    EXPECT_EQ(Parameter(L"flt_lut", L"lutAsset"), Wide(cube));
    EXPECT_EQ(Parameter(L"flt_vst", L"plugin_path"), Wide(bundle));

    // Repeats the same list on the changed state. Nothing differs any more, but the count is 2
    // again.
    ASSERT_TRUE(Succeeds(Apply(replacements)));
    EXPECT_EQ(applied_, 2u);
    ASSERT_TRUE(Succeeds(Apply({Replacement(L"", L"plugin_path", single, L"", L"flt_vst"),
                                Replacement(L"src_cam", L"lutAsset", {}, L"", L"flt_lut")})));
    EXPECT_EQ(Parameter(L"flt_vst", L"plugin_path"), Wide(single));
    // An empty path leaves the parameter in place with an empty text, not removed.
    EXPECT_EQ(Parameter(L"flt_lut", L"lutAsset"), L"");
}

// Checks the errors for filter requests, first with a node of an unknown kind in the workspace and
// then with one that lacks its file parameter.
TEST_F(MissingFilterReplacement, RefusedFilterReplacementsChangeNothing)
{
    // Copies the first node, which the cases take to be flt_lut, so only the id and the kind
    // differ from a filter that works.
    FilterNodeRecord unknown = snapshot_.filter_nodes[0];
    unknown.id = L"flt_unknown";
    unknown.node_kind = L"not_a_filter";
    snapshot_.filter_nodes.push_back(unknown);
    // Only prepared here. It joins the snapshot after the loop, so the cases of the table run
    // without it.
    FilterNodeRecord valueless = snapshot_.filter_nodes[0];
    valueless.id = L"flt_valueless";
    std::erase_if(valueless.parameters,
                  [](const FilterParameterValueRecord& value) { return value.parameter_id == L"lutAsset"; });
    Load();
    const fs::path cube = MakeFile("grade.cube");
    // Serves two cases: as a value for lutAsset it is NotFound because a file is needed there, and
    // as a plug-in it is InvalidArgument because the folder exists but lacks the extension.
    const fs::path folder = MakeFolder("Plain");
    struct Case
    {
        const char* name;
        MissingSourceFileReplacementRecord replacement;
        CoreErrorCode code;
        const wchar_t* key;
    };
    // For a plug-in, absence and a wrong name are separate errors. None.vst3 has the right
    // extension but does not exist and is NotFound, while grade.cube exists without the extension
    // and is InvalidArgument.
    const Case cases[] = {
        {"unknown node", Replacement(L"", L"lutAsset", cube, L"", L"flt_gone"), CoreErrorCode::NotFound,
         L"native.28225ed8ec56d250"},
        {"kind not in the catalog", Replacement(L"", L"lutAsset", cube, L"", L"flt_unknown"),
         CoreErrorCode::NotFound, L"native.f8ca1d31a7dcff70"},
        {"parameter that holds no file", Replacement(L"", L"mix", cube, L"", L"flt_lut"),
         CoreErrorCode::InvalidArgument, L"native.71eb2996ad0c4673"},
        {"with a content item", Replacement(L"", L"lutAsset", cube, L"dci", L"flt_lut"),
         CoreErrorCode::InvalidArgument, L"native.71eb2996ad0c4673"},
        {"absent file", Replacement(L"", L"lutAsset", Absent("none.cube"), L"", L"flt_lut"),
         CoreErrorCode::NotFound, L"native.7d6294f7bd17cf83"},
        {"a folder for a file parameter", Replacement(L"", L"lutAsset", folder, L"", L"flt_lut"),
         CoreErrorCode::NotFound, L"native.7d6294f7bd17cf83"},
        {"absent plug-in", Replacement(L"", L"plugin_path", Absent("None.vst3"), L"", L"flt_vst"),
         CoreErrorCode::NotFound, L"native.7d6294f7bd17cf83"},
        {"plug-in folder without the extension", Replacement(L"", L"plugin_path", folder, L"", L"flt_vst"),
         CoreErrorCode::InvalidArgument, L"native.b3032e96d090cb11"},
        {"plug-in file without the extension", Replacement(L"", L"plugin_path", cube, L"", L"flt_vst"),
         CoreErrorCode::InvalidArgument, L"native.b3032e96d090cb11"},
        // With a filter node the template key names a filter file, not a template choice.
        {"template key on a filter", Replacement(L"src_cam", L"templateId", {}, L"", L"flt_lut"),
         CoreErrorCode::InvalidArgument, L"native.71eb2996ad0c4673"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(FailsWith(Apply({c.replacement}), c.code, c.key));
        EXPECT_TRUE(Unchanged());
    }

    // A node without the value is caught before it could be stored.
    snapshot_.filter_nodes.push_back(valueless);
    // The session still holds the earlier workspace, so the enlarged snapshot has to be loaded
    // before the new node can be addressed.
    Load();
    // The kind and the parameter are both known for this node, so the error comes from the missing
    // value, and its text differs from that of an unknown node.
    EXPECT_TRUE(FailsWith(Apply({Replacement(L"", L"lutAsset", cube, L"", L"flt_valueless")}),
                          CoreErrorCode::NotFound, L"native.b1b3e98710882a3f"));
    EXPECT_TRUE(Unchanged());
}

} // namespace
} // namespace Orvex::Native::Core
