/*
 * Exercises what a run over a normal workspace adds and repairs: asset scenes, the guest screen,
 * the host camera scene, references to the sound and music masters, their volume and the starter
 * scenes. A test first shapes snapshot_ through the fixture's helpers. It then either calls Seed
 * and reads the outcome from snapshot_, or calls Load and Run and reads it from State. Edits made
 * to snapshot_ after Seed are followed by Load before the next Run. Tests that loop over cases
 * begin each case with a new workspace, so that no flag or scene carries over.
 */
#include "tests/core/support/N_NormalWorkspaceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::Succeeds;
using Testing::Valid;

class NormalSources : public Testing::NormalWorkspaceTest
{
protected:
    // Neither lookup is checked for null, so the scene must exist and its fixed_source must name a
    // source in snapshot_. Call it only after the scenes have been seeded.
    const SourceDefinitionRecord& FixedSource(std::wstring_view sceneName)
    {
        return *FindSourceDefinition(snapshot_, SceneNamed(snapshot_, sceneName)->fixed_source);
    }
    // Copies the setting into a string of its own, so the result can be kept or compared after the
    // source record has changed or gone.
    static std::wstring Text(const SourceDefinitionRecord& source, std::wstring_view key)
    {
        return std::wstring(SourceSettingText(source, key));
    }
    // Looks the item up for layout lay_main and dereferences the result unchecked. Pass the
    // snapshot the item was taken from, and only an item that has a state for that layout.
    const SceneItemLayoutStateRecord& StateOf(const DomainSnapshot& state, const SceneItemRecord& item)
    {
        return *FindSceneItemLayoutStateForRenderContext(state, L"lay_main", item);
    }
};

// Each asset scene is hidden from the normal panel and holds a single item. That item is switched
// off and shows the very source that the scene names as its fixed source.
TEST_F(NormalSources, AssetScenesHoldOneDisabledSourceWithItsRoleAndTemplate)
{
    Seed();
    struct Asset
    {
        const wchar_t* scene;
        const wchar_t* source;
        const wchar_t* provider;
        const wchar_t* role;
        const wchar_t* templateId;
        // Tells whether the source has a dataSource.mode setting at all. Only the two motion
        // templates have one; its value is the subject of a later test.
        bool manualData;
    };
    const Asset assets[] = {
        {L"Platform Chat Asset", L"Platform Chat", L"PlatformChat", L"chat", L"orvex-built-in-chat-Blue-Edge", false},
        {L"Motion Template Asset", L"Motion Template", L"MotionTemplate", L"banner",
         L"orvex-built-in-headline-Plain-Auto-Width", true},
        {L"Ticker Template Asset", L"Ticker Template", L"MotionTemplate", L"scroll",
         L"orvex-built-in-ticker-Breaking-Strip", true},
        {L"Platform Paid Chat Asset", L"Platform Paid Chat", L"PlatformChat", L"paid-chat",
         L"orvex-built-in-chat-Blue-Edge", false},
        {L"Platform Member Chat Asset", L"Platform Member Chat", L"PlatformChat", L"member-chat",
         L"orvex-built-in-chat-Blue-Edge", false},
    };
    for (const Asset& asset : assets)
    {
        SCOPED_TRACE(testing::Message() << "asset " << (&asset - assets));
        const SceneRecord* scene = SceneNamed(snapshot_, asset.scene);
        // A missing scene ends the test here, because the lines below dereference the pointer.
        ASSERT_NE(scene, nullptr);
        EXPECT_FALSE(scene->normal_panel_visible);
        const std::vector<SceneItemRecord> items = ItemsOf(snapshot_, scene->id);
        // Must be an assertion that stops the test, since front() on an empty list is undefined.
        ASSERT_EQ(items.size(), 1u);
        EXPECT_FALSE(items.front().is_enabled);
        const SourceDefinitionRecord& source = SourceOf(snapshot_, items.front());
        // The link is checked from both ends: the item's source and the scene's fixed_source have
        // to be the same record, not merely two sources with equal names.
        EXPECT_EQ(source.id, scene->fixed_source);
        EXPECT_EQ(source.name, asset.source);
        EXPECT_EQ(source.provider_key, asset.provider);
        EXPECT_EQ(Text(source, L"normal.assetRole"), asset.role);
        EXPECT_EQ(Text(source, L"templateId"), asset.templateId);
        EXPECT_EQ(Setting(source, L"dataSource.mode") != nullptr, asset.manualData);
        // The scale fields hold a size in layout pixels, not a factor. An item that fills the 1920
        // by 1080 layout therefore has 1920 and 1080 here, not 1 and 1.
        EXPECT_EQ(StateOf(snapshot_, items.front()).scale_x, 1920.0);
        EXPECT_EQ(StateOf(snapshot_, items.front()).scale_y, 1080.0);
    }
}

// Covers a collection whose first stage is done and whose second is not. The asset scenes belong
// to the second stage, so they are made even though a scene with one of their names is already
// there.
TEST_F(NormalSources, AssetScenesAreMadeAgainWhileTheSecondStageIsUnset)
{
    Collection().normal_user_scenes_stage1 = true;
    // A copy of an existing scene brings along its collection and other fields, so only the id,
    // the name and the order have to be changed for the new row.
    SceneRecord chat = snapshot_.scenes.front();
    chat.id = L"scn_old_chat";
    chat.name = L"Platform Chat Asset";
    chat.display_order = 1;
    snapshot_.scenes.push_back(chat);
    Seed();
    // The old scene is not taken over by its name: the one put in above and the one just made give
    // 2. The member chat had no earlier namesake, so it counts 1.
    EXPECT_EQ(CountNamed(snapshot_, L"Platform Chat Asset"), 2u);
    EXPECT_EQ(CountNamed(snapshot_, L"Platform Member Chat Asset"), 1u);
    EXPECT_TRUE(snapshot_.collections.front().normal_user_scenes_stage2);
    // The first stage keeps the starter scenes from being made.
    EXPECT_EQ(SceneNamed(snapshot_, L"Scene 2"), nullptr);

    // With the second stage now set, another run must make nothing. If the flag were ignored, the
    // count would rise to 3.
    ASSERT_TRUE(Succeeds(Run()));
    EXPECT_EQ(CountNamed(State(), L"Platform Chat Asset"), 2u);
}

// The two ways the mode can be wrong are both tried: the banner gets another value and the ticker
// loses the setting. Both must come back as manual, while a source with a different role is left
// alone.
TEST_F(NormalSources, BannerAndTickerAlwaysTakeTheirTextFromTheWorkspace)
{
    Seed();
    // The ids are copied before the records are edited, and they serve again after the run to find
    // the same sources in the new state.
    const std::wstring bannerId = FixedSource(L"Motion Template Asset").id;
    const std::wstring tickerId = FixedSource(L"Ticker Template Asset").id;
    for (SourceDefinitionRecord& source : snapshot_.source_definitions)
    {
        if (source.id == bannerId)
        {
            SetSourceSettingText(source.settings, L"dataSource.mode", L"feed");
        }
        if (source.id == tickerId)
        {
            // Removes the row itself instead of blanking its text, so that the run has to add the
            // setting and not just overwrite it.
            std::erase_if(source.settings,
                          [](const SourceSettingRecord& setting) { return setting.key == L"dataSource.mode"; });
        }
    }
    // A motion template of another role keeps its mode.
    SceneRecord third = *SceneNamed(snapshot_, L"Motion Template Asset");
    third.id = L"scn_lower_third";
    third.name = L"Lower Third";
    third.display_order = 100;
    // The copied scene still points at the banner's source. Without this line it would name a
    // fixed source other than the one placed in it below.
    third.fixed_source = L"src_lower_third";
    snapshot_.scenes.push_back(third);
    Place(L"scn_lower_third", L"src_lower_third", 20, 0,
          {{L"dataSource.mode", SettingValue::Text(L"feed")}, {L"normal.assetRole", SettingValue::Text(L"third")}});
    // Proves that the hand-made scene is acceptable before it is loaded, so a failure further down
    // comes from the run and not from the setup.
    ASSERT_TRUE(Valid(snapshot_));
    Load();
    ASSERT_TRUE(Succeeds(Run(false, nullptr)));
    const DomainSnapshot state = State();
    EXPECT_EQ(Text(*FindSourceDefinition(state, bannerId), L"dataSource.mode"), L"manual");
    EXPECT_EQ(Text(*FindSourceDefinition(state, tickerId), L"dataSource.mode"), L"manual");
    // The scene was copied from the banner's, so the role is what tells them apart: third keeps
    // feed, where banner and scroll were set to manual.
    EXPECT_EQ(Text(*FindSourceDefinition(state, L"src_lower_third"), L"dataSource.mode"), L"feed");
}

// An item already in the content master becomes the guest screen only if its name fits and the
// collection is marked as initialized. Otherwise a new one is made and the old item stays beside
// it.
TEST_F(NormalSources, TheContentMasterAdoptsOrMakesItsGuestScreen)
{
    struct Case
    {
        const wchar_t* name;
        bool initialized;
        bool adopted;
    };
    // The name fits when it is the bare catalog name, or that name with one space and a number. A
    // letter after the number, a second space, a space with nothing behind it or a missing first
    // word each rule it out. The third row has a fitting name but no initialized mark, and that
    // alone prevents adoption.
    const Case cases[] = {
        {L"Dynamic Guest Screen 2", true, true},   {L"Dynamic Guest Screen", true, true},
        {L"Dynamic Guest Screen 2", false, false}, {L"Dynamic Guest Screen 2a", true, false},
        {L"Dynamic Guest Screen  2", true, false}, {L"Dynamic Guest Screen ", true, false},
        {L"Guest Screen 2", true, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "case " << (&test - cases) << " initialized " << test.initialized);
        snapshot_ = NewNormalWorkspace();
        Collection().normal_content_screen_initialized = test.initialized;
        SceneRecord content = snapshot_.scenes.front();
        content.id = L"scn_content";
        content.name = L"content_master";
        content.display_order = 1;
        snapshot_.scenes.push_back(content);
        // Both items start enabled and the image lies below the guest. The later checks for a dark
        // item at order 0 can then pass only if the run switched the guest off and moved it.
        Place(L"scn_content", L"src_image", 1, 0).is_enabled = true;
        Place(L"scn_content", L"src_guest", 84, 1, {}, test.name).is_enabled = true;
        Seed();

        std::vector<SceneItemRecord> guests;
        for (const SceneItemRecord& item : ItemsOf(snapshot_, L"scn_content"))
        {
            // The guest screen is found by its role, because that mark is set on adopted and new
            // ones alike, while their names and sources differ.
            if (Text(SourceOf(snapshot_, item), L"normal.assetRole") == L"guest-screen")
            {
                guests.push_back(item);
            }
        }
        ASSERT_EQ(guests.size(), 1u);
        // Adoption keeps the item's source, so src_guest in the result means the old item was
        // taken and any other id means a new one was made.
        EXPECT_EQ(guests.front().source_id == L"src_guest", test.adopted);
        // The guest screen ends dark and at the bottom of the stack, before all others.
        EXPECT_FALSE(guests.front().is_enabled);
        EXPECT_EQ(guests.front().display_order, 0);
        // Adoption leaves the image and the guest, 2 items. Otherwise the rejected item stays too,
        // which gives 3.
        EXPECT_EQ(ItemsOf(snapshot_, L"scn_content").size(), test.adopted ? 2u : 3u);
        if (!test.adopted)
        {
            EXPECT_EQ(SourceOf(snapshot_, guests.front()).provider_key, L"DynamicGuestScreen");
            // The new source needs a name of its own. This matters most in the uninitialized case,
            // where the rejected item already bears a name from the catalog.
            EXPECT_NE(SourceOf(snapshot_, guests.front()).name, test.name);
        }
    }
}

// Three items have a fitting name, but only one may become the guest screen and no further one may
// be made.
TEST_F(NormalSources, OfSeveralGuestScreensNamedByTheCatalogTheFirstInOrderIsAdopted)
{
    Collection().normal_content_screen_initialized = true;
    SceneRecord content = snapshot_.scenes.front();
    content.id = L"scn_content";
    content.name = L"content_master";
    content.display_order = 1;
    snapshot_.scenes.push_back(content);
    // The item with the highest order is placed first, so choosing by position in the list would
    // pick the wrong one. The next two share order 1, which also tests a tie: src_guest_early has
    // to win it.
    Place(L"scn_content", L"src_guest_late", 84, 2, {}, L"Dynamic Guest Screen 3");
    Place(L"scn_content", L"src_guest_early", 84, 1, {}, L"Dynamic Guest Screen 2");
    Place(L"scn_content", L"src_guest_same", 84, 1, {}, L"Dynamic Guest Screen 4");
    Place(L"scn_content", L"src_image", 1, 0);
    Seed();
    const std::vector<SceneItemRecord> items = ItemsOf(snapshot_, L"scn_content");
    // Three guest candidates and the image make 4; a fifth item would mean that a guest screen was
    // made in spite of the candidates.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items.front().source_id, L"src_guest_early");
    for (const SceneItemRecord& item : items)
    {
        // Compares two conditions, so it fails both when the adopted item lacks the role and when
        // one of the others has been given it.
        EXPECT_EQ(Text(SourceOf(snapshot_, item), L"normal.assetRole") == L"guest-screen",
                  item.source_id == L"src_guest_early")
            << item.source_id.size();
    }
}

// The host scene needs a default camera, a run that is not an opening, and a collection that
// counts as new. It counts as new when there is no previous snapshot, or when that snapshot lacks
// the collection's layout.
TEST_F(NormalSources, OnlyANewCollectionWithACameraGetsTheHostScene)
{
    struct Case
    {
        const char* what;
        const wchar_t* camera;
        bool opening;
        // 0 no previous, 1 a previous snapshot without the collection's layout, 2 with it
        int previous;
        bool host;
    };
    const Case cases[] = {
        {"new collection", L"cam_front", false, 0, true},
        {"previous without layout", L"cam_front", false, 1, true},
        {"no camera", L"", false, 0, false},
        {"opening", L"cam_front", true, 0, false},
        {"previous with layout", L"cam_front", false, 2, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        snapshot_ = NewNormalWorkspace();
        Collection().default_camera_id = test.camera;
        Load();
        DomainSnapshot previous = snapshot_;
        // Makes the previous snapshot differ from the loaded one in the collection's name. In the
        // last case the known layout still stops the host scene, despite that difference.
        previous.collections.front().name = L"Before";
        if (test.previous == 1)
        {
            previous.layouts.clear();
        }
        ASSERT_TRUE(Succeeds(Run(test.opening, test.previous == 0 ? nullptr : &previous)));
        const DomainSnapshot state = State();
        const SceneRecord* host = SceneNamed(state, L"Host");
        // Compares presence with the expected value first. A null pointer past this line is
        // therefore a case that wants no host scene, and the loop can go on.
        ASSERT_EQ(host != nullptr, test.host);
        if (host == nullptr)
        {
            continue;
        }
        EXPECT_EQ(host->scene_type, kSceneTypeSingleSource);
        EXPECT_TRUE(host->center_and_fit);
        const std::vector<SceneItemRecord> items = ItemsOf(state, host->id);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_TRUE(items.front().is_enabled);
        const SourceDefinitionRecord& camera = SourceOf(state, items.front());
        EXPECT_EQ(camera.id, host->fixed_source);
        EXPECT_EQ(camera.name, L"Host Camera");
        EXPECT_EQ(camera.provider_key, L"Camera");
        EXPECT_EQ(Text(camera, L"normal.assetRole"), L"host-camera");
        // The device is the collection's default_camera_id, which this case set to cam_front.
        EXPECT_EQ(Text(camera, L"deviceId"), L"cam_front");
        EXPECT_EQ(Text(camera, L"audioOutputMode"), L"None");
        EXPECT_TRUE(Valid(state));
    }
}

// Checks the references twice: first that seeding puts them into the right scenes, then that a run
// repairs one whose flags and parent were changed.
TEST_F(NormalSources, EveryUserSceneHoldsOneLockedReferenceToEachMaster)
{
    Collection().default_camera_id = L"cam_front";
    Seed();
    for (const wchar_t* masterName : {L"sound_master", L"music_master"})
    {
        const SceneRecord* master = SceneNamed(snapshot_, masterName);
        ASSERT_NE(master, nullptr);
        // Declared outside the scene loop but inside the master loop, so the source is compared
        // across scenes while each master starts afresh.
        std::wstring sharedSource;
        for (const SceneRecord& scene : snapshot_.scenes)
        {
            std::size_t references = 0;
            for (const SceneItemRecord& item : ItemsOf(snapshot_, scene.id))
            {
                const SourceDefinitionRecord& source = SourceOf(snapshot_, item);
                // A reference is told by its source: the type value has to be 14 and sceneId has
                // to be the master's id. Its name is left out of the test because it is checked
                // below.
                if (source.source_type_value != 14 || SourceSettingText(source, L"sceneId") != master->id)
                {
                    continue;
                }
                ++references;
                EXPECT_TRUE(item.is_locked);
                EXPECT_TRUE(item.is_enabled);
                EXPECT_EQ(source.name, masterName);
                // One source serves every scene.
                EXPECT_TRUE(sharedSource.empty() || sharedSource == source.id);
                sharedSource = source.id;
            }
            // Managed scenes, normal backgrounds, scenes of type 1 or 3 and those of another
            // collection must have no reference at all, so the count is checked for them too and
            // has to be 0.
            const bool eligible = scene.collection_id == L"col_main" && !scene.managed_by_system &&
                                  !scene.normal_background && scene.scene_type != 1 && scene.scene_type != 3;
            EXPECT_EQ(references, eligible ? 1u : 0u) << scene.name.size() << " " << scene.scene_type;
        }
    }

    // A reference the user unlocked, switched off and put inside a group is put back.
    const std::wstring soundId = SceneNamed(snapshot_, L"sound_master")->id;
    SceneItemRecord& group = Place(L"scn_main", L"src_group", 15, 20);
    group.is_enabled = true;
    // The id is copied because the edits below need it as the parent, and the reference returned
    // by Place should not be relied on once more items are added.
    const std::wstring groupId = group.id;
    std::wstring referenceId;
    for (SceneItemRecord& item : snapshot_.scene_items)
    {
        // The checks above leave one such item in scn_main, so referenceId names exactly the item
        // that was changed.
        if (item.scene_id == L"scn_main" && SourceSettingText(SourceOf(snapshot_, item), L"sceneId") == soundId)
        {
            item.is_locked = false;
            item.is_enabled = false;
            item.parent_group_item_id = groupId;
            referenceId = item.id;
        }
    }
    Load();
    ASSERT_TRUE(Succeeds(Run()));
    const DomainSnapshot state = State();
    const SceneItemRecord* reference = FindSceneItemById(state, referenceId);
    ASSERT_NE(reference, nullptr);
    EXPECT_TRUE(reference->is_locked);
    EXPECT_TRUE(reference->is_enabled);
    EXPECT_TRUE(reference->parent_group_item_id.empty());
    // An equal item count, together with the lookup by the old id, shows that the reference was
    // repaired in place and not replaced by a new one.
    EXPECT_EQ(state.scene_items.size(), snapshot_.scene_items.size());
}

// A number outside 0 to 100 is moved to the nearer end, and a value that is no usable number
// becomes 50. The audio in the master then gets the volume divided by 100 as its gain: 150 becomes
// 100 and a gain of 1.0, while 25 gives 0.25.
TEST_F(NormalSources, MasterVolumeIsClampedAndSetsTheGainOfItsAudio)
{
    struct Case
    {
        const char* what;
        SettingValue stored;
        double volume;
    };
    const Case cases[] = {
        {"above range", SettingValue::Int64(150), 100.0},
        {"below range", SettingValue::Double(-5.0), 0.0},
        {"text", SettingValue::Text(L"loud"), 50.0},
        {"not finite", SettingValue::Double(std::numeric_limits<double>::quiet_NaN()), 50.0},
        {"inside range", SettingValue::Double(25.0), 25.0},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        snapshot_ = NewNormalWorkspace();
        Seed();
        const std::wstring soundId = SceneNamed(snapshot_, L"sound_master")->id;
        for (SourceDefinitionRecord& source : snapshot_.source_definitions)
        {
            if (SourceSettingText(source, L"sceneId") == soundId)
            {
                // The old row goes first, so the key stays unique and the run cannot read the
                // seeded value in place of the one under test.
                std::erase_if(source.settings, [](const SourceSettingRecord& setting)
                              { return setting.key == L"normalAudioVolumePercent"; });
                source.settings.push_back({L"normalAudioVolumePercent", test.stored});
            }
        }
        // Enabled on purpose, so that finding it switched off later must be the work of the run.
        Place(soundId, L"src_music_bed", 35, 0).is_enabled = true;
        Load();
        ASSERT_TRUE(Succeeds(Run()));
        DomainSnapshot state = State();
        for (const SourceDefinitionRecord& source : state.source_definitions)
        {
            if (SourceSettingText(source, L"sceneId") == soundId)
            {
                const SourceSettingRecord* volume = Setting(source, L"normalAudioVolumePercent");
                ASSERT_NE(volume, nullptr);
                // The kind matters as well as the number: the first case stores an Int64 and the
                // third a text, yet both have to come back as Double.
                EXPECT_EQ(volume->value.kind, SettingValueKind::Double);
                EXPECT_EQ(volume->value.doubleValue, test.volume);
            }
        }
        const SourceDefinitionRecord& audio = *FindSourceDefinition(state, L"src_music_bed");
        ASSERT_NE(Setting(audio, L"audio.gain"), nullptr);
        EXPECT_EQ(Setting(audio, L"audio.gain")->value.doubleValue, test.volume / 100.0);
        // The fallback is false, so a missing mark fails here as well as a mark that is off.
        EXPECT_TRUE(SourceSettingBoolean(audio.settings, L"normalAudioInitialized", false));
        // Audio placed in a master starts switched off.
        EXPECT_FALSE(ItemsOf(state, soundId).front().is_enabled);
    }

    // Once seen, it stays as the user sets it, until the workspace is opened again.
    for (SceneItemRecord& item : snapshot_.scene_items)
    {
        if (item.source_id == L"src_music_bed")
        {
            item.is_enabled = true;
        }
    }
    // Taking over the state brings in the normalAudioInitialized mark from the last run. Without
    // that mark the audio would count as newly placed and be switched off again.
    snapshot_ = State();
    for (SceneItemRecord& item : snapshot_.scene_items)
    {
        if (item.source_id == L"src_music_bed")
        {
            item.is_enabled = true;
        }
    }
    Load();
    ASSERT_TRUE(Succeeds(Run()));
    const std::wstring soundId = SceneNamed(snapshot_, L"sound_master")->id;
    EXPECT_TRUE(ItemsOf(State(), soundId).front().is_enabled);
    // The same state is run once more as an opening, and this alone switches the audio off
    // although it is already marked as seen.
    ASSERT_TRUE(Succeeds(Run(true, nullptr)));
    EXPECT_FALSE(ItemsOf(State(), soundId).front().is_enabled);
}

// Adds nothing to its base; it gives the starter scene tests a suite name of their own while they
// keep the same helpers.
class StarterScenes : public NormalSources
{
};

// Checks the placements scene by scene against a table, in the order in which the items lie in
// each scene.
TEST_F(StarterScenes, ALandscapeCollectionStartsWithSevenCameraGridScenes)
{
    Seed();
    const std::wstring contentId = SceneNamed(snapshot_, L"content_master")->id;
    struct Placed
    {
        const wchar_t* scene;
        const wchar_t* name;
        std::int64_t participants; // 0 for a content reference
        bool fixedSlots;
        const wchar_t* fit;
        double gap;
        double margin;
        double x;
        double width;
    };
    // Rows of one scene must stay together and in stack order, since the loop counts positions
    // within a scene. Items side by side fill the width of 1920: Scene 4 splits it into 960 and
    // 960, Scene 6 into 480 at the left and 1440 starting at x 480.
    const Placed placed[] = {
        {L"Scene", L"Camera Grid 1", 1, true, L"Fit", 0, 0, 0, 1920},
        {L"Scene 2", L"Camera Grid 2", 2, false, L"Fill", 10, 0, 0, 1920},
        {L"Scene 3", L"Camera Grid 3", 2, false, L"Fit", 10, 10, 0, 1920},
        {L"Scene 4", L"Camera Grid 4", 1, false, L"Fill", 0, 0, 0, 960},
        {L"Scene 4", L"Content 4", 0, false, L"", 0, 0, 960, 960},
        {L"Scene 5", L"Camera Grid 5", 2, false, L"Fill", 0, 0, 0, 1920},
        {L"Scene 6", L"Camera Grid 6 Right", 1, false, L"Fill", 0, 0, 480, 1440},
        {L"Scene 6", L"Camera Grid 6", 1, true, L"Fit", 0, 0, 0, 480},
        {L"Scene 7", L"Camera Grid 7", 2, false, L"Fit", 0, 0, 0, 480},
        {L"Scene 7", L"Content 7", 0, false, L"", 0, 0, 480, 1440},
    };
    std::wstring previousScene;
    std::size_t index = 0;
    for (const Placed& expected : placed)
    {
        SCOPED_TRACE(testing::Message() << "placement " << (&expected - placed));
        // A new scene name restarts the count. For Scene 6, index 0 is the right grid and index 1
        // the left one.
        if (previousScene != expected.scene)
        {
            index = 0;
            previousScene = expected.scene;
        }
        std::vector<SceneItemRecord> starters;
        for (const SceneItemRecord& item : ItemsOf(snapshot_, SceneNamed(snapshot_, expected.scene)->id))
        {
            const std::wstring_view provider = SourceOf(snapshot_, item).provider_key;
            // Leaves out the references to the sound and music masters, which lie in the same
            // scenes and would shift the index.
            if (provider == L"DynamicCameraGrid" || SourceOf(snapshot_, item).name.starts_with(L"Content "))
            {
                starters.push_back(item);
            }
        }
        ASSERT_LT(index, starters.size());
        const SceneItemRecord& item = starters[index++];
        const SourceDefinitionRecord& source = SourceOf(snapshot_, item);
        EXPECT_EQ(source.name, expected.name);
        EXPECT_TRUE(item.is_enabled);
        const SceneItemLayoutStateRecord& state = StateOf(snapshot_, item);
        EXPECT_EQ(state.x, expected.x);
        EXPECT_EQ(state.y, 0.0);
        EXPECT_EQ(state.scale_x, expected.width);
        EXPECT_EQ(state.scale_y, 1080.0);
        if (expected.participants == 0)
        {
            EXPECT_EQ(source.provider_key, L"Scene");
            EXPECT_EQ(Text(source, L"sceneId"), contentId);
            // A content reference has none of the grid settings read below, and reading them would
            // dereference null.
            continue;
        }
        EXPECT_EQ(Setting(source, L"participantCount")->value.int64Value, expected.participants);
        // The fallback is the opposite of the expected value, so a missing setting fails whichever
        // value the row wants.
        EXPECT_EQ(SourceSettingBoolean(source.settings, L"fixedSlots", !expected.fixedSlots), expected.fixedSlots);
        EXPECT_EQ(Text(source, L"slotFitMode"), expected.fit);
        EXPECT_EQ(Text(source, L"infoTemplate.id"), L"orvex-built-in-guest-Cobalt-Stack");
        EXPECT_EQ(Text(source, L"infoTemplate.binding.name"), L"Name");
        EXPECT_EQ(Text(source, L"infoTemplate.binding.headline"), L"Title");
        EXPECT_EQ(Setting(source, L"gap")->value.doubleValue, expected.gap);
        EXPECT_EQ(Setting(source, L"containerMargin")->value.doubleValue, expected.margin);
        EXPECT_EQ(Setting(source, L"width")->value.int64Value, static_cast<std::int64_t>(expected.width));
        EXPECT_EQ(Setting(source, L"height")->value.int64Value, 1080);
    }
}

// Half of 1921 is 960.5. The transform keeps the fraction, while the grid's width setting is a
// whole number and drops it to 960.
TEST_F(StarterScenes, AnOddWidthKeepsItsHalfInTheTransformAndTruncatesTheSetting)
{
    // Set before Seed, because the sizes are worked out from the layout when the scenes are made.
    Layout().width = 1921;
    Seed();
    for (const SceneItemRecord& item : ItemsOf(snapshot_, SceneNamed(snapshot_, L"Scene 4")->id))
    {
        const SourceDefinitionRecord& source = SourceOf(snapshot_, item);
        if (source.name == L"Camera Grid 4")
        {
            EXPECT_EQ(Setting(source, L"width")->value.int64Value, 960);
            EXPECT_EQ(StateOf(snapshot_, item).scale_x, 960.5);
        }
        if (source.name == L"Content 4")
        {
            EXPECT_EQ(StateOf(snapshot_, item).x, 960.5);
            EXPECT_EQ(StateOf(snapshot_, item).scale_x, 960.5);
        }
    }
}

// Width equal to height is enough, as the square case shows; a portrait layout or a finished first
// stage gives no starter scenes.
TEST_F(StarterScenes, AreMadeOnlyOnceForALandscapeOrSquareLayoutWithAPreviewScene)
{
    struct Case
    {
        const char* what;
        std::uint32_t width;
        std::uint32_t height;
        bool stage1;
        const wchar_t* preview;
        bool starters;
    };
    const Case cases[] = {
        {"square", 1080, 1080, false, L"scn_main", true},
        {"portrait", 1080, 1920, false, L"scn_main", false},
        {"first stage set", 1920, 1080, true, L"scn_main", false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        snapshot_ = NewNormalWorkspace();
        Layout().width = test.width;
        Layout().height = test.height;
        Collection().normal_user_scenes_stage1 = test.stage1;
        Collection().preview_scene_id = test.preview;
        Load();
        ASSERT_TRUE(Succeeds(Run()));
        const DomainSnapshot state = State();
        EXPECT_EQ(SceneNamed(state, L"Scene 2") != nullptr, test.starters);
        EXPECT_EQ(SceneNamed(state, L"Scene 7") != nullptr, test.starters);
        // The first starter grid goes into the existing preview scene scn_main and not into a new
        // one, so looking for the later scenes by name would not reveal it.
        const bool gridInPreview = std::any_of(state.scene_items.begin(), state.scene_items.end(),
                                               [&](const SceneItemRecord& item) {
                                                   return item.scene_id == L"scn_main" &&
                                                          SourceOf(state, item).provider_key == L"DynamicCameraGrid";
                                               });
        EXPECT_EQ(gridInPreview, test.starters);
    }
}

} // namespace
} // namespace Orvex::Native::Core
