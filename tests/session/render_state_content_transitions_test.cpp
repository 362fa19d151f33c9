/*
 * Checks how a source's saved transition choice turns into the render settings that carry it to
 * graphics. Workspace builds a snapshot, Source and Set describe one source in it, a runtime
 * Append function resolves the transition and adds entries to a SceneRenderSource, and Int and
 * Find read those entries back by key. Slide shows go through one Append function, dynamic media
 * and PDF documents through the other. Tests reach into Workspace's transitions by position, so
 * the order in which it adds them is part of their setup.
 */
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/graphics/renderstate/SceneRecords.h"
#include "runtime/session/RenderStateContentTransitions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native;

// These go into source_type_value. Under the content transition function, dynamic media falls back
// to "trn_fade" when it has no choice, while a PDF document falls back to the item that shows it
// and then to the collection's default.
constexpr std::uint32_t kSlideShow = 23;
constexpr std::uint32_t kDynamicMedia = 81;
constexpr std::uint32_t kPdfDocument = 89;

// Fills only the four fields that the lookups and most expectations depend on. The others keep the
// record's defaults, so a test that needs an inactive, default or shader transition changes the
// returned record afterwards.
Core::SavedSceneTransitionRecord Transition(const wchar_t* id, const wchar_t* collection, std::int32_t kind,
                                            std::int32_t durationMs)
{
    Core::SavedSceneTransitionRecord transition;
    transition.id = id;
    transition.collection_id = collection;
    transition.transition_kind = kind;
    transition.duration_ms = durationMs;
    return transition;
}

// One collection "col_a" whose program scene "scn_program" may host the source.
Core::DomainSnapshot Workspace()
{
    Core::DomainSnapshot snapshot;
    Core::CollectionRecord collection;
    collection.id = L"col_a";
    collection.program_scene_id = L"scn_program";
    collection.preview_scene_id = L"scn_preview";
    snapshot.collections.push_back(collection);
    // Both scenes exist but hold no items, so a source counts as unhosted until a test fills
    // scene_items.
    for (const wchar_t* id : {L"scn_program", L"scn_preview"})
    {
        Core::SceneRecord scene;
        scene.id = id;
        scene.collection_id = L"col_a";
        snapshot.scenes.push_back(scene);
    }
    // Shares its id with the active fade and stands before it. A lookup that ignored is_active
    // would stop here and give kind 4 and 111 ms instead of kind 2 and 300 ms.
    Core::SavedSceneTransitionRecord inactive = Transition(L"trn_fade", L"col_a", 4, 111);
    inactive.is_active = false;
    snapshot.saved_scene_transitions.push_back(inactive);
    // The positions matter: 0 is the inactive fade, 1 the active fade, 2 "trn_other" in another
    // collection and 3 "trn_pdf". Tests index into them, so a new record belongs at the end.
    snapshot.saved_scene_transitions.push_back(Transition(L"trn_fade", L"col_a", 2, 300));
    snapshot.saved_scene_transitions.push_back(Transition(L"trn_other", L"col_b", 3, 450));
    snapshot.saved_scene_transitions.push_back(Transition(L"trn_pdf", L"col_a", 2, 800));
    return snapshot;
}

// The fixed id "src_a" is what scene items refer to, and "col_a" is the collection searched first.
// Settings start empty, which means no choice of transition until Set adds one.
Core::SourceDefinitionRecord Source(std::uint32_t type)
{
    Core::SourceDefinitionRecord source;
    source.id = L"src_a";
    source.collection_id = L"col_a";
    source.source_type_value = type;
    return source;
}

// Appends without looking for an existing key, so calling it twice with one key leaves two
// entries.
void Set(Core::SourceDefinitionRecord& source, const wchar_t* key, Core::SettingValue value)
{
    source.settings.push_back({key, std::move(value)});
}

// Returns the first entry with the key, or null when there is none, which some tests use to show
// that a setting was not written. The pointer leads into source.settings and holds only while that
// vector is unchanged.
const Graphics::SceneRenderSourceSetting* Find(const Graphics::SceneRenderSource& source, const std::wstring& key)
{
    for (const Graphics::SceneRenderSourceSetting& setting : source.settings)
    {
        if (setting.key == key)
        {
            return &setting;
        }
    }
    return nullptr;
}

// A missing key fails the test without ending it, and the -1 keeps the null pointer from being
// read. An entry of another kind is reported too, but its int64Value is still returned.
std::int64_t Int(const Graphics::SceneRenderSource& source, const std::wstring& key)
{
    const Graphics::SceneRenderSourceSetting* setting = Find(source, key);
    EXPECT_NE(setting, nullptr) << std::string(key.begin(), key.end());
    if (setting == nullptr)
    {
        return -1;
    }
    EXPECT_EQ(setting->kind, Graphics::SceneRenderValueInt64);
    return setting->int64Value;
}

TEST(SlideShowTransitionSettings, AnEmptyChoiceUsesTheActiveFadeAndWritesThirtyFiveEntries)
{
    Graphics::SceneRenderSource render;
    // An entry that is already there shows that the function appends: the 35 new ones follow it,
    // which makes 36, and the first of them lands at index 1.
    render.settings.emplace_back().key = L"kept";
    Core::SourceDefinitionRecord source = Source(kSlideShow);
    // A choice of blanks only counts as no choice, so the lookup goes on to "trn_fade".
    Set(source, L"transition", Core::SettingValue::Text(L"   "));
    ASSERT_TRUE(Runtime::AppendGraphicsSourceImageSlideShowTransitionSettings(Workspace(), source, render).Succeeded());
    ASSERT_EQ(render.settings.size(), 36u);
    EXPECT_EQ(render.settings[0].key, L"kept");
    EXPECT_EQ(render.settings[1].key, L"__orvexRuntimeSlideShowTransitionKind");
    EXPECT_EQ(render.settings.back().key, L"__orvexRuntimeSlideShowMoveDisappearingCustomY");
    // Kind 2 comes from the active fade; the inactive record with the same id would give 4.
    EXPECT_EQ(Int(render, L"__orvexRuntimeSlideShowTransitionKind"), 2);
    // Slide shows get no duration entry, unlike content transitions, whose first entry is the
    // duration.
    EXPECT_EQ(Find(render, L"__orvexRuntimeSlideShowTransitionDurationMs"), nullptr);
    // The colour is widened to 64 bits as an unsigned number, 4278190080 here. Sign extension from
    // a 32-bit integer would make it negative and fail the comparison.
    EXPECT_EQ(Int(render, L"__orvexRuntimeSlideShowTransitionFadeColorArgb"), 0xFF000000);
    EXPECT_EQ(Int(render, L"__orvexRuntimeSlideShowShaderPageColorArgb"), 0xFFFFFFFF);
}

TEST(SlideShowTransitionSettings, RefusalsOfTheSlideShow)
{
    // The first transition fields are written over the active fade, while choice is what the
    // source asks for. The message is compared in full, so each row also pins down which check
    // refused it.
    struct RefusalCase
    {
        const char* name;
        std::int32_t kind;
        const wchar_t* color;
        const wchar_t* pageColor;
        const wchar_t* choice;
        Runtime::RuntimeCode code;
        const wchar_t* message;
    };
    // Each row spoils one thing and keeps the other inputs acceptable. The colours need all eight
    // digits after the sign, so "#F00" is refused, and a colour name is no substitute for digits.
    const RefusalCase cases[] = {
        {"unknown id", 2, L"#FF000000", L"#FFFFFFFF", L"trn_missing", Runtime::RuntimeCode::NotFound,
         L"Image Slide Show transition preset is unavailable."},
        {"stinger", 6, L"#FF000000", L"#FFFFFFFF", L"trn_fade", Runtime::RuntimeCode::InvalidArgument,
         L"Image Slide Show does not support Stinger transitions."},
        {"bad colour", 2, L"#F00", L"#FFFFFFFF", L"trn_fade", Runtime::RuntimeCode::InvalidArgument,
         L"Image Slide Show transition colour is invalid."},
        {"bad shader colour", 9, L"#FF000000", L"white", L"trn_fade", Runtime::RuntimeCode::InvalidArgument,
         L"Image Slide Show transition colors are invalid."},
    };
    for (const RefusalCase& c : cases)
    {
        Core::DomainSnapshot snapshot = Workspace();
        // Index 1 is the active fade. Changing index 0 would have no effect, since inactive
        // records are passed over. The snapshot is rebuilt for each row, so no change carries over
        // to the next.
        Core::SavedSceneTransitionRecord& fade = snapshot.saved_scene_transitions[1];
        fade.transition_kind = c.kind;
        fade.color = c.color;
        fade.shader.shader_page_color = c.pageColor;
        Core::SourceDefinitionRecord source = Source(kSlideShow);
        Set(source, L"transition", Core::SettingValue::Text(c.choice));
        Graphics::SceneRenderSource render;
        const Runtime::RuntimeResult result =
            Runtime::AppendGraphicsSourceImageSlideShowTransitionSettings(snapshot, source, render);
        EXPECT_EQ(result.code, c.code) << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
        // A refusal must leave the render source as it was, with no partial set of entries behind.
        EXPECT_TRUE(render.settings.empty()) << c.name;
    }
}

TEST(ContentTransitionSettings, DynamicMediaUsesItsChoiceInAnyCollectionWithTheRecordsValues)
{
    Core::DomainSnapshot snapshot = Workspace();
    // This record belongs to "col_b" while the source belongs to "col_a", so finding it shows that
    // dynamic media is not limited to its own collection. The reference stays valid because
    // nothing is added to the vector afterwards.
    Core::SavedSceneTransitionRecord& other = snapshot.saved_scene_transitions[2];
    // Out of range on purpose: the entry is expected to hold 1, not 7.
    other.direction = 7;
    other.transition_kind = 9;
    other.shader.shader_preset = 5;
    other.shader.shader_page_color = L"#80102030";
    other.luma_softness = 0.25;
    other.move.move_appearing_position = 4;
    Core::SourceDefinitionRecord source = Source(kDynamicMedia);
    // The blanks around the id are trimmed before the lookup.
    Set(source, L"contentTransition", Core::SettingValue::Text(L" trn_other "));
    Set(source, L"contentTransitionDurationMs", Core::SettingValue::Int64(5)); // only PDF documents read it
    Graphics::SceneRenderSource render;
    ASSERT_TRUE(Runtime::AppendGraphicsSourceContentTransitionSettings(snapshot, source, render).Succeeded());
    // One entry more than a slide show gets, because the duration is written first.
    ASSERT_EQ(render.settings.size(), 36u);
    EXPECT_EQ(render.settings.front().key, L"__orvexRuntimeContentTransitionDurationMs");
    // The record's own 450 ms stands; the 5 ms set on the source is ignored for this source type.
    EXPECT_EQ(Int(render, L"__orvexRuntimeContentTransitionDurationMs"), 450);
    EXPECT_EQ(Int(render, L"__orvexRuntimeContentTransitionKind"), 9);
    EXPECT_EQ(Int(render, L"__orvexRuntimeContentTransitionDirection"), 1);
    EXPECT_EQ(Int(render, L"__orvexRuntimeContentShaderPreset"), 5);
    // The two digits after the sign are the alpha, so "#80102030" keeps its digit order as
    // 0x80102030.
    EXPECT_EQ(Int(render, L"__orvexRuntimeContentShaderPageColorArgb"), 0x80102030);
    EXPECT_EQ(Int(render, L"__orvexRuntimeContentMoveAppearingPosition"), 4);
    EXPECT_DOUBLE_EQ(Find(render, L"__orvexRuntimeContentTransitionLumaSoftness")->doubleValue, 0.25);

    // A stinger is refused for dynamic media, and a cut plays for 0 ms.
    other.transition_kind = 6;
    Graphics::SceneRenderSource stinger;
    EXPECT_EQ(Runtime::AppendGraphicsSourceContentTransitionSettings(snapshot, source, stinger).message,
              L"Content transition does not support Stinger transitions.");
    // The record still says 450 ms and shader preset 5, yet a cut writes duration 0 and preset 1.
    // Under kind 9 the same preset came through as 5, so the stored shader values do not reach the
    // entries of a cut.
    other.transition_kind = 1;
    // Each call gets a fresh render source, because entries are appended and Find would otherwise
    // return those of an earlier call.
    Graphics::SceneRenderSource cut;
    ASSERT_TRUE(Runtime::AppendGraphicsSourceContentTransitionSettings(snapshot, source, cut).Succeeded());
    EXPECT_EQ(Int(cut, L"__orvexRuntimeContentTransitionDurationMs"), 0);
    EXPECT_EQ(Int(cut, L"__orvexRuntimeContentShaderPreset"), 1);
}

TEST(ContentTransitionSettings, ALumaWipeWritesItsImageAndOtherKindsThePlainPattern)
{
    // A null failure means the call must succeed; otherwise pattern and imageSuffix are not looked
    // at.
    struct LumaCase
    {
        std::int32_t kind;
        const wchar_t* wipe;
        std::int64_t pattern;
        const wchar_t* imageSuffix;
        const wchar_t* failure;
    };
    // "Clock" gives pattern 100 and an image only under kind 8. The same name under kind 2 is
    // ignored and pattern 1 is written. An unknown name under kind 8 fails the whole call.
    const LumaCase cases[] = {
        {8, L"Clock", 100, L"/LumaWipes/clock.png", nullptr},
        {2, L"Clock", 1, L"", nullptr},
        {8, L"Star Wipe", 0, L"", L"Luma wipe pattern is not supported."},
    };
    for (const LumaCase& c : cases)
    {
        Core::DomainSnapshot snapshot = Workspace();
        Core::SavedSceneTransitionRecord& fade = snapshot.saved_scene_transitions[1];
        fade.transition_kind = c.kind;
        fade.luma_wipe_name = c.wipe;
        fade.luma_invert = true;
        Graphics::SceneRenderSource render;
        // The source has no contentTransition setting, so dynamic media falls back to "trn_fade",
        // the record changed above.
        const Runtime::RuntimeResult result =
            Runtime::AppendGraphicsSourceContentTransitionSettings(snapshot, Source(kDynamicMedia), render);
        if (c.failure != nullptr)
        {
            EXPECT_EQ(result.message, c.failure);
            EXPECT_TRUE(render.settings.empty());
            continue;
        }
        ASSERT_TRUE(result.Succeeded()) << c.kind;
        EXPECT_EQ(Int(render, L"__orvexRuntimeContentTransitionLumaPattern"), c.pattern);
        // Only the end of the path is compared, so the test does not depend on the directory in
        // front of it.
        EXPECT_TRUE(
            Find(render, L"__orvexRuntimeContentTransitionLumaCustomImagePath")->textValue.ends_with(c.imageSuffix));
        // The invert flag is passed on for both kinds, even where no wipe image is used.
        EXPECT_TRUE(Find(render, L"__orvexRuntimeContentTransitionLumaInvert")->boolValue);
    }
}

TEST(ContentTransitionSettings, APdfDurationOverrideIsClampedAndReadOnlyAsAnInteger)
{
    struct DurationCase
    {
        Core::SettingValue value;
        std::int64_t expected;
    };
    // Integers are held between 0 and 60000: 120000 becomes 60000 and -5 becomes 0. A double or a
    // text is not converted, even when it reads as a number, so the 800 ms of "trn_pdf" remain.
    const DurationCase cases[] = {
        {Core::SettingValue::Int64(120000), 60000}, {Core::SettingValue::Int64(-5), 0},
        {Core::SettingValue::Int64(60000), 60000},  {Core::SettingValue::Int64(1234), 1234},
        {Core::SettingValue::Double(50.0), 800},    {Core::SettingValue::Text(L"50"), 800},
    };
    for (const DurationCase& c : cases)
    {
        Core::SourceDefinitionRecord source = Source(kPdfDocument);
        // The override counts only beside a direct choice, and for a PDF document that choice must
        // be in its own collection, as "trn_pdf" is.
        Set(source, L"contentTransition", Core::SettingValue::Text(L"trn_pdf"));
        Set(source, L"contentTransitionDurationMs", c.value);
        Graphics::SceneRenderSource render;
        ASSERT_TRUE(Runtime::AppendGraphicsSourceContentTransitionSettings(Workspace(), source, render).Succeeded());
        // A direct choice adds no sound bindings, so the count stays at 36.
        EXPECT_EQ(render.settings.size(), 36u);
        EXPECT_EQ(Int(render, L"__orvexRuntimeContentTransitionDurationMs"), c.expected) << c.expected;
    }
}

TEST(ContentTransitionSettings, APdfWithoutItsOwnChoiceFollowsTheItemThatShowsIt)
{
    Core::DomainSnapshot snapshot = Workspace();
    // Added last so that back() can reach it further down. Its 999 ms differ from the item's 700
    // ms, which shows whose duration is used.
    snapshot.saved_scene_transitions.push_back(Transition(L"trn_wipe", L"col_a", 3, 999));
    Core::SceneItemRecord hidden;
    hidden.id = L"itm_disabled";
    hidden.scene_id = L"scn_program";
    hidden.source_id = L"src_a";
    // The disabled item comes first in the list, so taking the first item that refers to the
    // source would pick the wrong one.
    hidden.is_enabled = false;
    // Copied from the hidden item, so the scene and source are the same and only the id, the
    // enabled flag and the show transition differ.
    Core::SceneItemRecord shown = hidden;
    shown.id = L"itm_shown";
    shown.is_enabled = true;
    shown.show_transition.enabled = true;
    shown.show_transition.transition_id = L"trn_wipe";
    shown.show_transition.duration_ms = 700;
    snapshot.scene_items = {hidden, shown};

    Core::SourceDefinitionRecord source = Source(kPdfDocument);
    // Another collection's transition is not the PDF document's own choice, and its
    // duration override applies only to a direct choice.
    Set(source, L"contentTransition", Core::SettingValue::Text(L"trn_other"));
    Set(source, L"contentTransitionDurationMs", Core::SettingValue::Int64(5));
    Graphics::SceneRenderSource render;
    ASSERT_TRUE(Runtime::AppendGraphicsSourceContentTransitionSettings(snapshot, source, render).Succeeded());
    // Two bindings come first, followed by the usual 36 entries.
    ASSERT_EQ(render.settings.size(), 38u);
    EXPECT_EQ(render.settings[0].key, L"__orvexRuntimeContentSoundBinding");
    // The binding is built from the item's id, so "itm_shown" becomes "item:itm_shown:show". The
    // fallback binding names the hosting scene instead.
    EXPECT_EQ(render.settings[0].textValue, L"item:itm_shown:show");
    EXPECT_EQ(render.settings[1].key, L"__orvexRuntimeContentFallbackSoundBinding");
    EXPECT_EQ(render.settings[1].textValue, L"scene-content:scn_program");
    EXPECT_EQ(Int(render, L"__orvexRuntimeContentTransitionKind"), 3);
    // The item's 700 ms win over the 999 ms of the saved transition, and the 5 ms override is
    // ignored because the transition was not chosen directly.
    EXPECT_EQ(Int(render, L"__orvexRuntimeContentTransitionDurationMs"), 700);

    // A stinger or browser transition of the item leaves only the bindings.
    for (const std::int32_t kind : {6, 10})
    {
        snapshot.saved_scene_transitions.back().transition_kind = kind;
        Graphics::SceneRenderSource bindingsOnly;
        ASSERT_TRUE(Runtime::AppendGraphicsSourceContentTransitionSettings(snapshot, source, bindingsOnly).Succeeded());
        EXPECT_EQ(bindingsOnly.settings.size(), 2u) << kind;
    }

    // A source of no known collection gets nothing.
    source.collection_id = L"col_missing";
    Graphics::SceneRenderSource nothing;
    // The items still show the source, but the missing collection is decisive. The result is
    // success with no entries, not a NotFound code.
    ASSERT_TRUE(Runtime::AppendGraphicsSourceContentTransitionSettings(snapshot, source, nothing).Succeeded());
    EXPECT_TRUE(nothing.settings.empty());
}

TEST(ContentTransitionSettings, AnUnhostedPdfTakesTheCollectionDefaultWithoutBindings)
{
    Core::DomainSnapshot snapshot = Workspace();
    // Index 3 is "trn_pdf". The snapshot has no scene items, so only the collection's default is
    // left to resolve.
    snapshot.saved_scene_transitions[3].is_default = true;
    Core::SourceDefinitionRecord source = Source(kPdfDocument);
    Graphics::SceneRenderSource render;
    ASSERT_TRUE(Runtime::AppendGraphicsSourceContentTransitionSettings(snapshot, source, render).Succeeded());
    ASSERT_EQ(render.settings.size(), 36u);
    EXPECT_EQ(Int(render, L"__orvexRuntimeContentTransitionDurationMs"), 800);
    // The sound bindings name a hosting item and scene, and here there is neither.
    EXPECT_EQ(Find(render, L"__orvexRuntimeContentSoundBinding"), nullptr);

    // Without a default nothing resolves, which is not an error.
    snapshot.saved_scene_transitions[3].is_default = false;
    Graphics::SceneRenderSource none;
    ASSERT_TRUE(Runtime::AppendGraphicsSourceContentTransitionSettings(snapshot, source, none).Succeeded());
    EXPECT_TRUE(none.settings.empty());
}

} // namespace

// A seeded workspace holds "trn_fade_" plus hexadecimal digits, never the bare "trn_fade"
// that slide shows and dynamic media default to.
TEST(ContentTransitionSettings, TheDefaultChoiceFindsTheTransitionSeededFromIt)
{
    struct SeedCase
    {
        const char* name;
        std::vector<Core::SavedSceneTransitionRecord> transitions;
        std::int64_t duration; // -1: the choice is unavailable
    };
    // Takes the record by value and returns the changed copy, so an inactive transition can be
    // written inline in the table.
    const auto inactive = [](Core::SavedSceneTransitionRecord transition)
    {
        transition.is_active = false;
        return transition;
    };
    // An exact id wins even from another collection, hence 900. Among seeded ids the source's own
    // collection wins even when listed later, hence 300 and not 700. What follows "trn_fade_" must
    // be hexadecimal digits alone, which rules out "to_colour_abcd" and "xyz".
    const std::vector<SeedCase> cases = {
        {"seeded in the source's collection", {Transition(L"trn_fade_0a1b2c3d", L"col_a", 2, 300)}, 300},
        {"the source's collection before another",
         {Transition(L"trn_fade_ffff", L"col_b", 2, 700), Transition(L"trn_fade_abcd", L"col_a", 2, 300)},
         300},
        {"another collection when the source's has none", {Transition(L"trn_fade_ffff", L"col_b", 2, 700)}, 700},
        {"an exact id before a seeded one",
         {Transition(L"trn_fade_abcd", L"col_a", 2, 300), Transition(L"trn_fade", L"col_b", 2, 900)},
         900},
        {"a longer seed id is another seed", {Transition(L"trn_fade_to_colour_abcd", L"col_a", 7, 300)}, -1},
        {"digits that are not hexadecimal", {Transition(L"trn_fade_xyz", L"col_a", 2, 300)}, -1},
        {"an inactive seeded transition", {inactive(Transition(L"trn_fade_abcd", L"col_a", 2, 300))}, -1},
    };
    for (const SeedCase& c : cases)
    {
        Core::DomainSnapshot snapshot = Workspace();
        // Replaces Workspace's transitions altogether; its bare "trn_fade" would otherwise match
        // exactly and hide the seeded ids.
        snapshot.saved_scene_transitions = c.transitions;
        Graphics::SceneRenderSource content;
        // Both sources come without a choice, so both functions fall back to "trn_fade" and must
        // resolve it alike.
        const Runtime::RuntimeResult dynamic =
            Runtime::AppendGraphicsSourceContentTransitionSettings(snapshot, Source(kDynamicMedia), content);
        Graphics::SceneRenderSource slides;
        const Runtime::RuntimeResult slideShow =
            Runtime::AppendGraphicsSourceImageSlideShowTransitionSettings(snapshot, Source(kSlideShow), slides);
        if (c.duration < 0)
        {
            EXPECT_EQ(dynamic.code, Runtime::RuntimeCode::NotFound) << c.name;
            EXPECT_EQ(slideShow.code, Runtime::RuntimeCode::NotFound) << c.name;
            continue;
        }
        ASSERT_TRUE(dynamic.Succeeded()) << c.name;
        EXPECT_TRUE(slideShow.Succeeded()) << c.name;
        // Only the content entries are read, since slide shows write no duration.
        EXPECT_EQ(Int(content, L"__orvexRuntimeContentTransitionDurationMs"), c.duration) << c.name;
    }

    // A choice that names no seed is matched exactly only.
    Core::DomainSnapshot snapshot = Workspace();
    // "abcd" is made of hexadecimal digits, so this record would be found if the seed rule applied
    // to whatever id was chosen.
    snapshot.saved_scene_transitions = {Transition(L"trn_mine_abcd", L"col_a", 2, 300)};
    Core::SourceDefinitionRecord source = Source(kDynamicMedia);
    Set(source, L"contentTransition", Core::SettingValue::Text(L"trn_mine"));
    Graphics::SceneRenderSource render;
    EXPECT_EQ(Runtime::AppendGraphicsSourceContentTransitionSettings(snapshot, source, render).code,
              Runtime::RuntimeCode::NotFound);
}
