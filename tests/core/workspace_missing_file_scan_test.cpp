/*
 * Checks the scan that lists files a workspace refers to but that cannot be found on disk, along
 * with two related queries: the sources of the active collection and the templates that sources
 * choose by id. A test shapes snapshot_, an in-memory workspace, creates or leaves out real files,
 * then calls a WorkspaceSession query and compares the returned records. The static queries take
 * the snapshot as an argument, so an edit made between two calls shows in the second. Table tests
 * undo the previous case first, because records added to snapshot_ would otherwise pile up. One
 * test goes through session_ instead, which has to be loaded after the snapshot is prepared.
 */
#include "tests/core/support/N_MissingFileFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <stdlib.h>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

// Records hold the source type as a plain number, and a scoped enum does not convert by itself, so
// both the settings put in and the values expected back pass through this cast.
constexpr std::uint32_t Type(SourceType type)
{
    return static_cast<std::uint32_t>(type);
}

// (path key, label) of each row, in row order.
using RowKeys = std::vector<std::pair<std::wstring, std::wstring>>;

// Keeps row order and duplicates, so comparing the result with a literal list checks the sort
// order and the number of rows as well as their content.
RowKeys Keys(const std::vector<MissingSourceFileRecord>& rows)
{
    RowKeys keys;
    for (const MissingSourceFileRecord& row : rows)
    {
        keys.emplace_back(row.path_key, row.label);
    }
    return keys;
}

class MissingFileScan : public Testing::MissingFileTest
{
protected:
    // Reads snapshot_ as it stands at the time of the call. A failed scan is recorded with
    // EXPECT_TRUE, since the ASSERT macros need a function returning void; the caller still gets
    // whatever rows there are, so check the size before indexing.
    std::vector<MissingSourceFileRecord> Scan()
    {
        std::vector<MissingSourceFileRecord> rows;
        EXPECT_TRUE(Succeeds(WorkspaceSession::FindMissingSourceFiles(snapshot_, rows)));
        return rows;
    }
};

// Pairs a source type with settings and the exact rows they must give. Conditions such as a
// local-file flag, an input mode or a template id decide whether a path setting is looked at; what
// is on disk decides whether it becomes a row.
TEST_F(MissingFileScan, EachSourceTypeIsTestedForItsOwnFileSettingsUnderItsConditions)
{
    const std::filesystem::path gone = Absent("gone/file.mp4");
    const std::filesystem::path present = MakeFile("media/here.png");
    // Named like an image on purpose: the path exists, so a bare existence test would accept it,
    // yet an image setting needs a file and the folder must be reported.
    const std::filesystem::path folder = MakeFolder("media/folder.png");
    // The link is made before its target exists, which symbolic links allow. The next call points
    // loop-b back at loop-a, so following either one never reaches a file, and the lookup fails
    // with a loop error instead of "not found". It must still count as missing.
    const std::filesystem::path loop = MakeLink("loop-a", Root() / "loop-b");
    MakeLink("loop-b", loop);
    const std::filesystem::path linked = MakeLink("linked.png", present);
    // A regular file stands where a parent folder should be. POSIX reports this as "not a
    // directory" rather than "no such file", and the scan has to treat both as missing.
    const std::filesystem::path belowFile = present / "child.png";

    struct Case
    {
        const char* name;
        SourceType type;
        std::vector<SourceSettingRecord> settings;
        // The complete list in order; an empty one means the case must give no row at all.
        RowKeys expected;
    };
    // Flags count only when held as booleans: the text "true" does not make a video local, while
    // localFile set to true does so even beside isLocalFile set to false. The mode "LocalFile" is
    // matched with its case. A blank path or one held as a number is skipped as if unset, but the
    // lone surrogate 0xD800 is non-blank text that names no usable file, so it is reported. An
    // infoTemplate.id makes the scan pass over infoTemplate.packagePath.
    const Case cases[] = {
        {"video flagged by isLocalFile", SourceType::Video,
         {FlagSetting(L"isLocalFile", true), TextSetting(L"filePath", gone)},
         {{L"filePath", L"Video file"}}},
        {"video flagged by localFile only", SourceType::Video,
         {FlagSetting(L"isLocalFile", false), FlagSetting(L"localFile", true), TextSetting(L"filePath", gone)},
         {{L"filePath", L"Video file"}}},
        {"video without local flags", SourceType::Video, {TextSetting(L"filePath", gone)}, {}},
        {"video whose flag is text", SourceType::Video,
         {{L"isLocalFile", SettingValue::Text(L"true")}, TextSetting(L"filePath", gone)},
         {}},
        {"image missing", SourceType::Image, {TextSetting(L"filePath", gone)}, {{L"filePath", L"Image file"}}},
        {"image present", SourceType::Image, {TextSetting(L"filePath", present)}, {}},
        {"image through a link", SourceType::Image, {TextSetting(L"filePath", linked)}, {}},
        {"image naming a folder", SourceType::Image, {TextSetting(L"filePath", folder)},
         {{L"filePath", L"Image file"}}},
        {"image in a symbolic link loop", SourceType::Image, {TextSetting(L"filePath", loop)},
         {{L"filePath", L"Image file"}}},
        {"image below a file", SourceType::Image, {TextSetting(L"filePath", belowFile)},
         {{L"filePath", L"Image file"}}},
        {"image with a blank path", SourceType::Image, {{L"filePath", SettingValue::Text(L" \t\r\n")}}, {}},
        {"image path held as a number", SourceType::Image, {{L"filePath", SettingValue::Int64(4)}}, {}},
        {"image path that is no valid text", SourceType::Image,
         {{L"filePath", SettingValue::Text(std::wstring(1, static_cast<wchar_t>(0xD800)))}},
         {{L"filePath", L"Image file"}}},
        {"local browser page", SourceType::Browser,
         {FlagSetting(L"localFile", true), TextSetting(L"localFilePath", gone)},
         {{L"localFilePath", L"Browser file"}}},
        {"remote browser page", SourceType::Browser,
         {FlagSetting(L"localFile", false), TextSetting(L"localFilePath", gone)},
         {}},
        {"text read from a file", SourceType::TextGdi,
         {FlagSetting(L"readFromFile", true), TextSetting(L"filePath", gone)},
         {{L"filePath", L"Text file"}}},
        {"text typed in", SourceType::TextGdi, {TextSetting(L"filePath", gone)}, {}},
        {"dynamic text read from a file", SourceType::DynamicText,
         {FlagSetting(L"readFromFile", true), TextSetting(L"filePath", gone)},
         {{L"filePath", L"Text file"}}},
        {"guest media without a template id", SourceType::GuestMedia,
         {TextSetting(L"infoTemplate.packagePath", gone)},
         {{L"infoTemplate.packagePath", L"Information template"}}},
        {"camera grid choosing a template by id", SourceType::DynamicCameraGrid,
         {{L"infoTemplate.id", SettingValue::Text(L"tpl")}, TextSetting(L"infoTemplate.packagePath", gone)},
         {}},
        {"image sequence", SourceType::ImageSequence, {TextSetting(L"firstFramePath", gone)},
         {{L"firstFramePath", L"First frame"}}},
        {"subtitle", SourceType::Subtitle, {TextSetting(L"templatePackagePath", gone)},
         {{L"templatePackagePath", L"Subtitle template"}}},
        {"audio from a local file", SourceType::Audio,
         {{L"inputMode", SettingValue::Text(L"LocalFile")}, TextSetting(L"filePath", gone)},
         {{L"filePath", L"Audio file"}}},
        {"audio whose mode differs in case", SourceType::Audio,
         {{L"inputMode", SettingValue::Text(L"localfile")}, TextSetting(L"filePath", gone)},
         {}},
        {"drawing", SourceType::Draw, {TextSetting(L"toolImagePath", gone)}, {{L"toolImagePath", L"Drawing image"}}},
        {"presentation", SourceType::Presentation, {TextSetting(L"filePath", gone)},
         {{L"filePath", L"Presentation"}}},
        {"qr code logo", SourceType::QrCode, {TextSetting(L"logoPath", gone)}, {{L"logoPath", L"QR code logo"}}},
        {"pdf document", SourceType::PdfDocument, {TextSetting(L"filePath", gone)},
         {{L"filePath", L"PDF document"}}},
        {"camera has no files", SourceType::Camera, {TextSetting(L"filePath", gone)}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starting afresh keeps src_file unique; without this, sources from earlier cases would
        // remain and add their own rows.
        snapshot_ = Testing::MinimalValidWorkspace();
        AddSource(L"src_file", Type(c.type)).settings = c.settings;
        const std::vector<MissingSourceFileRecord> rows = Scan();
        // A mismatch does not end the test, so the remaining cases still run. The loop below has
        // nothing to check when no row is expected.
        EXPECT_EQ(Keys(rows), c.expected);
        for (const MissingSourceFileRecord& row : rows)
        {
            EXPECT_EQ(row.source_id, L"src_file");
            EXPECT_EQ(row.source_name, L"src_file");
            EXPECT_EQ(row.source_type_value, Type(c.type));
            // These three ids tell apart rows that come from a content item, a filter or a
            // template. A row from a source's own setting leaves them all empty.
            EXPECT_TRUE(row.content_item_id.empty());
            EXPECT_TRUE(row.filter_node_id.empty());
            EXPECT_TRUE(row.template_id.empty());
        }
    }
}

// One absent path is used by three settings across two sources and must give three rows, so that
// each place needing repair can be found from its own row.
TEST_F(MissingFileScan, RowsCarryTheStoredPathAndAreNeverMerged)
{
    const std::filesystem::path gone = Absent("shared/clip.mp4");
    AddSource(L"src_one", Type(SourceType::DynamicMedia)).settings = {TextSetting(L"imageFilePath", gone),
                                                                       TextSetting(L"filePath", gone)};
    AddSource(L"src_two", Type(SourceType::Image)).settings = {TextSetting(L"filePath", gone)};
    const std::vector<MissingSourceFileRecord> rows = Scan();
    // Stops here on a wrong count. Merging by path would leave 1 row, and merging by source and
    // path would leave 2.
    ASSERT_EQ(rows.size(), 3u);
    for (const MissingSourceFileRecord& row : rows)
    {
        EXPECT_EQ(row.path, gone);
    }
    // Image before Video within the first source, whatever the settings order.
    EXPECT_EQ(Keys(rows), (RowKeys{{L"imageFilePath", L"Image file"},
                                   {L"filePath", L"Video file"},
                                   {L"filePath", L"Image file"}}));
}

// The variable and tilde forms are legal file names, so they have to be looked up literally and
// handed back unchanged.
TEST_F(MissingFileScan, StoredPathsAreTakenAsTheyStandWithoutShellExpansion)
{
    // This file is what the first two texts would reach if the variable were expanded. The scan
    // would then find it and return no row, so getting a row shows that the text was taken
    // literally.
    MakeFile("media/clip.png");
    // The last argument replaces a value already in the environment, so the outcome does not
    // depend on how the tests were started.
    ASSERT_EQ(::setenv("ORVEX_MISSING_FILE_MEDIA", Root().c_str(), 1), 0);
    const std::vector<std::wstring> stored = {L"$ORVEX_MISSING_FILE_MEDIA/media/clip.png",
                                              L"${ORVEX_MISSING_FILE_MEDIA}/media/clip.png", L"~/media/clip.png"};
    for (const std::wstring& text : stored)
    {
        snapshot_ = Testing::MinimalValidWorkspace();
        AddSource(L"src_img", Type(SourceType::Image)).settings = {{L"filePath", SettingValue::Text(text)}};
        const std::vector<MissingSourceFileRecord> rows = Scan();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].path, Paths::FromWideText(text));
    }
    ::unsetenv("ORVEX_MISSING_FILE_MEDIA");
}

// A slide key is "item", one or more digits, then "Path", matched in full and with its case.
// itemPath has no digit, itemxPath has a letter there, item1path has a small p and xitem4Path has
// a character in front. item2Path names an existing file and item3Path holds a number, so neither
// gives a row.
TEST_F(MissingFileScan, SlideSettingsNeedDigitsBetweenItemAndPath)
{
    const std::filesystem::path gone = Absent("slides/one.png");
    AddSource(L"src_show", Type(SourceType::ImageSlideShow)).settings = {
        TextSetting(L"item0Path", gone),       TextSetting(L"item007Path", gone),
        TextSetting(L"itemPath", gone),        TextSetting(L"item1path", gone),
        TextSetting(L"itemxPath", gone),       TextSetting(L"item2Path", MakeFile("slides/two.png")),
        {L"item3Path", SettingValue::Int64(1)}, TextSetting(L"xitem4Path", gone),
    };
    // Owner and label are equal, so the key decides, compared as text and not by its number: after
    // the shared "item0", the character 0 sorts before P, which puts item007Path ahead of
    // item0Path.
    EXPECT_EQ(Keys(Scan()), (RowKeys{{L"item007Path", L"Slide"}, {L"item0Path", L"Slide"}}));
}

// Content items are scanned whether active or not. What an active item changes is the source's own
// file settings, which are then left out.
TEST_F(MissingFileScan, AnActiveContentItemStandsInForTheFileSettingsOfDynamicSources)
{
    const std::filesystem::path gone = Absent("content/gone.png");
    const std::filesystem::path goneVideo = Absent("content/gone.mp4");
    for (const SourceType type : {SourceType::DynamicMedia, SourceType::DynamicText})
    {
        SCOPED_TRACE(static_cast<int>(type));
        snapshot_ = Testing::MinimalValidWorkspace();
        // The flag is there for DynamicText, which reads filePath only when readFromFile is true.
        // DynamicMedia reports both paths, and DynamicText does not look at imageFilePath.
        AddSource(L"src_dyn", Type(type)).settings = {FlagSetting(L"readFromFile", true),
                                                      TextSetting(L"imageFilePath", gone),
                                                      TextSetting(L"filePath", gone)};
        AddSource(L"src_else", Type(SourceType::DynamicMedia));
        // A text item gives no row even though its path is absent. It is added first so that
        // front() below can pick it, which relies on the base workspace having no content items of
        // its own.
        AddContentItem(L"dci_text", L"src_dyn", kDynamicContentText, gone);
        AddContentItem(L"dci_image", L"src_dyn", kDynamicContentImage, gone);
        AddContentItem(L"dci_video", L"src_dyn", kDynamicContentVideo, goneVideo);
        AddContentItem(L"dci_present", L"src_dyn", kDynamicContentImage, MakeFile("content/here.png"));
        AddContentItem(L"dci_blank", L"src_dyn", kDynamicContentImage, L"  ");

        std::vector<MissingSourceFileRecord> rows = Scan();
        // Two further rows come from the absent image and video items, so DynamicMedia gives 2 + 2
        // = 4 and DynamicText 1 + 2 = 3. The text, present and blank items add nothing.
        const std::size_t settingRows = type == SourceType::DynamicMedia ? 2 : 1;
        ASSERT_EQ(rows.size(), settingRows + 2);

        // The activated item is the text one, which has no row itself. This shows that being
        // active is enough to silence the settings, whatever the kind of item, while the inactive
        // image and video items are still reported.
        snapshot_.dynamic_content_items.front().is_active_for_source = true;
        rows = Scan();
        EXPECT_EQ(Keys(rows), (RowKeys{{L"contentPath", L"Dynamic content image"},
                                       {L"contentPath", L"Dynamic content video"}}));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].content_item_id, L"dci_image");
        EXPECT_EQ(rows[0].path, gone);
        EXPECT_EQ(rows[1].content_item_id, L"dci_video");
        EXPECT_EQ(rows[1].source_id, L"src_dyn");
    }
}

// Both sources name the same absent file, so the collection they belong to is the one thing that
// can separate them.
TEST_F(MissingFileScan, OnlyTheActiveLayoutsCollectionAndTheSharedReplaySourcesAreScanned)
{
    AddLeadingCollection();
    const std::filesystem::path gone = Absent("gone.png");
    AddSource(L"src_here", Type(SourceType::Image)).settings = {TextSetting(L"filePath", gone)};
    AddSource(L"src_there", Type(SourceType::Image), L"col_other").settings = {TextSetting(L"filePath", gone)};
    std::vector<MissingSourceFileRecord> rows = Scan();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].source_id, L"src_here");

    // The collection's own active flag does not decide; the active layout does.
    snapshot_.collections[0].is_active = false;
    // The flags now favour col_other while the active layout still refers to the first collection,
    // so the result must stay src_here. SourcesInActiveCollection, tested further down, follows
    // the flags instead.
    snapshot_.collections[1].is_active = true;
    rows = Scan();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].source_id, L"src_here");
}

// A filter is reported when its owner can be traced to the active collection, directly as a source
// or through a scene or scene item. An audio bus is reported without its owner id matching
// anything.
TEST_F(MissingFileScan, FilterFilesAreReportedForOwnersOfTheActiveCollection)
{
    AddLeadingCollection();
    const std::wstring gone = Wide(Absent("luts/grade.cube"));
    // The name differs from the id so that the source_name check can tell which of the two was
    // copied.
    AddSource(L"src_cam", Type(SourceType::Camera)).name = L"Camera";
    AddSource(L"src_far", Type(SourceType::Camera), L"col_other");
    AddItem(L"itm_cam", L"src_cam");
    AddItem(L"itm_far", L"src_far", L"scn_other");

    struct Case
    {
        const char* name;
        FilterNodeOwnerKind ownerKind;
        const wchar_t* ownerId;
        // When this is false the fields after it are not compared, which is why those cases leave
        // them at their defaults.
        bool reported;
        const wchar_t* sourceId = L"";
        const wchar_t* ownerName = L"";
        std::uint32_t type = 0;
    };
    // Rows owned by a scene or a scene item carry the scene's name, an empty source id and type 0;
    // only a source owner fills in all three. The last case uses an owner kind outside the known
    // ones with an id that does exist, so the kind alone must rule it out.
    const Case cases[] = {
        {"source", FilterNodeOwnerKinds::Source, L"src_cam", true, L"src_cam", L"Camera", Type(SourceType::Camera)},
        {"source of another collection", FilterNodeOwnerKinds::Source, L"src_far", false},
        {"missing source", FilterNodeOwnerKinds::Source, L"src_none", false},
        {"scene item", FilterNodeOwnerKinds::SceneItem, L"itm_cam", true, L"", L"Scene", 0},
        {"scene item as source", FilterNodeOwnerKinds::SceneItemAsSource, L"itm_cam", true, L"", L"Scene", 0},
        {"scene item of another collection", FilterNodeOwnerKinds::SceneItem, L"itm_far", false},
        {"scene", FilterNodeOwnerKinds::Scene, L"scn_main", true, L"", L"Scene", 0},
        {"scene of another collection", FilterNodeOwnerKinds::Scene, L"scn_other", false},
        {"audio bus", FilterNodeOwnerKinds::AudioMix, L"whatever", true, L"", L"Audio bus", 0},
        {"unknown owner kind", 9, L"src_cam", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears the filters alone, because the sources and scene items set up above are the
        // owners that later cases still refer to.
        snapshot_.filter_nodes.clear();
        // The bus case gets an audio plug-in and the other owners a LUT, so the kind and its path
        // parameter have to be switched together.
        const wchar_t* kind = c.ownerKind == FilterNodeOwnerKinds::AudioMix ? L"orvex_audio_vst3_plugin" : L"orvex_lut";
        const wchar_t* parameter = c.ownerKind == FilterNodeOwnerKinds::AudioMix ? L"plugin_path" : L"lutAsset";
        AddFilter(L"flt_file", c.ownerKind, c.ownerId, kind, parameter, gone);
        const std::vector<MissingSourceFileRecord> rows = Scan();
        // Must stop the test on a mismatch, as rows[0] is read next.
        ASSERT_EQ(rows.size(), c.reported ? 1u : 0u);
        if (c.reported)
        {
            EXPECT_EQ(rows[0].source_id, c.sourceId);
            EXPECT_EQ(rows[0].source_name, c.ownerName);
            EXPECT_EQ(rows[0].source_type_value, c.type);
            EXPECT_EQ(rows[0].path_key, parameter);
            EXPECT_EQ(rows[0].filter_node_id, L"flt_file");
            EXPECT_EQ(rows[0].label, FilterLabel(kind, parameter));
            EXPECT_EQ(rows[0].path, Paths::FromWideText(gone));
        }
    }
}

// One existing folder is given to two filters. It satisfies plugin_path, since a VST3 plug-in can
// be a bundle folder, but not lutAsset, which needs a file.
TEST_F(MissingFileScan, APlugInBundleFolderIsPresentWhereOtherFileParametersNeedAFile)
{
    AddSource(L"src_mic", Type(SourceType::AudioInput));
    AddSource(L"src_cam", Type(SourceType::Camera));
    const std::wstring bundle = Wide(MakeFolder("plugins/Reverb.vst3"));
    AddFilter(L"flt_plugin", FilterNodeOwnerKinds::AudioInput, L"src_mic", L"orvex_audio_vst3_plugin",
              L"plugin_path", bundle);
    AddFilter(L"flt_lut", FilterNodeOwnerKinds::Source, L"src_cam", L"orvex_lut", L"lutAsset", bundle);
    AddFilter(L"flt_blank", FilterNodeOwnerKinds::Source, L"src_cam", L"orvex_lut", L"lutAsset", L" ");
    FilterNodeRecord& numeric = AddFilter(L"flt_number", FilterNodeOwnerKinds::Source, L"src_cam", L"orvex_lut",
                                          L"lutAsset", L"");
    // Replaces the text with a number, so the parameter no longer holds a path and is skipped like
    // the blank one above.
    numeric.parameters[0].value = SettingValue::Double(1.0);
    // A full copy, finished before push_back, since adding a node may move the stored ones and
    // leave the reference numeric dangling. The copy pairs a familiar key and an absent path with
    // an unknown node kind, and gives no row: the kind determines which parameters are file paths.
    FilterNodeRecord unknown = numeric;
    unknown.id = L"flt_unknown";
    unknown.node_kind = L"not_a_filter";
    unknown.parameters = {{L"lutAsset", SettingValue::Text(Wide(Absent("x.cube")))}};
    snapshot_.filter_nodes.push_back(unknown);

    const std::vector<MissingSourceFileRecord> rows = Scan();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].filter_node_id, L"flt_lut");

    // Index 0 is flt_plugin, the first filter added. With its bundle gone it joins flt_lut, making
    // 2 rows, so a plug-in path is checked and not merely ignored.
    snapshot_.filter_nodes[0].parameters[0].value = SettingValue::Text(Wide(Absent("plugins/Gone.vst3")));
    EXPECT_EQ(Scan().size(), 2u);
}

// Everything is added out of order, sources as well as content items, so the expected list can
// only come from sorting.
TEST_F(MissingFileScan, RowsSortByOwnerNameThenLabelThenKeyThenItem)
{
    const std::filesystem::path gone = Absent("gone.png");
    // Each returned reference is filled in before the next AddSource, which may move the stored
    // sources.
    SourceDefinitionRecord& later = AddSource(L"src_b", Type(SourceType::DynamicMedia));
    later.name = L"b";
    later.settings = {TextSetting(L"imageFilePath", gone)};
    SourceDefinitionRecord& earlier = AddSource(L"src_a", Type(SourceType::Image));
    earlier.name = L"a";
    earlier.settings = {TextSetting(L"filePath", gone)};
    SourceDefinitionRecord& prefix = AddSource(L"src_ab", Type(SourceType::Image));
    prefix.name = L"ab";
    prefix.settings = {TextSetting(L"filePath", gone)};
    AddContentItem(L"dci_2", L"src_b", kDynamicContentImage, gone);
    AddContentItem(L"dci_1", L"src_b", kDynamicContentImage, gone);
    const std::vector<MissingSourceFileRecord> rows = Scan();
    std::vector<std::wstring> order;
    for (const MissingSourceFileRecord& row : rows)
    {
        // Rows without a content item end in a bare slash, as in "a/Image file/".
        order.push_back(row.source_name + L"/" + row.label + L"/" + row.content_item_id);
    }
    // "a" comes before "ab" because a prefix sorts first. Within b, "Dynamic content image"
    // precedes "Image file", and dci_1 precedes dci_2 although it was added later. The setting row
    // of b is present because neither item is active.
    EXPECT_EQ(order, (std::vector<std::wstring>{L"a/Image file/", L"ab/Image file/",
                                                L"b/Dynamic content image/dci_1",
                                                L"b/Dynamic content image/dci_2", L"b/Image file/"}));
}

TEST_F(MissingFileScan, FailsWithoutAnActiveLayoutOrItsCollectionAndLeavesNoRows)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*breakIt)(DomainSnapshot&);
    };
    const Case cases[] = {
        {"no active layout", [](DomainSnapshot& s) { s.layouts[0].is_active = false; }},
        {"layout of no collection", [](DomainSnapshot& s) { s.layouts[0].collection_id = L"col_gone"; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        snapshot_ = Testing::MinimalValidWorkspace();
        // Gives the scan something it would report on an intact workspace, so the empty result
        // comes from the failure and not from a lack of missing files.
        AddSource(L"src_img", Type(SourceType::Image)).settings = {TextSetting(L"filePath", Absent("gone.png"))};
        c.breakIt(snapshot_);
        // Starts with two default rows so that the check below proves the output is cleared on
        // failure, and not just left untouched.
        std::vector<MissingSourceFileRecord> rows(2);
        EXPECT_TRUE(FailsWith(WorkspaceSession::FindMissingSourceFiles(snapshot_, rows), CoreErrorCode::NotFound,
                              Generic(CoreErrorCode::NotFound)));
        EXPECT_TRUE(rows.empty());
    }
}

TEST_F(MissingFileScan, TheSessionScansItsStateWithoutChangingIt)
{
    AddSource(L"src_img", Type(SourceType::Image)).settings = {TextSetting(L"filePath", Absent("gone.png"))};
    // Has to follow AddSource, so that the session's state includes the source with the absent
    // file.
    LoadValid();
    std::vector<MissingSourceFileRecord> rows;
    ASSERT_TRUE(Succeeds(session_.FindMissingSourceFilesInActiveCollection(rows)));
    // Compares whole records from the session's state with those from the static scan of
    // snapshot_. The size check that follows rules out two empty lists agreeing.
    EXPECT_EQ(rows, Scan());
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_TRUE(Unchanged());
}

// Unlike the file scan, this query goes by is_active on the collections; the layouts are left
// alone throughout.
TEST_F(MissingFileScan, SourcesOfTheActiveCollectionFollowTheCollectionsOwnFlag)
{
    AddLeadingCollection();
    AddSource(L"src_here", Type(SourceType::Image));
    AddSource(L"src_there", Type(SourceType::Image), L"col_other");
    // Captures by reference, so each call sees the flags as they are then.
    const auto ids = [&]
    {
        std::vector<std::wstring> found;
        for (const SourceDefinitionRecord& source : WorkspaceSession::SourcesInActiveCollection(snapshot_))
        {
            found.push_back(source.id);
        }
        return found;
    };
    EXPECT_EQ(ids(), (std::vector<std::wstring>{L"src_replay_a", L"src_replay_b", L"src_here"}));
    snapshot_.collections[0].is_active = false;
    snapshot_.collections[1].is_active = true;
    EXPECT_EQ(ids(), (std::vector<std::wstring>{L"src_replay_a", L"src_replay_b", L"src_there"}));
    snapshot_.collections[1].is_active = false;
    // With no collection flagged the list is empty: the two replay sources, listed under either
    // collection, drop out as well.
    EXPECT_TRUE(ids().empty());
}

// Covers the counterpart of the file scan: templates named by an id instead of a package file.
TEST_F(MissingFileScan, TemplateReferencesListTheTemplatesChosenById)
{
    struct Case
    {
        const char* name;
        SourceType type;
        std::vector<SourceSettingRecord> settings;
        // The setting expected to supply the id; null means the case must give no reference.
        const wchar_t* key;
    };
    // Which setting is read depends on the type, so guest media ignores a plain templateId. For a
    // subtitle a package path takes precedence over the id, the reverse of the info template rule
    // in the file scan, where the id takes precedence over the package path. An empty id counts as
    // no choice.
    const Case cases[] = {
        {"motion template", SourceType::MotionTemplate, {{L"templateId", SettingValue::Text(L"tpl")}}, L"templateId"},
        {"widget", SourceType::Widget, {{L"templateId", SettingValue::Text(L"tpl")}}, L"templateId"},
        {"platform chat", SourceType::PlatformChat, {{L"templateId", SettingValue::Text(L"tpl")}}, L"templateId"},
        {"guest media", SourceType::GuestMedia, {{L"infoTemplate.id", SettingValue::Text(L"tpl")}},
         L"infoTemplate.id"},
        {"guest media reads only its info template", SourceType::GuestMedia,
         {{L"templateId", SettingValue::Text(L"tpl")}}, nullptr},
        {"camera grid", SourceType::DynamicCameraGrid, {{L"infoTemplate.id", SettingValue::Text(L"tpl")}},
         L"infoTemplate.id"},
        {"subtitle by id", SourceType::Subtitle, {{L"templateId", SettingValue::Text(L"tpl")}}, L"templateId"},
        {"subtitle by package file", SourceType::Subtitle,
         {{L"templateId", SettingValue::Text(L"tpl")}, {L"templatePackagePath", SettingValue::Text(L"/x.pkg")}},
         nullptr},
        {"empty id", SourceType::MotionTemplate, {{L"templateId", SettingValue::Text(L"")}}, nullptr},
        {"image", SourceType::Image, {{L"templateId", SettingValue::Text(L"tpl")}}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        snapshot_ = Testing::MinimalValidWorkspace();
        AddSource(L"src_tpl", Type(c.type)).settings = c.settings;
        const std::vector<SourceTemplateReferenceRecord> references =
            WorkspaceSession::SourceTemplateReferences(snapshot_);
        if (c.key == nullptr)
        {
            EXPECT_TRUE(references.empty());
            continue;
        }
        ASSERT_EQ(references.size(), 1u);
        // Source id and source name are both src_tpl, because a source added without setting its
        // name carries its id there.
        EXPECT_EQ(references[0],
                  (SourceTemplateReferenceRecord{L"src_tpl", L"src_tpl", L"tpl", Type(c.type), c.key}));
    }
}

} // namespace
} // namespace Orvex::Native::Core
