// Where browser content may go (plans over hand-made snapshots), how the chosen source's
// settings take it, and the one-commit import through an opened core session.

#include "tests/core/core_session_fixture.h"

#include "runtime/core/contentimport/ContentImportPlanner.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "tests/core/support/N_TypedSources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::MinimalValidWorkspace;
using Testing::Succeeds;
using Testing::TypedSource;
using Kind = ContentImportKind;

// Cuts each wide character down to one char, which is enough for the plain ASCII ids shown in
// failure messages but not for general text.
std::string Narrow(std::wstring_view text)
{
    return std::string(text.begin(), text.end());
}

// A collection "c" with scenes and sources added by the tests.
struct Workspace
{
    DomainSnapshot snapshot;

    // The default is the Pro level, at which managed scenes are not planned. Tests that need the
    // managed slots must pass the normal level.
    explicit Workspace(std::int32_t level = kProFunctionalityLevel)
    {
        CollectionRecord collection;
        collection.id = L"c";
        collection.is_active = true;
        collection.functionality_level = level;
        snapshot.collections.push_back(collection);
    }
    // The returned reference points into the snapshot's vector, and the next Scene call may move
    // its elements. Set extra fields straight away, as the callers do, and do not keep the
    // reference across another call.
    SceneRecord& Scene(const std::wstring& id, const std::wstring& name, std::int64_t order = 0, bool managed = false)
    {
        SceneRecord scene;
        scene.id = id;
        scene.collection_id = L"c";
        scene.name = name;
        scene.display_order = order;
        scene.managed_by_system = managed;
        snapshot.scenes.push_back(scene);
        return snapshot.scenes.back();
    }
    // As with Scene, the reference holds only until the next source is added.
    SourceDefinitionRecord& Source(const std::wstring& id, const std::wstring& key,
                                   std::vector<SourceSettingRecord> settings = {})
    {
        SourceDefinitionRecord source;
        source.id = id;
        source.collection_id = L"c";
        source.provider_key = key;
        source.name = L"Name of " + id;
        source.settings = std::move(settings);
        snapshot.source_definitions.push_back(source);
        return snapshot.source_definitions.back();
    }
    // Ids count up from the items already there: i0, i1 and so on. Neither the scene nor the
    // source is looked up, so a test can place an item whose source does not exist.
    void Item(const std::wstring& scene, const std::wstring& source, std::int64_t order)
    {
        SceneItemRecord item;
        item.id = L"i" + std::to_wstring(snapshot.scene_items.size());
        item.scene_id = scene;
        item.source_id = source;
        item.display_order = order;
        snapshot.scene_items.push_back(item);
    }
};

// Turns actions into short strings for comparison. An action that creates a source has no sourceId
// and shows its provider key, such as "Image". One for an existing source shows id and field, so a
// source without a field ends in a bare colon: "picture:".
std::vector<std::wstring> Keys(const std::vector<ContentImportAction>& actions)
{
    std::vector<std::wstring> keys;
    for (const ContentImportAction& action : actions)
    {
        keys.push_back(action.sourceId.empty() ? action.providerKey : action.sourceId + L":" + action.fieldKey);
    }
    return keys;
}

// Returns null when the plan leaves the scene out. The result points into the plan, which must
// stay alive while it is used.
const ContentImportDestination* Destination(const std::vector<ContentImportDestination>& plan, std::wstring_view id)
{
    for (const ContentImportDestination& destination : plan)
    {
        if (destination.sceneId == id)
        {
            return &destination;
        }
    }
    return nullptr;
}

using Keys_ = std::vector<std::wstring>;

TEST(ContentImportPlanner, EachKindOffersItsSourceTypesInTheFixedOrder)
{
    Workspace workspace;
    workspace.Scene(L"s", L"Scene");
    const struct
    {
        Kind kind;
        Keys_ create;
    } rows[] = {
        {Kind::Text, {L"TextGdi", L"DynamicText"}},
        {Kind::Image, {L"Image", L"DynamicMedia", L"ImageSlideShow"}},
        {Kind::Video, {L"Video", L"DynamicMedia", L"OBrowserCapture"}},
        {Kind::Audio, {L"Audio"}},
        {static_cast<Kind>(9), {}},
    };
    // The last row casts 9, which the planner does not handle as a kind. The scene is still listed
    // as a destination, but with nothing to create, so callers must expect an empty create list.
    for (const auto& row : rows)
    {
        const auto plan = PlanContentImport(workspace.snapshot, row.kind, {});
        ASSERT_EQ(plan.size(), 1u);
        EXPECT_EQ(Keys(plan[0].create), row.create) << static_cast<int>(row.kind);
        for (const ContentImportAction& action : plan[0].create)
        {
            EXPECT_EQ(action.sceneId, L"s");
            EXPECT_FALSE(action.append);
        }
    }
    // An inactive collection yields no destinations at all, which differs from a destination that
    // has nothing to offer.
    workspace.snapshot.collections[0].is_active = false;
    EXPECT_TRUE(PlanContentImport(workspace.snapshot, Kind::Image, {}).empty());
}

TEST(ContentImportPlanner, ManagedSlotsAreListedWithTheirRolesOnlyAtTheNormalLevel)
{
    // The same scenes are planned at both levels, so the difference in the result comes from the
    // collection's level alone.
    for (const std::int32_t level : {kNormalFunctionalityLevel, kProFunctionalityLevel})
    {
        Workspace workspace(level);
        workspace.Scene(L"ordinary", L"Mine", 9);
        // Most managed slots are recognised by their scene name. The background slot below is
        // named "Anything" and is recognised by its normal_background flag instead.
        workspace.Scene(L"content", L"content_master", 1, true);
        workspace.Scene(L"video", L"video_master", 2, true);
        workspace.Scene(L"music", L"music_master", 3, true);
        workspace.Scene(L"sound", L"sound_master", 4, true);
        workspace.Scene(L"underlay", L"underlay_assets", 5, true);
        workspace.Scene(L"overlay", L"overls_assets_c", 6, true);
        workspace.Scene(L"named", L"overls_assets_e", 6, true).normal_asset_name = L"Logo";
        workspace.Scene(L"background", L"Anything", 0).normal_background = true;
        // This scene, the channel scene and the scene of collection "d" must be missing at both
        // levels: a managed scene with a name that gives no role, a scene of the managed channel
        // type, and a scene of another collection.
        workspace.Scene(L"unknown", L"replay_master", 7, true);
        workspace.Scene(L"channel", L"Channel", 8).scene_type = kSceneTypeManagedChannel;
        SceneRecord& other = workspace.Scene(L"elsewhere", L"Other", 8);
        other.collection_id = L"d";

        const auto plan = PlanContentImport(workspace.snapshot, Kind::Image, {});
        std::vector<std::wstring> listed;
        for (const ContentImportDestination& destination : plan)
        {
            // Joins id, name and label key with bars, so that one comparison covers order and
            // labelling. An ordinary scene has a name and no label key; a slot with a role has a
            // label key and mostly no name.
            listed.push_back(destination.sceneId + L"|" + destination.name + L"|" + destination.labelKey);
        }
        if (level == kProFunctionalityLevel)
        {
            EXPECT_EQ(listed, Keys_{L"ordinary|Mine|"});
            continue;
        }
        // The order agrees with display_order: background was added late but has 0, and ordinary
        // was added first but has 9. Both overlay scenes have 6 and keep the order in which they
        // were added. The scene overls_assets_c is named "3" beside the overlay label, whereas the
        // asset name "Logo" takes the place of the label altogether.
        EXPECT_EQ(listed, (Keys_{L"background||oBrowser.add.background", L"content||oBrowser.add.content",
                                 L"video||oBrowser.add.video", L"music||oBrowser.add.music",
                                 L"sound||oBrowser.add.sound", L"underlay||oBrowser.add.underlay",
                                 L"overlay|3|oBrowser.add.overlay", L"named|Logo|", L"ordinary|Mine|"}));
        // What each slot takes for an image.
        const struct
        {
            const wchar_t* scene;
            Keys_ create;
        } rows[] = {
            {L"background", {L"Image"}},
            {L"content", {L"Image", L"DynamicMedia", L"ImageSlideShow"}},
            {L"video", {}},
            {L"music", {}},
            {L"underlay", {L"Image"}},
            {L"overlay", {L"Image"}},
        };
        // A slot that cannot take an image stays in the plan with an empty create list, as video
        // and music do. The null check therefore comes first, to tell an empty slot from an absent
        // one.
        for (const auto& row : rows)
        {
            ASSERT_NE(Destination(plan, row.scene), nullptr);
            EXPECT_EQ(Keys(Destination(plan, row.scene)->create), row.create) << Narrow(row.scene);
        }
        // The slots narrow the kind's usual offer. A video normally offers three source types, yet
        // the video and background slots take only the plain Video source.
        const auto audio = PlanContentImport(workspace.snapshot, Kind::Audio, {});
        EXPECT_EQ(Keys(Destination(audio, L"music")->create), Keys_{L"Audio"});
        EXPECT_EQ(Keys(Destination(audio, L"video")->create), Keys_{});
        const auto video = PlanContentImport(workspace.snapshot, Kind::Video, {});
        EXPECT_EQ(Keys(Destination(video, L"video")->create), Keys_{L"Video"});
        EXPECT_EQ(Keys(Destination(video, L"background")->create), Keys_{L"Video"});
    }
}

TEST(ContentImportPlanner, ExistingSourcesAreOfferedOncePerSceneInItemOrder)
{
    Workspace workspace;
    workspace.Scene(L"s", L"Scene");
    // A scene with a fixed source offers nothing to create, only that source, as the checks on
    // plan[1] show.
    workspace.Scene(L"fixed", L"Fixed", 1).fixed_source = L"slides";
    workspace.Source(L"slides", L"ImageSlideShow");
    workspace.Source(L"picture", L"Image");
    workspace.Source(L"media", L"DynamicMedia");
    workspace.Source(L"words", L"TextGdi");
    // Items are added out of order on purpose. Sorted by display_order, the picture comes at 1 and
    // again at 2 and is offered once, before the media at 3. The words at 0 cannot take an image,
    // and "gone" has no source record, so both drop out.
    workspace.Item(L"s", L"media", 3);
    workspace.Item(L"s", L"picture", 1);
    workspace.Item(L"s", L"words", 0);
    workspace.Item(L"s", L"picture", 2);
    workspace.Item(L"s", L"gone", 0);
    workspace.Item(L"fixed", L"slides", 0);

    const auto plan = PlanContentImport(workspace.snapshot, Kind::Image, {});
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(Keys(plan[0].existing), (Keys_{L"picture:", L"media:"}));
    // The append flag tells the two effects apart: an Image source has its one file replaced,
    // while dynamic media and a slide show gain a further entry.
    EXPECT_FALSE(plan[0].existing[0].append);
    EXPECT_EQ(plan[0].existing[0].name, L"Name of picture");
    EXPECT_TRUE(plan[0].existing[1].append);
    EXPECT_TRUE(plan[1].create.empty());
    ASSERT_EQ(Keys(plan[1].existing), Keys_{L"slides:"});
    EXPECT_TRUE(plan[1].existing[0].append);
}

TEST(ContentImportPlanner, MotionTemplatesOfferTheirFieldsOfTheKind)
{
    const auto text = [](std::wstring value) { return SettingValue::Text(std::move(value)); };
    // A template's fields are offered when its templateId is text equal to the catalog's "t1" and
    // its data mode is local or not set. If templateId occurs twice the first one decides, so t2
    // followed by t1 offers nothing.
    const struct
    {
        const char* name;
        std::vector<SourceSettingRecord> settings;
        Keys_ existing;
    } rows[] = {
        {"local data", {{L"templateId", text(L"t1")}, {L"dataSource.mode", text(L"local")}}, {L"m:title", L"m:sub"}},
        {"no data mode", {{L"templateId", text(L"t1")}}, {L"m:title", L"m:sub"}},
        {"other data mode", {{L"templateId", text(L"t1")}, {L"dataSource.mode", text(L"sheet")}}, {}},
        {"other template", {{L"templateId", text(L"t2")}}, {}},
        {"template id not text", {{L"templateId", SettingValue::Int64(1)}}, {}},
        {"first template id counts", {{L"templateId", text(L"t2")}, {L"templateId", text(L"t1")}}, {}},
    };
    // Of these five fields, two survive for text: logo is an image field, one key is empty, and
    // one key has 257 characters and is too long. The survivors keep the order of this list.
    const std::vector<ContentImportTemplateFields> templates = {{L"m",
                                                                 L"t1",
                                                                 {{L"title", L"Title", Kind::Text},
                                                                  {L"logo", L"", Kind::Image},
                                                                  {L"", L"Empty", Kind::Text},
                                                                  {std::wstring(257, L'k'), L"", Kind::Text},
                                                                  {L"sub", L"", Kind::Text}}}};
    for (const auto& row : rows)
    {
        Workspace workspace;
        workspace.Scene(L"s", L"Scene");
        workspace.Source(L"m", L"MotionTemplate", row.settings);
        workspace.Item(L"s", L"m", 0);
        const auto plan = PlanContentImport(workspace.snapshot, Kind::Text, templates);
        ASSERT_EQ(plan.size(), 1u);
        EXPECT_EQ(Keys(plan[0].existing), row.existing) << row.name;
        if (!row.existing.empty())
        {
            // A field without a display name falls back to its key, so the second one reads "sub".
            EXPECT_EQ(plan[0].existing[0].fieldName, L"Title");
            EXPECT_EQ(plan[0].existing[1].fieldName, L"sub");
            EXPECT_EQ(plan[0].existing[0].providerKey, L"MotionTemplate");
        }
        // No fields without the catalog's entry.
        EXPECT_TRUE(PlanContentImport(workspace.snapshot, Kind::Text, {})[0].existing.empty()) << row.name;
    }
}

// Writes settings as key=value in their stored order, so the tests also pin where a new setting is
// placed. The kind is not shown: the integer 3 and the text "3" both come out as "3".
std::vector<std::wstring> Shown(const std::vector<SourceSettingRecord>& settings)
{
    std::vector<std::wstring> shown;
    for (const SourceSettingRecord& s : settings)
    {
        shown.push_back(s.key + L"=" +
                        (s.value.kind == SettingValueKind::Int64 ? std::to_wstring(s.value.int64Value)
                         : s.value.kind == SettingValueKind::Boolean
                             ? std::wstring(s.value.booleanValue ? L"true" : L"false")
                             : s.value.textValue));
    }
    return shown;
}

TEST(ContentImportPlanner, SettingsTakeTheContentOfTheirSourceType)
{
    const auto text = [](std::wstring value) { return SettingValue::Text(std::move(value)); };
    // The path need not exist, since configuring settings only writes its text. The check for a
    // real file belongs to the session import tested further down.
    const std::filesystem::path file = "/media/a.png";
    const struct
    {
        const char* name;
        std::wstring key;
        Kind kind;
        std::wstring text;
        // The settings before the call show that an existing key is overwritten in place and that
        // unrelated keys survive. In the first row filePath stays ahead of x.
        std::vector<SourceSettingRecord> before;
        // False means refused, and in each refused row the settings come out as they went in.
        // Dynamic media returns true with its settings unchanged, because its content is stored as
        // a separate content item and not as a setting.
        bool configured;
        // For a slide show, a stored count gives the next index: with itemCount 3 the file becomes
        // item3Path and the count 4. Without a count the first free index is used: with items 0
        // and 2 present the file becomes item1Path and the count 2, while item2Path stays. A count
        // that is text, negative or already 4096 is refused.
        Keys_ after;
    } rows[] = {
        {"image file",
         L"Image",
         Kind::Image,
         L"",
         {{L"filePath", text(L"/old")}, {L"x", text(L"1")}},
         true,
         {L"filePath=/media/a.png", L"x=1"}},
        {"text", L"TextGdi", Kind::Text, L"Hello", {}, true, {L"text=Hello", L"filePath="}},
        {"incompatible", L"Audio", Kind::Image, L"", {{L"x", text(L"1")}}, false, {L"x=1"}},
        {"slideshow count",
         L"ImageSlideShow",
         Kind::Image,
         L"",
         {{L"itemCount", SettingValue::Int64(3)}},
         true,
         {L"itemCount=4", L"item3Path=/media/a.png"}},
        {"slideshow gap",
         L"ImageSlideShow",
         Kind::Image,
         L"",
         {{L"item0Path", text(L"/a")}, {L"item2Path", text(L"/c")}},
         true,
         {L"item0Path=/a", L"item2Path=/c", L"item1Path=/media/a.png", L"itemCount=2"}},
        {"slideshow count not a number",
         L"ImageSlideShow",
         Kind::Image,
         L"",
         {{L"itemCount", text(L"3")}},
         false,
         {L"itemCount=3"}},
        {"slideshow full",
         L"ImageSlideShow",
         Kind::Image,
         L"",
         {{L"itemCount", SettingValue::Int64(4096)}},
         false,
         {L"itemCount=4096"}},
        {"slideshow negative",
         L"ImageSlideShow",
         Kind::Image,
         L"",
         {{L"itemCount", SettingValue::Int64(-1)}},
         false,
         {L"itemCount=-1"}},
        {"tab capture",
         L"OBrowserCapture",
         Kind::Video,
         L"tab-7",
         {},
         true,
         {L"captureMode=SpecificTab", L"tabKey=tab-7", L"captureAudio=true"}},
        {"tab key too long", L"OBrowserCapture", Kind::Video, std::wstring(129, L't'), {}, false, {}},
        {"dynamic media", L"DynamicMedia", Kind::Image, L"", {{L"x", text(L"1")}}, true, {L"x=1"}},
    };
    for (const auto& row : rows)
    {
        ContentImportAction action;
        action.sceneId = L"s";
        action.providerKey = row.key;
        // The settings are changed in place, so each row works on a copy of its own.
        std::vector<SourceSettingRecord> settings = row.before;
        EXPECT_EQ(ConfigureContentImportSettings(action, row.kind, file, row.text, settings), row.configured)
            << row.name;
        EXPECT_EQ(Shown(settings), row.after) << row.name;
    }

    // A template field is stored under its key with the prefix "field.", so logo becomes
    // field.logo. It takes an image or text here but refuses video.
    ContentImportAction motion;
    motion.providerKey = L"MotionTemplate";
    motion.sourceId = L"m";
    motion.fieldKey = L"logo";
    std::vector<SourceSettingRecord> settings;
    ASSERT_TRUE(ConfigureContentImportSettings(motion, Kind::Image, file, L"", settings));
    EXPECT_EQ(Shown(settings), Keys_{L"field.logo=/media/a.png"});
    EXPECT_FALSE(ConfigureContentImportSettings(motion, Kind::Video, file, L"", settings));
    // Without a source id the action would mean creating a new template source, which an import
    // cannot do, so it is refused.
    motion.sourceId.clear();
    EXPECT_FALSE(ConfigureContentImportSettings(motion, Kind::Text, file, L"x", settings));
}

TEST(ContentImportPlanner, SingleLineTextFoldsEveryKindOfWhiteSpace)
{
    // Traced for a single line: the blanks before "a" go, CR, LF and U+00A0 become one space, and
    // so do U+2028 and U+3000. The U+0085 at the end is trimmed. The other layout returns the text
    // untouched, outer blanks included.
    const std::wstring text = L" \t a\r\n\u00A0b\u2028\u3000c \u200B d\u0085";
    EXPECT_EQ(FormatContentImportText(text, ContentImportTextLayout::KeepLineBreaks), text);
    // U+200B is no white space.
    EXPECT_EQ(FormatContentImportText(text, ContentImportTextLayout::SingleLine), L"a b c \u200B d");
    // Text made only of white space folds to an empty string and not to one space.
    EXPECT_EQ(FormatContentImportText(L" \n ", ContentImportTextLayout::SingleLine), L"");
}

// The import through an opened core session over a real database.
class ContentImportSession : public CoreSessionTest
{
protected:
    void SetUp() override
    {
        DomainSnapshot workspace = MinimalValidWorkspace();
        workspace.source_definitions.push_back(TypedSource(L"src_words", SourceType::TextGdi));
        // These two sources exist only to occupy names for the free name test. They get no scene
        // item, so the planner does not offer them as existing sources of the scene.
        workspace.source_definitions.push_back(TypedSource(L"src_proposed", SourceType::TextGdi));
        workspace.source_definitions.back().name = L"Proposed";
        workspace.source_definitions.push_back(TypedSource(L"src_proposed2", SourceType::TextGdi));
        workspace.source_definitions.back().name = L"PROPOSED 2";
        workspace.source_definitions.push_back(TypedSource(L"src_media", SourceType::DynamicMedia));
        // Placing these two in the main scene is what lets an import choose them as existing
        // sources.
        for (const wchar_t* source : {L"src_words", L"src_media"})
        {
            SceneItemRecord item;
            item.id = std::wstring(L"itm_") + source;
            item.scene_id = L"scn_main";
            item.source_id = source;
            workspace.scene_items.push_back(item);
        }
        // The stinger is really stored in the collection, so an import that names it is turned
        // down for its kind and not because the id is unknown.
        SavedSceneTransitionRecord stinger;
        stinger.id = L"trn_stinger";
        stinger.collection_id = L"col_main";
        stinger.name = L"Stinger";
        stinger.transition_kind = TransitionKindValue(SceneTransitionKind::Stinger);
        workspace.saved_scene_transitions.push_back(stinger);
        // The session opens on this workspace, so everything a test relies on has to be added
        // before this call.
        OpenSeeded(workspace);
    }

    // Fixes the collection and layout that nearly all imports share. The expected pointer carries
    // the settings the caller saw when planning, and the import is refused if the source has
    // changed since; null is passed where there is nothing to compare. The tests for a wrong
    // collection or layout call the core directly.
    CoreResult Import(const ContentImportAction& action, Kind kind, const std::filesystem::path& file,
                      const std::wstring& text, const std::wstring& name = L"",
                      const std::vector<SourceSettingRecord>* expected = nullptr,
                      const std::vector<SourceSettingRecord>& settings = {})
    {
        return core_->ImportContent(L"col_main", L"lay_main", action, kind, file, text, name, expected, settings, {});
    }

    // Leaving sourceId empty is what makes this an action that creates a source. Tests that want
    // an existing source fill it in afterwards.
    static ContentImportAction NewText()
    {
        ContentImportAction action;
        action.sceneId = L"scn_main";
        action.providerKey = L"TextGdi";
        return action;
    }

    // Returns a copy, so a test can keep the settings from before an import and compare them
    // later. An unknown id records a failure and returns an empty record, and the test carries on.
    SourceDefinitionRecord Source(std::wstring_view id) const
    {
        for (const SourceDefinitionRecord& source : core_->DomainState().source_definitions)
        {
            if (source.id == id)
            {
                return source;
            }
        }
        ADD_FAILURE() << "no source " << Narrow(id);
        return {};
    }
};

TEST_F(ContentImportSession, ANewTextSourceGetsAFreeNameAndTheText)
{
    // Names are compared without regard to case: "proposed" is taken by "Proposed", and "proposed
    // 2" by "PROPOSED 2", which leaves 3. Long names are cut to 80 characters. Control characters
    // are dropped, and a name with nothing left falls back to the provider key; a tab becomes a
    // space.
    const struct
    {
        std::wstring proposed;
        std::wstring created;
    } rows[] = {
        {L"proposed", L"proposed 3"},
        {std::wstring(100, L'x'), std::wstring(80, L'x')},
        {L"\x01\x1F\x7F", L"TextGdi"},
        {L"a\tb", L"a b"},
    };
    for (const auto& row : rows)
    {
        // Taken anew for each row, because the sources of earlier rows stay in the session.
        const DomainSnapshot before = core_->DomainState();
        ASSERT_TRUE(Succeeds(Import(NewText(), Kind::Text, {}, L"Hello", row.proposed)));
        const DomainSnapshot after = core_->DomainState();
        ASSERT_EQ(after.source_definitions.size(), before.source_definitions.size() + 1);
        const SourceDefinitionRecord* created = nullptr;
        for (const SourceDefinitionRecord& source : after.source_definitions)
        {
            // The new source is found as the one whose id was not there before, so the check does
            // not depend on where it is stored in the list.
            const bool known = std::any_of(before.source_definitions.begin(), before.source_definitions.end(),
                                           [&](const SourceDefinitionRecord& s) { return s.id == source.id; });
            created = known ? created : &source;
        }
        ASSERT_NE(created, nullptr);
        EXPECT_EQ(created->name, row.created);
        EXPECT_EQ(created->provider_key, L"TextGdi");
        const auto text = std::find_if(created->settings.begin(), created->settings.end(),
                                       [](const SourceSettingRecord& s) { return s.key == L"text"; });
        ASSERT_NE(text, created->settings.end());
        EXPECT_EQ(text->value.textValue, L"Hello");
        // A new source must also be placed, exactly once, or it would exist without showing in a
        // scene.
        EXPECT_EQ(std::count_if(after.scene_items.begin(), after.scene_items.end(),
                                [&](const SceneItemRecord& item) { return item.source_id == created->id; }),
                  1);
    }
    // Stored: the last source is in the database.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_sources WHERE name='TextGdi'"), "1");
}

TEST_F(ContentImportSession, RefusalsChangeNothing)
{
    const std::filesystem::path picture = root_.Path() / "picture.png";
    // The temporary stream closes at the end of the statement, so the file is complete before an
    // import looks at it. With a real file in place, the rows that use it are refused for their
    // transition.
    std::ofstream(picture) << "png";
    ContentImportAction existingWords = NewText();
    existingWords.sourceId = L"src_words";
    ContentImportAction media;
    media.sceneId = L"scn_main";
    media.providerKey = L"DynamicMedia";
    ContentImportAction otherScene = NewText();
    otherScene.sceneId = L"scn_none";
    ContentImportAction notOffered = NewText();
    // An Image source is a known type, but it is not among those the planner offers for text. The
    // import checks the action against a fresh plan and does not take the caller's word for it.
    notOffered.providerKey = L"Image";
    // This differs from what src_words really holds, standing for a source edited between the
    // planning and the import.
    const std::vector<SourceSettingRecord> stale = {{L"text", SettingValue::Text(L"seen before")}};
    const std::vector<SourceSettingRecord> stinger = {{L"contentTransition", SettingValue::Text(L"trn_stinger")}};
    const struct
    {
        const char* name;
        // Each import is wrapped in a function so that it runs inside the loop, after the state
        // and the undo depth have been recorded. The text with a NUL gives its length, 3, because
        // the literal would otherwise end at the "a".
        std::function<CoreResult()> import;
    } rows[] = {
        {"16,385 characters", [&] { return Import(NewText(), Kind::Text, {}, std::wstring(16385, L'a')); }},
        {"a NUL character", [&] { return Import(NewText(), Kind::Text, {}, std::wstring(L"a\0b", 3)); }},
        {"no text", [&] { return Import(NewText(), Kind::Text, {}, L""); }},
        {"a relative file", [&] { return Import(media, Kind::Image, "picture.png", L"", L"", nullptr, stinger); }},
        {"a missing file", [&] { return Import(media, Kind::Image, root_.Path() / "gone.png", L""); }},
        {"a scene not planned", [&] { return Import(otherScene, Kind::Text, {}, L"a"); }},
        {"an action not planned", [&] { return Import(notOffered, Kind::Text, {}, L"a"); }},
        {"settings changed since the plan", [&] { return Import(existingWords, Kind::Text, {}, L"a", L"", &stale); }},
        {"a stinger content transition",
         [&] { return Import(media, Kind::Video, picture, L"", L"", nullptr, stinger); }},
        {"no content transition", [&] { return Import(media, Kind::Video, picture, L""); }},
        {"an inactive collection",
         [&] {
             return core_->ImportContent(L"col_other", L"lay_main", NewText(), Kind::Text, {}, L"a", L"", nullptr, {},
                                         {});
         }},
        {"a layout of nothing",
         [&] {
             return core_->ImportContent(L"col_main", L"lay_none", NewText(), Kind::Text, {}, L"a", L"", nullptr, {},
                                         {});
         }},
    };
    const DomainSnapshot before = core_->DomainState();
    const int depth = UndoDepth();
    for (const auto& row : rows)
    {
        // All refusals share one code and one message key, so a caller cannot tell from the result
        // which check failed; the row name tells it here.
        EXPECT_TRUE(FailsWith(row.import(), CoreErrorCode::InvalidState, L"oBrowser.add.targetChanged")) << row.name;
        EXPECT_EQ(core_->DomainState(), before) << row.name;
        // The session's state and the workspace's own snapshot are compared separately, since a
        // refused import must leave neither ahead of the other.
        EXPECT_EQ(core_->Workspace().Snapshot(), before) << row.name;
    }
    EXPECT_EQ(UndoDepth(), depth);
}

TEST_F(ContentImportSession, ExistingSourcesTakeTheContentInOneUndoStep)
{
    ContentImportAction words = NewText();
    words.sourceId = L"src_words";
    // This copy serves twice: it matches for the first import and is out of date for the second,
    // after the text has been replaced.
    const std::vector<SourceSettingRecord> seen = Source(L"src_words").settings;
    const int depth = UndoDepth();
    ASSERT_TRUE(Succeeds(Import(words, Kind::Text, {}, L"Replaced", L"ignored", &seen)));
    const std::vector<SourceSettingRecord> settings = Source(L"src_words").settings;
    const auto text =
        std::find_if(settings.begin(), settings.end(), [](const SourceSettingRecord& s) { return s.key == L"text"; });
    ASSERT_NE(text, settings.end());
    EXPECT_EQ(text->value.textValue, L"Replaced");
    // The proposed name applies to new sources only; an existing one keeps its own.
    EXPECT_EQ(Source(L"src_words").name, L"src_words");
    // A single undo has to take back the whole import.
    EXPECT_EQ(UndoDepth(), depth + 1);
    // The plan the caller saw no longer matches.
    EXPECT_TRUE(FailsWith(Import(words, Kind::Text, {}, L"Again", L"", &seen), CoreErrorCode::InvalidState,
                          L"oBrowser.add.targetChanged"));
}

TEST_F(ContentImportSession, DynamicSourcesGetAContentItemOrNothingIsLeftBehind)
{
    ContentImportAction dynamicText;
    dynamicText.sceneId = L"scn_main";
    dynamicText.providerKey = L"DynamicText";
    const int depth = UndoDepth();
    const DomainSnapshot before = core_->DomainState();
    // Blank text passes the import's own checks; the content item refuses it after the
    // source was created, and the source goes again.
    EXPECT_TRUE(Import(dynamicText, Kind::Text, {}, L"   ", L"Words").Failed());
    // Comparing whole snapshots also catches a leftover scene item or content item, not just the
    // source itself. The undo depth must not show the failed attempt either.
    EXPECT_EQ(core_->DomainState(), before);
    EXPECT_EQ(core_->Workspace().Snapshot(), before);
    EXPECT_EQ(UndoDepth(), depth);

    ASSERT_TRUE(Succeeds(Import(dynamicText, Kind::Text, {}, L"Hello", L"Words")));
    const DomainSnapshot after = core_->DomainState();
    const auto created = std::find_if(after.source_definitions.begin(), after.source_definitions.end(),
                                      [](const SourceDefinitionRecord& s) { return s.name == L"Words"; });
    ASSERT_NE(created, after.source_definitions.end());
    // Exactly one item is added, which is why the checks below may look at the last one. It must
    // belong to the source made by the same import.
    ASSERT_EQ(after.dynamic_content_items.size(), before.dynamic_content_items.size() + 1);
    EXPECT_EQ(after.dynamic_content_items.back().source_id, created->id);
    EXPECT_EQ(after.dynamic_content_items.back().text_content, L"Hello");
    // The source, its place in the scene and its content item together count as one undo step,
    // although they are made one after the other.
    EXPECT_EQ(UndoDepth(), depth + 1);

    // A picture for a dynamic media source that fades its content in (the workspace's
    // own fade).
    const std::filesystem::path picture = root_.Path() / "picture.png";
    std::ofstream(picture) << "png";
    ContentImportAction media;
    media.sceneId = L"scn_main";
    media.providerKey = L"DynamicMedia";
    // The setting goes in with the import because this source type needs a content transition: the
    // refusal test leaves it out for a video and is turned away.
    const std::vector<SourceSettingRecord> fade = {{L"contentTransition", SettingValue::Text(L"trn_fade")}};
    ASSERT_TRUE(Succeeds(Import(media, Kind::Image, picture, L"", L"Pictures", nullptr, fade)));
    const DomainSnapshot withPicture = core_->DomainState();
    ASSERT_EQ(withPicture.dynamic_content_items.size(), after.dynamic_content_items.size() + 1);
    EXPECT_EQ(withPicture.dynamic_content_items.back().content_kind, 2);
}

} // namespace
} // namespace Orvex::Native::Core
