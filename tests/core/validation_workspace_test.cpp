/*
 * Checks the rules that a workspace snapshot must meet by damaging a valid one in a known way and
 * asserting which step, error code and text come back. Small builders append records, tables of
 * rows hold the lambdas that do the damage, and one parameterized test runs a row against a fresh
 * minimal workspace. The search reports a single violation, the earliest step's, so a row has to
 * pass the steps before its own. Plain tests at the end cover what must pass. Many rows use
 * element 0 or ids such as col_main and scn_main, so they depend on the fixture's contents and
 * order.
 */
#include "runtime/core/workspace/validation/WorkspaceValidation.h"

#include "runtime/core/workspace/WorkspaceSession.h"

#include "runtime/core/catalogs/BroadcastProviderCatalog.h"
#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "tests/core/support/N_WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>

namespace Orvex::Native::Core
{
namespace
{

using Testing::MinimalValidWorkspace;

// One row of a rule table: how to damage a valid workspace and what the validator must then
// report. Rows are plain aggregates, so the field order here is the order of the braces in the
// tables, and a field added in the middle would shift them.
struct RuleCase
{
    // Becomes the last part of the test name through the name generators at the end, so it has to
    // be unique within its table and made of letters, digits and underscores; GoogleTest refuses
    // other names.
    const char* name;
    // Receives a freshly built valid snapshot and edits it in place. The lambdas in the tables
    // capture nothing, so rows share no state and can run in any order or alone.
    std::function<void(DomainSnapshot&)> breakIt;
    // Position of the rule in the validation order, from 1 to 46 in these tables. Inserting or
    // moving a validation step means renumbering the rows of the steps after it.
    int step;
    CoreErrorCode code;
    // The English message of a plain failure, or the key of a keyed one; empty for a
    // called rule's plain failure, which reaches here already as the generic sentence.
    std::wstring text;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name for a
// parameter. Without it the output would fall back to a dump of the bytes of the struct, which
// says nothing for a std::function and a std::wstring.
void PrintTo(const RuleCase& rule, std::ostream* out)
{
    *out << rule.name;
}

// Folds the two kinds of failure into the one string that a row can hold: the key wins when there
// is one, otherwise the English message is compared. A row for a keyed failure therefore doesn't
// notice a changed English sentence; KeyedFailureCarriesItsKeyAndEnglishText checks one such
// sentence.
std::wstring FailureText(const Validation::RuleFailure& failure)
{
    return failure.key.empty() ? failure.message : failure.key;
}

// Empty fixture whose only job is to bind RuleCase as the parameter type, which TEST_P and the
// INSTANTIATE_TEST_SUITE_P lines at the end need. State added here would be rebuilt for each row,
// as GoogleTest makes a new fixture object per test.
class WorkspaceRuleTest : public testing::TestWithParam<RuleCase>
{
};

// Runs once per table row. It builds its own snapshot, applies the damage, then compares step,
// code and text separately, so one wrong expectation doesn't hide the others.
TEST_P(WorkspaceRuleTest, ReportsTheBrokenRule)
{
    const RuleCase& rule = GetParam();
    DomainSnapshot snapshot = MinimalValidWorkspace();
    rule.breakIt(snapshot);
    const auto violation = FindWorkspaceRuleViolation(snapshot);
    // This has to be an ASSERT and not an EXPECT: the lines below dereference the optional, so the
    // test must stop here when no violation was found.
    ASSERT_TRUE(violation.has_value());
    EXPECT_EQ(violation->step, rule.step);
    EXPECT_EQ(violation->failure.code, rule.code);
    // An empty text in a row stands for the generic key of its error code.
    // CustomPresetOfCanvasKind, for example, has an empty text and InvalidArgument, so the
    // expected string is GenericFailureMessageKey(InvalidArgument). Both branches yield a
    // std::wstring, so the comparison is by content.
    EXPECT_EQ(FailureText(violation->failure),
              rule.text.empty() ? std::wstring(GenericFailureMessageKey(rule.code)) : rule.text);
    // The same snapshot also goes through the entry point that returns a CoreResult. This catches
    // the case where the search finds a violation but the wrapper loses it and reports success.
    EXPECT_TRUE(ValidateWorkspaceState(snapshot).Failed());
}

// Validates through a session rather than through the free function. The snapshot is taken by
// value and moved in, so a caller's copy stays usable, and the session is new on each call, so
// nothing carries over from an earlier one.
CoreResult ValidateInSession(DomainSnapshot snapshot)
{
    WorkspaceSession session;
    session.RestoreSnapshot(std::move(snapshot));
    return session.ValidateState();
}

// Returns the first collection, which must exist: calling this after collections.clear() is
// undefined. The reference points into the vector, so a push_back to collections can leave it
// dangling; the cases that add a collection take a copy first and call this again when they need
// it.
CollectionRecord& Main(DomainSnapshot& s)
{
    return s.collections.front();
}

// Sets just the fields that a text item needs and leaves the rest at the record's defaults,
// including is_active_for_source. EqualInactiveItems relies on that default, while
// TwoActiveItemsOfOneSource sets the flag itself.
DynamicContentItemRecord TextItem(const wchar_t* id, const wchar_t* sourceId, const wchar_t* text)
{
    DynamicContentItemRecord item;
    item.id = id;
    item.source_id = sourceId;
    item.content_kind = kDynamicContentText;
    item.text_content = text;
    return item;
}

// Appends a source of the main collection that is consistent in itself, so a case can then spoil
// one field through source_definitions.back(). The id doubles as the name, which keeps names
// distinct as long as ids are.
void AddSource(DomainSnapshot& s, const wchar_t* id, std::uint32_t type)
{
    SourceDefinitionRecord source;
    source.id = id;
    source.collection_id = L"col_main";
    source.name = id;
    source.source_type_value = type;
    // Step 40 compares the provider key with the source type, so the key is looked up rather than
    // typed in. The result of the lookup is dereferenced unchecked: the type passed in has to be
    // one the registry knows.
    source.provider_key = std::wstring(SourceTypeRegistry::FindByValue(type)->name);
    s.source_definitions.push_back(source);
}

// Adds an item to scn_main without a layout state. That is enough for rules up to step 42, but
// step 43 asks for a state per collection layout, so a workspace meant to pass needs
// AddItemWithState instead.
void AddItem(DomainSnapshot& s, const wchar_t* id, const wchar_t* sourceId)
{
    SceneItemRecord item;
    item.id = id;
    item.scene_id = L"scn_main";
    item.source_id = sourceId;
    s.scene_items.push_back(item);
}

// Adds an instance of the fixed template lower-third. The name is a parameter because instance
// names of one source are compared without regard to case, and the cases need to provoke or avoid
// that clash.
void AddTemplate(DomainSnapshot& s, const wchar_t* id, const wchar_t* sourceId, const wchar_t* name)
{
    DynamicMediaTemplateRecord instance;
    instance.id = id;
    instance.source_id = sourceId;
    instance.template_id = L"lower-third";
    instance.name = name;
    s.dynamic_media_templates.push_back(instance);
}

// The owner may be the id of a scene or of a source; the cases use both. Orders are counted per
// owner: 0 and 2 under one owner is a gap, while two groups with order 0 under different owners
// pass in BoundaryValuesPass.
void AddContentGroup(DomainSnapshot& s, const wchar_t* id, const wchar_t* ownerId, const wchar_t* name,
                     std::int64_t order)
{
    s.dynamic_content_groups.push_back(DynamicContentGroupRecord{id, ownerId, name, order});
}

constexpr auto kInvalidState = CoreErrorCode::InvalidState;
constexpr auto kInvalidArgument = CoreErrorCode::InvalidArgument;
constexpr auto kNotFound = CoreErrorCode::NotFound;

// Covers steps 1 to 4: scene origins, the collection list, the Replay sources and the fields of a
// collection. The upper limits have their partners in BoundaryValuesPass, so a limit moved by one
// breaks one of the two tests: a seed of 0 or 60001 ms fails and 1 or 60000 passes, 601 replay
// seconds fail and 600 pass, a font name of 257 letters fails and 256 pass.
const RuleCase kCollectionRules[] = {
    {"SyncWithoutOrigin", [](DomainSnapshot& s) { s.scenes[0].transform_sync = true; }, 1, kInvalidState,
     L"scene.transformSync.originMissing"},
    {"OriginInOtherCollectionEvenWithoutCollections",
     [](DomainSnapshot& s)
     {
         // Two faults at once, to pin the order. Clearing the collections alone gives step 2, as
         // the next row shows, but the dangling origin is looked at in step 1, so that is what
         // must be reported even with no collection left to compare against.
         s.scenes[0].duplicate_source = L"scn_gone";
         s.collections.clear();
     },
     1, kInvalidState, L"scene.transformSync.originInvalid"},
    {"NoCollections", [](DomainSnapshot& s) { s.collections.clear(); }, 2, kInvalidState,
     L"Core domain requires at least one collection."},
    {"TwoActiveCollections",
     [](DomainSnapshot& s)
     {
         // The copy keeps the active flag of the first collection, so the number of active
         // collections rises from one to two. It gets its own id so that a repeated id isn't what
         // the row trips over.
         CollectionRecord other = Main(s);
         other.id = L"col_other";
         s.collections.push_back(other);
     },
     2, kInvalidState, L"Core domain requires exactly one active collection."},
    {"NoActiveCollection", [](DomainSnapshot& s) { Main(s).is_active = false; }, 2, kInvalidState,
     L"Core domain requires exactly one active collection."},
    {"ThirdReplaySource", [](DomainSnapshot& s) { AddSource(s, L"src_replay_c", 21); }, 3, kInvalidState,
     L"Darara Didir requires exactly one native source for each Replay channel."},
    {"ReplayFrameIdStoredAsBoolean",
     [](DomainSnapshot& s) { s.source_definitions[0].settings[0].value = SettingValue::Boolean(true); }, 3,
     kInvalidState, L"Darara Didir requires exactly one native source for each Replay channel."},
    {"RelativeAssetsDirectory", [](DomainSnapshot& s) { Main(s).assets_directory = L"rel/dir"; }, 4, kInvalidArgument,
     L"collection.assets.invalidState"},
    {"TransitionSeedZero", [](DomainSnapshot& s) { Main(s).transition_duration_seed_ms = 0; }, 4, kInvalidArgument,
     L"collection.transition.invalidDuration.WorkspaceSession.ValidateState"},
    {"TransitionSeedTooLong", [](DomainSnapshot& s) { Main(s).transition_duration_seed_ms = 60001; }, 4,
     kInvalidArgument, L"collection.transition.invalidDuration.WorkspaceSession.ValidateState"},
    {"FunctionalityLevelOne", [](DomainSnapshot& s) { Main(s).functionality_level = 1; }, 4, kInvalidArgument,
     L"collection.functionality.invalid"},
    {"NormalLevelWithGlassBlur",
     [](DomainSnapshot& s)
     {
         // The glass blur flag is refused together with level 0. The passing partner in
         // BoundaryValuesPass sets the blur and floating flags and leaves the fixture's level
         // alone.
         Main(s).functionality_level = 0;
         Main(s).use_glass_blur = true;
     },
     4, kInvalidArgument, L"collection.functionality.invalid"},
    {"BrandFontTooLong", [](DomainSnapshot& s) { Main(s).brand_font.assign(257, L'F'); }, 4, kInvalidArgument,
     L"native.467acf1881cf57f0"},
    {"BlankBrandFont", [](DomainSnapshot& s) { Main(s).brand_font = L"   "; }, 4, kInvalidArgument,
     L"native.467acf1881cf57f0"},
    {"LowerCaseBrandColour", [](DomainSnapshot& s) { Main(s).brand_secondary_color = L"#0000ff"; }, 4, kInvalidState,
     L"Core collection brand color is not normalized."},
    {"EmptyPreviewScene", [](DomainSnapshot& s) { Main(s).preview_scene_id.clear(); }, 4, kNotFound,
     L"Core collection preview scene id does not exist in the Core scene graph."},
    {"InstantReplayTooLong", [](DomainSnapshot& s) { Main(s).instant_replay_maximum_seconds = 601; }, 4, kInvalidState,
     L"Core collection Instant Replay duration is outside the supported range."},
    {"ProgramSceneNamedNotById", [](DomainSnapshot& s) { Main(s).program_scene_id = L"Scene"; }, 4, kInvalidState,
     L"Core collection program scene must belong to the collection."},
    {"MissingReplayScene", [](DomainSnapshot& s) { s.scenes.pop_back(); }, 4, kInvalidState,
     L"native.b8cc1b63fadde961"},
    {"ReplaySourceTwiceInItsScene",
     [](DomainSnapshot& s)
     {
         // The copy has a new id but still shows the same source in the same scene. One matching
         // item is present, as the rule's sentence asks, yet the second placement is refused, so
         // the count matters and not just presence.
         SceneItemRecord copy = s.scene_items[0];
         copy.id = L"itm_copy";
         s.scene_items.push_back(copy);
     },
     4, kInvalidState, L"Each Replay channel scene must contain its matching native Replay channel source."},
};

// Covers steps 5 to 13, from dynamic source groups through content groups, placements and content
// items to template instances and their states. Rows of the later steps first add valid sources,
// items or templates, because a dangling reference would be caught by an earlier step and hide the
// rule under test.
const RuleCase kGroupAndContentRules[] = {
    {"NoDynamicSourceGroups", [](DomainSnapshot& s) { s.dynamic_source_groups.clear(); }, 5, kInvalidState,
     L"Core collection requires exactly one Default dynamic source group."},
    {"TwoDefaultGroupsByCase",
     [](DomainSnapshot& s) {
         // The fixture already holds a group named Default. DEFAULT differs in case alone, and the
         // expected answer is a duplicated name, which shows that group names are compared without
         // regard to case.
         s.dynamic_source_groups.push_back({L"dsg_two", L"col_main", L"DEFAULT", 1, 0});
     },
     5, kInvalidState, L"Core dynamic source group name is duplicated."},
    {"GroupIdWithLeadingSpace", [](DomainSnapshot& s) { s.dynamic_source_groups[0].id = L" dsg"; }, 5, kInvalidState,
     L"Core dynamic source group id must be non-empty and normalized."},
    {"GroupBehaviourThree", [](DomainSnapshot& s) { s.dynamic_source_groups[0].behavior = 3; }, 5, kInvalidState,
     L"native.1cedf2b02a7bb5a0"},
    {"GroupOfMissingCollection",
     [](DomainSnapshot& s) {
         // The group names a collection that doesn't exist. Step 5 looks at the groups of known
         // collections and so doesn't report this row; step 6 is the one that catches the stray
         // reference.
         s.dynamic_source_groups.push_back({L"dsg_lost", L"col_lost", L"Default", 0, 0});
     },
     6, kNotFound, L"Core dynamic source group references a missing collection."},
    {"ContentGroupOfImageSource",
     [](DomainSnapshot& s)
     {
         // The owner exists and the name and order are fine, so what is refused is a source of
         // this type as owner. The tab in a name and the order 1024 in the next rows give the same
         // key, so a failing row says that the definition is bad but not which part.
         AddSource(s, L"src_image", 1);
         AddContentGroup(s, L"dcg_a", L"src_image", L"Group", 0);
     },
     7, kInvalidState, L"dynamic.group.validate.definition"},
    {"ContentGroupNameWithTab", [](DomainSnapshot& s) { AddContentGroup(s, L"dcg_a", L"scn_main", L"Gro\tup", 0); }, 7,
     kInvalidState, L"dynamic.group.validate.definition"},
    {"ContentGroupOrderTooLarge", [](DomainSnapshot& s) { AddContentGroup(s, L"dcg_a", L"scn_main", L"Group", 1024); },
     7, kInvalidState, L"dynamic.group.validate.definition"},
    {"ContentGroupOrderGap",
     [](DomainSnapshot& s)
     {
         // Both orders are within the permitted range, but 1 is missing between 0 and 2. A
         // separate key tells this gap apart from an order that is out of range by itself.
         AddContentGroup(s, L"dcg_a", L"scn_main", L"First", 0);
         AddContentGroup(s, L"dcg_b", L"scn_main", L"Second", 2);
     },
     7, kInvalidState, L"dynamic.group.validate.order"},
    {"PrivateCopyOfItself",
     [](DomainSnapshot& s)
     {
         // The item is placed normally and then names its own source as the shared original, so it
         // would be a private copy of itself. AddItem without a layout state is enough here, since
         // step 8 answers long before step 43.
         AddSource(s, L"src_video", 0);
         AddItem(s, L"itm_video", L"src_video");
         s.scene_items.back().shared_source_id = L"src_video";
     },
     8, kInvalidState, L"native.source.propertiesSolo.invalidPlacement"},
    {"FolderItemInsideGroup",
     [](DomainSnapshot& s)
     {
         // The item claims membership of a content group and of a parent item at once. The parent
         // itm_group doesn't exist, but step 8 refuses the combination before step 41 would look
         // the parent up.
         AddContentGroup(s, L"dcg_a", L"scn_main", L"Folder", 0);
         AddSource(s, L"src_video", 0);
         AddItem(s, L"itm_video", L"src_video");
         s.scene_items.back().gallery_group_id = L"dcg_a";
         s.scene_items.back().parent_group_item_id = L"itm_group";
     },
     8, kInvalidState, L"normal.content.folder.validate.membership"},
    {"ContentItemOfTemplateKind",
     [](DomainSnapshot& s)
     {
         // Starts from a valid text item and changes its kind to 4 afterwards, so source, id and
         // text are known to be good and the kind is the one thing left to refuse.
         AddSource(s, L"src_text", 9);
         s.dynamic_content_items.push_back(TextItem(L"dci_a", L"src_text", L"Hello"));
         s.dynamic_content_items.back().content_kind = 4;
     },
     9, kInvalidState, L"native.WorkspaceSession.436a0762da83"},
    {"BlankTextContent",
     [](DomainSnapshot& s)
     {
         AddSource(s, L"src_text", 9);
         s.dynamic_content_items.push_back(TextItem(L"dci_a", L"src_text", L"  "));
     },
     9, kInvalidState, L"native.e7895315e267e76c"},
    {"TextItemOnMediaSource",
     [](DomainSnapshot& s)
     {
         // The item itself is well formed; it is the pairing of a text item with a source of this
         // type that fails. The type matters here because the same item on src_text is accepted up
         // to the next check, as the rows around this one show.
         AddSource(s, L"src_media", 81);
         s.dynamic_content_items.push_back(TextItem(L"dci_a", L"src_media", L"Hello"));
     },
     9, kInvalidState, L"native.c90a4a75bcd34946"},
    {"TwoActiveItemsOfOneSource",
     [](DomainSnapshot& s)
     {
         // The texts are One and Two on purpose. Equal texts would fall under the duplicate rule
         // of the next row, which has another key, so here the two active flags are the only
         // conflict.
         AddSource(s, L"src_text", 9);
         s.dynamic_content_items.push_back(TextItem(L"dci_a", L"src_text", L"One"));
         s.dynamic_content_items.push_back(TextItem(L"dci_b", L"src_text", L"Two"));
         s.dynamic_content_items[0].is_active_for_source = true;
         s.dynamic_content_items[1].is_active_for_source = true;
     },
     9, kInvalidState, L"native.d8d9e8945692020b"},
    {"EqualInactiveItems",
     [](DomainSnapshot& s)
     {
         // Neither item is active, yet equal content under one source is still refused. Duplicates
         // are thus judged by content, whatever the ids and the active state are.
         AddSource(s, L"src_text", 9);
         s.dynamic_content_items.push_back(TextItem(L"dci_a", L"src_text", L"Same"));
         s.dynamic_content_items.push_back(TextItem(L"dci_b", L"src_text", L"Same"));
     },
     9, kInvalidState, L"native.0007e871210ad21d"},
    {"TemplateOnTextSource",
     [](DomainSnapshot& s)
     {
         AddSource(s, L"src_text", 9);
         AddTemplate(s, L"dmt_a", L"src_text", L"Lower third");
     },
     10, kInvalidState, L"native.2c829ea6a6c5acd0"},
    {"TemplateIdTooLong",
     [](DomainSnapshot& s)
     {
         // 513 letters is one more than the longest accepted template id; the 512-letter partner
         // is in BoundaryValuesPass. The id is overwritten after the append, so the instance is
         // valid in its other fields.
         AddSource(s, L"src_media", 81);
         AddTemplate(s, L"dmt_a", L"src_media", L"Lower third");
         s.dynamic_media_templates.back().template_id.assign(513, L't');
     },
     10, kInvalidState, L"native.e6bbbfff2ca03c77"},
    {"TemplateNamesDifferInCase",
     [](DomainSnapshot& s)
     {
         // Two instances of one source whose names differ in case alone count as duplicates. Their
         // ids differ, so this can't be mistaken for the repeated-id failure that
         // EarlierRecordOfADuplicatePairIsNamed checks.
         AddSource(s, L"src_media", 81);
         AddTemplate(s, L"dmt_a", L"src_media", L"Lower third");
         AddTemplate(s, L"dmt_b", L"src_media", L"LOWER THIRD");
     },
     10, kInvalidState, L"native.055ccfc72d9ee7ed"},
    {"FieldValueForTextItem",
     [](DomainSnapshot& s)
     {
         // The template instance has to exist and be valid, or step 10 or the instance lookup
         // would answer. That leaves dci_missing, the content item that was never added, as the
         // dangling half of the pair.
         AddSource(s, L"src_media", 81);
         AddTemplate(s, L"dmt_a", L"src_media", L"Lower third");
         s.dynamic_media_template_field_values.push_back({L"dci_missing", L"dmt_a", L"title", L"Hello", {}});
     },
     11, kInvalidState, L"native.8676b7854566ef40"},
    {"VisibilityForForeignInstance",
     [](DomainSnapshot& s)
     {
         // Builds two sources so that both halves of the state exist: the image item dci_a belongs
         // to src_media and the instance dmt_a to src_media2. Nothing is missing, so the failure
         // can come only from the two belonging to different sources.
         AddSource(s, L"src_media", 81);
         AddSource(s, L"src_media2", 81);
         AddTemplate(s, L"dmt_a", L"src_media2", L"Lower third");
         DynamicContentItemRecord image;
         image.id = L"dci_a";
         image.source_id = L"src_media";
         image.content_kind = kDynamicContentImage;
         image.content_path = L"/media/a.png";
         s.dynamic_content_items.push_back(image);
         s.dynamic_media_template_content_states.push_back({L"dci_a", L"dmt_a", true, {}});
     },
     12, kInvalidState, L"native.7a27f7465f7d8cdc"},
    {"LayoutStateWithZeroScale",
     [](DomainSnapshot& s)
     {
         // Layout, source and instance are real, so the references hold and scale_x is the field
         // that is wrong. A scale of 0 would collapse the template to nothing on the layout.
         AddSource(s, L"src_media", 81);
         AddTemplate(s, L"dmt_a", L"src_media", L"Lower third");
         DynamicMediaTemplateLayoutStateRecord state;
         state.layout_id = L"lay_main";
         state.source_id = L"src_media";
         state.template_instance_id = L"dmt_a";
         state.scale_x = 0.0;
         s.dynamic_media_template_layout_states.push_back(state);
     },
     13, kInvalidState, L"native.3b1468ee3e2f7f75"},
};

// Covers steps 14 to 17: the active layout, the fields of a layout, custom layout presets and
// render profiles. Two rows here have an empty text, since their failures come from a called rule
// and arrive with the generic key of the code.
const RuleCase kLayoutAndProfileRules[] = {
    {"TwoActiveLayouts",
     [](DomainSnapshot& s)
     {
         // The copied layout keeps the active flag. It also lacks scene-item layout states, which
         // step 43 would refuse, but step 14 comes first and reports the two active layouts.
         LayoutRecord other = s.layouts[0];
         other.id = L"lay_other";
         s.layouts.push_back(other);
     },
     14, kInvalidState, L"Core domain requires exactly one active layout."},
    {"ActiveLayoutOutsideActiveCollection",
     [](DomainSnapshot& s)
     {
         // The other collection owns no layout, so it needs no Replay channel scenes.
         Main(s).is_active = false;
         // The order matters: the main collection is switched off first, then copied, and the copy
         // is switched on, so one collection is active throughout the later checks. The copy also
         // gets its own scene and Default group, because steps 4 and 5 would otherwise reject it.
         // The layout still belongs to col_main, which leaves the mismatch for step 15.
         CollectionRecord other = Main(s);
         other.id = L"col_other";
         other.is_active = true;
         other.preview_scene_id = L"scn_other";
         other.program_scene_id = L"scn_other";
         s.collections.push_back(other);
         SceneRecord scene = s.scenes[0];
         scene.id = L"scn_other";
         scene.collection_id = L"col_other";
         s.scenes.push_back(scene);
         s.dynamic_source_groups.push_back({L"dsg_other", L"col_other", L"Default", 0, 0});
     },
     15, kInvalidState, L"Core active layout must belong to the active collection."},
    {"FrameRateDenominatorZero", [](DomainSnapshot& s) { s.layouts[0].frame_rate_den = 0; }, 15, kInvalidState,
     L"native.ee4c188a6af2921d"},
    {"LayoutTypeSix", [](DomainSnapshot& s) { s.layouts[0].layout_type = 6; }, 15, kInvalidState,
     L"Layout type is not part of the approved reference layout catalog."},
    {"BlankPresetId", [](DomainSnapshot& s) { s.layouts[0].codec_profile_id = L" "; }, 15, kInvalidState,
     L"native.8538383701705ecc"},
    {"MissingDestinationProfile", [](DomainSnapshot& s) { s.layouts[0].destination_profile_ids = {L"outp_gone"}; }, 15,
     kNotFound, L""},
    {"CustomVideoPresetWithWrongLayoutType",
     [](DomainSnapshot& s) {
         // The fifth value decides this row. With 5 a preset of kind 2 is refused, while
         // BoundaryValuesPass accepts the same row with 1, and 5 is accepted for a preset of kind
         // 3.
         s.custom_layout_presets.push_back({2, L"video-custom_a", L"My HD", L"1080p", 5, 1920, 1080, 30});
     },
     16, kInvalidState, L"Core custom layout preset must be normalized."},
    {"CustomPresetOfCanvasKind",
     [](DomainSnapshot& s) {
         // The kind itself is refused, so the sloppy id and the zeros behind it don't matter. The
         // answer is InvalidArgument with the generic key, unlike the InvalidState of the rows
         // around it.
         s.custom_layout_presets.push_back({1, L"x", L"X", L"Y", 5, 0, 0, 0});
     },
     16, kInvalidArgument, L""},
    {"CustomPresetIdsDuplicated",
     [](DomainSnapshot& s)
     {
         // Names and values differ, so the repeated id is the conflict. Ids need to be unique
         // within one kind: BoundaryValuesPass gives video-custom_a to a preset of kind 2 and to
         // one of kind 3 and expects no violation.
         s.custom_layout_presets.push_back({3, L"audio-custom_a", L"Voice", L"mono", 5, 0, 0, 0});
         s.custom_layout_presets.push_back({3, L"audio-custom_a", L"Music", L"stereo", 5, 0, 0, 0});
     },
     16, kInvalidState, L"Core custom layout preset id is duplicated."},
    {"RenderProfileNamesDifferInCase",
     [](DomainSnapshot& s)
     {
         // One local record is reused for both rows. push_back stores a copy, so changing id and
         // name afterwards leaves the first stored profile as Clean.
         RenderProfileRecord custom;
         custom.id = L"render_a";
         custom.name = L"Clean";
         s.render_profiles.push_back(custom);
         custom.id = L"render_b";
         custom.name = L"CLEAN";
         s.render_profiles.push_back(custom);
     },
     17, kInvalidState, L"Core render profile name is duplicated."},
    {"RenderProfileDuplicateIdWithBlankName",
     [](DomainSnapshot& s)
     {
         // The copy has two faults, an id that is already taken and a blank name. The name message
         // is expected, which pins the order of the checks inside step 17.
         RenderProfileRecord copy = s.render_profiles[0];
         copy.name = L" ";
         s.render_profiles.push_back(copy);
     },
     17, kInvalidState, L"Core render profile name must be non-empty and normalized."},
    {"CustomRenderProfileAsDefault",
     [](DomainSnapshot& s)
     {
         // The fixture's own default profile stays in place, so this is not the missing default of
         // the next row: a custom profile may not carry the default flag.
         RenderProfileRecord custom;
         custom.id = L"render_a";
         custom.name = L"Custom";
         custom.is_default = true;
         s.render_profiles.push_back(custom);
     },
     17, kInvalidState, L"native.77b0ee436fec0816"},
    {"NoDefaultRenderProfile",
     [](DomainSnapshot& s)
     {
         // The profile stays in the list but under another id and no longer as a built-in one. The
         // list is therefore not empty, and the default still counts as missing.
         s.render_profiles[0].id = L"render_other";
         s.render_profiles[0].is_built_in = false;
     },
     17, kInvalidState, L"Core default render profile is missing."},
};

// Shorthand for the fixture's first transition, trn_fade. As with Main, the list must not be empty
// and the reference must not be kept across a push_back to the same list, which is why the cases
// below copy the record first.
SavedSceneTransitionRecord& Fade(DomainSnapshot& s)
{
    return s.saved_scene_transitions.front();
}

// Covers steps 20 to 23: multiviews, the channels and panel settings that a collection must own,
// the set of transitions and the fields of one transition. Step 22 counts transitions and
// defaults, and step 23 checks single records, so a row for step 23 has to leave one default in
// place.
const RuleCase kMultiviewAndTransitionRules[] = {
    {"NoMultiview", [](DomainSnapshot& s) { s.multiviews.clear(); }, 20, kInvalidState,
     L"Core collection requires at least one multiview definition."},
    {"MultiviewWithoutOutputGroups",
     [](DomainSnapshot& s)
     {
         // The rule asks for at least one output group, so the three flags are cleared together; a
         // flag left on could satisfy it and the row would find nothing.
         s.multiviews[0].show_preview = false;
         s.multiviews[0].show_program = false;
         s.multiviews[0].show_scenes = false;
     },
     20, kInvalidState, L"Core multiview must contain at least one output group."},
    {"MultiviewGridSeven", [](DomainSnapshot& s) { s.multiviews[0].grid_mode = 7; }, 20, kInvalidState,
     L"Core multiview scene grid is not recognized."},
    {"MultiviewOrderDuplicated",
     [](DomainSnapshot& s)
     {
         // Id and name are changed so that the order, copied along with the rest, is the only
         // value the two multiviews of the collection share.
         MultiviewRecord second = s.multiviews[0];
         second.id = L"mvw_two";
         second.name = L"Second";
         s.multiviews.push_back(second);
     },
     20, kInvalidState, L"Core multiview order is duplicated in its collection."},
    {"MultiviewSceneOrderGap",
     [](DomainSnapshot& s) {
         // Orders count up from 0 without gaps, so an entry with order 1 and none with order 0 is
         // refused. The source row below uses order 0 and therefore gets as far as the lookup of
         // its missing source.
         s.multiviews[0].scenes.push_back({L"scn_main", 1});
     },
     20, kInvalidState, L"Core multiview scene order must be normalized."},
    {"MultiviewSourceMissing",
     [](DomainSnapshot& s) {
         s.multiviews[0].sources.push_back({L"src_gone", 0});
     },
     20, kNotFound, L"Core Vizir Ivuv source does not exist."},
    {"NoUnderlayChannel", [](DomainSnapshot& s) { s.underlay_channels.clear(); }, 21, kInvalidState,
     L"Core collection requires at least one underlay scene channel."},
    {"TwoOverlayPanelSettings",
     [](DomainSnapshot& s) { s.overlay_panel_settings.push_back(s.overlay_panel_settings[0]); }, 21, kInvalidState,
     L"Core collection requires exactly one overlay panel settings record."},
    {"NoTransitions", [](DomainSnapshot& s) { s.saved_scene_transitions.clear(); }, 22, kInvalidState,
     L"Core domain requires native saved scene transitions."},
    {"NoDefaultTransition", [](DomainSnapshot& s) { Fade(s).is_default = false; }, 22, kInvalidState,
     L"Core collection requires exactly one default saved scene transition."},
    {"CutWithDuration", [](DomainSnapshot& s) { Fade(s).transition_kind = 1; }, 23, kInvalidState,
     L"Core saved scene transition duration is not normalized."},
    {"QuickTransitionWithZeroQuickDuration", [](DomainSnapshot& s) { Fade(s).is_quick_transition = true; }, 23,
     kInvalidState, L"Core saved scene transition quick duration is not normalized."},
    {"SixDigitTransitionColour", [](DomainSnapshot& s) { Fade(s).color = L"#000000"; }, 23, kInvalidState,
     L"Core saved scene transition color is not normalized."},
    {"SwitchPointNaN", [](DomainSnapshot& s) { Fade(s).switch_point = std::nan(""); }, 23, kInvalidState,
     L"Core saved scene transition switch point is out of range."},
    {"ShaderPresetEighteen", [](DomainSnapshot& s) { Fade(s).shader.shader_preset = 18; }, 23, kInvalidState,
     L"Core saved scene shader transition settings are not normalized."},
    {"BrowserTransitionWithoutUrl",
     [](DomainSnapshot& s)
     {
         // Changes the kind so that the record is judged as a browser transition and then clears
         // the address, which makes the row independent of whatever address the fixture's record
         // carries.
         Fade(s).transition_kind = 10;
         Fade(s).browser.url.clear();
     },
     23, kInvalidState, L"Core saved Browser Transition settings are not normalized."},
    {"DisabledMatteKeepsLayout", [](DomainSnapshot& s) { Fade(s).stinger_matte_layout = 1; }, 23, kInvalidState,
     L"Core saved scene transition disabled Stinger track matte must not retain matte settings."},
    {"MoveCurveNaN", [](DomainSnapshot& s) { Fade(s).move.move_matched_curve = std::nan(""); }, 23, kInvalidState,
     L"Core saved scene transition Move settings must be normalized."},
    {"InactiveDefault", [](DomainSnapshot& s) { Fade(s).is_active = false; }, 23, kInvalidState,
     L"Core default saved scene transition must be active."},
    {"TransitionNameDuplicatedByCase",
     [](DomainSnapshot& s)
     {
         // The copy keeps collection and kind, the two things within which a name must be unique,
         // and FADE differs from the fixture's name in case alone. Dropping the default flag is
         // essential: two defaults would already fail step 22.
         SavedSceneTransitionRecord second = Fade(s);
         second.id = L"trn_fade_2";
         second.name = L"FADE";
         second.is_default = false;
         s.saved_scene_transitions.push_back(second);
     },
     23, kInvalidState, L"Core saved scene transition name is duplicated for its collection and kind."},
};

// Builds a trigger on scn_main with one action, leaving scope, event and action kinds at their
// defaults. BoundaryValuesPass adds it unchanged and expects no violation, so a case that edits
// one field tests that field. The action carries the id of its trigger, so changing the trigger's
// id later means changing both.
TriggerRecord SceneTrigger()
{
    TriggerRecord trigger;
    trigger.id = L"trg_a";
    trigger.collection_id = L"col_main";
    trigger.name = L"On show";
    trigger.scope_id = L"scn_main";
    TriggerActionRecord action;
    action.id = L"trga_a";
    action.trigger_id = trigger.id;
    trigger.actions.push_back(action);
    return trigger;
}

// Builds a switcher with one item for scn_main that passes as it stands. The switcher id has to be
// set before the item is filled, because the item copies it as its back reference.
AutoSwitcherRecord Switcher()
{
    AutoSwitcherRecord switcher;
    switcher.id = L"asw_a";
    switcher.collection_id = L"col_main";
    switcher.name = L"Intro";
    AutoSwitcherItemRecord item;
    item.id = L"aswi_a";
    item.auto_switcher_id = switcher.id;
    item.scene_id = L"scn_main";
    item.transition.transition_settings_duration_ms = 0; // a Cut lasts no time
    switcher.items.push_back(item);
    return switcher;
}

// Covers steps 24 to 26: transition board rules, auto switchers and triggers. The builders above
// provide valid records, and most rows spoil one value after the append, so the message points at
// that value.
const RuleCase kBoardSwitcherTriggerRules[] = {
    {"BoardRuleWithInactiveTransition",
     [](DomainSnapshot& s) {
         // The duration of 500 is acceptable and the scene exists, which leaves trn_gone as the
         // reason. The answer is NotFound rather than InvalidState, since the rule points at a
         // record that can't be used.
         s.transition_board_rules.push_back({L"tbr_a", L"col_main", L"", L"scn_main", L"trn_gone", 500});
     },
     24, kNotFound, L"Core Transition Board rule references an unavailable transition."},
    {"BoardRuleDurationTooShort",
     [](DomainSnapshot& s) {
         // 49 ms lies below the shortest accepted duration, while 500 in the rows around it and
         // 20000 in BoundaryValuesPass get through. The transition is a real one here, so the
         // lookup doesn't answer first.
         s.transition_board_rules.push_back({L"tbr_a", L"col_main", L"", L"", L"trn_fade", 49});
     },
     24, kInvalidState, L"Core Transition Board rule duration is not normalized."},
    {"BoardScenePairDuplicated",
     [](DomainSnapshot& s)
     {
         // Ids and durations differ, yet the rules collide because both describe the same step
         // from an empty scene id to scn_main. A pair of scenes may therefore have one rule,
         // however the rest of it looks.
         s.transition_board_rules.push_back({L"tbr_a", L"col_main", L"", L"scn_main", L"trn_fade", 500});
         s.transition_board_rules.push_back({L"tbr_b", L"col_main", L"", L"scn_main", L"trn_fade", 800});
     },
     24, kInvalidState, L"Core Transition Board scene pair is duplicated."},
    {"SwitcherItemOrderGap",
     [](DomainSnapshot& s)
     {
         // A single item with order 1 is already a gap, because item orders start at 0.
         s.auto_switchers.push_back(Switcher());
         s.auto_switchers[0].items[0].display_order = 1;
     },
     25, kInvalidState, L"Core Auto Switcher item order must be normalized."},
    {"SwitcherItemDurationZero",
     [](DomainSnapshot& s)
     {
         s.auto_switchers.push_back(Switcher());
         s.auto_switchers[0].items[0].duration_ms = 0;
     },
     25, kInvalidState, L"Core Auto Switcher item duration must be normalized."},
    {"SwitcherItemTransitionDurationMinusOne",
     [](DomainSnapshot& s)
     {
         // transition_duration_ms is a different field from transition_settings_duration_ms, which
         // the builder sets to 0 for a Cut. The first may not be negative; the second has to suit
         // the chosen transition, as the next row checks.
         s.auto_switchers.push_back(Switcher());
         s.auto_switchers[0].items[0].transition_duration_ms = -1;
     },
     25, kInvalidState, L"Core Auto Switcher item transition duration must be normalized."},
    {"SwitcherFadeOverrideWithOtherDuration",
     [](DomainSnapshot& s)
     {
         // Kind and name are changed together so that the override is coherent up to its duration,
         // and 300 is then the value that doesn't fit. The reference stays valid because nothing
         // is appended to the switcher after it is taken.
         s.auto_switchers.push_back(Switcher());
         SceneTransitionOverrideRecord& fade = s.auto_switchers[0].items[0].transition;
         fade.transition_kind = 2;
         fade.transition_name = L"Fade";
         fade.transition_settings_duration_ms = 300;
     },
     25, kInvalidState, L"Core Auto Switcher item transition settings must be normalized."},
    {"SwitcherOverrideEasingFive",
     [](DomainSnapshot& s)
     {
         s.auto_switchers.push_back(Switcher());
         s.auto_switchers[0].items[0].transition.transition_easing = 5;
     },
     25, kInvalidState, L""},
    {"TriggerEventOutsideScope",
     [](DomainSnapshot& s)
     {
         // The scope stays at the builder's default and the event is changed, so the pair of scope
         // and event is what gets refused, not either number alone.
         s.triggers.push_back(SceneTrigger());
         s.triggers[0].event_kind = 100;
     },
     26, kInvalidState, L"Core Trigger scope/event kind is not supported."},
    {"ApplicationTriggerUnknownEvent",
     [](DomainSnapshot& s)
     {
         // Here scope 2 with event 200 is an accepted pair, since the answer is no longer the
         // unsupported-pair message of the row above. For this pair scope_id holds an event name
         // instead of a scene id, and streaming.paused is not a known one.
         s.triggers.push_back(SceneTrigger());
         s.triggers[0].scope_kind = 2;
         s.triggers[0].event_kind = 200;
         s.triggers[0].scope_id = L"streaming.paused";
     },
     26, kInvalidState, L"native.WorkspaceSession.06132267b0c3"},
    {"TriggerActionKindUnknown",
     [](DomainSnapshot& s)
     {
         s.triggers.push_back(SceneTrigger());
         s.triggers[0].actions[0].action_kind = 2;
     },
     26, kInvalidState, L"Core Trigger action kind is not supported."},
};

// Adds a row for scn_main to one of two lists. Both lists have the same element type, so the
// conditional yields a reference to the chosen list and push_back changes the snapshot itself, not
// a copy. Any kind other than Overlay goes to the underlay list.
void AddPanelScene(DomainSnapshot& s, SceneChannelPanelKind kind, std::int64_t order)
{
    SceneChannelPanelSceneRecord row;
    row.collection_id = L"col_main";
    row.scene_id = L"scn_main";
    row.display_order = order;
    (kind == SceneChannelPanelKind::Overlay ? s.overlay_panel_scenes : s.underlay_panel_scenes).push_back(row);
}

// Covers steps 27 to 36, channels, their shared layers, panel scenes, exclusions and assignments,
// plus one row for step 21. Overlay and underlay are validated in separate steps: the same layer
// fault gives step 30 on the overlay side and 32 on the underlay side. Limits have passing
// partners in BoundaryValuesPass, such as alpha 256 against 255 and time units 0 and 3 against 1
// and 2.
const RuleCase kChannelAndPanelRules[] = {
    {"LowerCaseChannelLetter", [](DomainSnapshot& s) { s.overlay_channels[0].channel_id = L"a"; }, 27, kInvalidState,
     L"Core overlay channel id must be normalized."},
    {"ChannelLetterTwoCharacters", [](DomainSnapshot& s) { s.overlay_channels[0].channel_id = L"AB"; }, 27,
     kInvalidState, L""},
    {"OverlayTypeThree", [](DomainSnapshot& s) { s.overlay_channels[0].overlay_type = 3; }, 27, kInvalidState, L""},
    {"UnderlayLettersDuplicated",
     [](DomainSnapshot& s)
     {
         // The second channel gets a new id, name and order but keeps the letter, so the letter is
         // the only clash. UnderlayOrderDuplicated further down does the reverse: it changes the
         // letter and keeps the order.
         UnderlayChannelRecord second = s.underlay_channels[0];
         second.id = L"uch_b";
         second.name = L"Underlay B";
         second.display_order = 1;
         s.underlay_channels.push_back(second);
     },
     28, kInvalidState, L"Core underlay channel id is duplicated in its collection."},
    {"OverlayChannelWithoutLayer", [](DomainSnapshot& s) { s.overlay_channel_layers.clear(); }, 29, kInvalidState,
     L"Core overlay channel requires exactly one shared designer layer for its collection."},
    {"LayerEffectLowerCase", [](DomainSnapshot& s) { s.overlay_channel_layers[0].effect = L"fade"; }, 30, kInvalidState,
     L"Core channel layer effect is not approved by the copied DorezuzOvezorov contract."},
    {"LayerWithoutTransition", [](DomainSnapshot& s) { s.overlay_channel_layers[0].transition_id.clear(); }, 30,
     kInvalidState, L"Core channel layer transition id must reference an active native saved scene transition."},
    {"FullScreenLayerMoved", [](DomainSnapshot& s) { s.overlay_channel_layers[0].overlay_x = 10.0; }, 30, kInvalidState,
     L"Core full-screen overlay channel layer must occupy the whole shared designer canvas."},
    {"UnderlayLayerTooThin", [](DomainSnapshot& s) { s.underlay_channel_layers[0].underlay_width = 0.5; }, 32,
     kInvalidState, L"Core channel layer bounds must be finite positive geometry."},
    {"OverlayOrderDuplicated",
     [](DomainSnapshot& s)
     {
         // Keeps the order of the first channel and takes the free letter B. Had the letter stayed
         // the same, the duplicated-letter rule would compete with the one under test. B also has
         // no layer, but that is a matter for step 29.
         OverlayChannelRecord second = s.overlay_channels[0];
         second.id = L"och_b";
         second.name = L"Overlay B";
         second.channel_id = L"B";
         s.overlay_channels.push_back(second);
     },
     27, kInvalidState, L"Core overlay channel order is duplicated in its collection."},
    {"UnderlayOrderDuplicated",
     [](DomainSnapshot& s)
     {
         UnderlayChannelRecord second = s.underlay_channels[0];
         second.id = L"uch_b";
         second.name = L"Underlay B";
         second.channel_id = L"B";
         s.underlay_channels.push_back(second);
     },
     28, kInvalidState, L"Core underlay channel order is duplicated in its collection."},
    {"LayerAlphaAboveByte", [](DomainSnapshot& s) { s.overlay_channel_layers[0].alpha = 256; }, 30, kInvalidState,
     L"Core channel layer alpha is outside the approved range."},
    {"UnderlayLayerAlphaAboveByte", [](DomainSnapshot& s) { s.underlay_channel_layers[0].alpha = 256; }, 32,
     kInvalidState, L"Core channel layer alpha is outside the approved range."},
    {"LayerDurationUnitZero", [](DomainSnapshot& s) { s.overlay_channel_layers[0].duration_unit = 0; }, 30,
     kInvalidState, L"Core channel layer time unit is not supported."},
    {"LayerDurationUnitThree", [](DomainSnapshot& s) { s.overlay_channel_layers[0].duration_unit = 3; }, 30,
     kInvalidState, L"Core channel layer time unit is not supported."},
    {"LayerCutPointUnitZero", [](DomainSnapshot& s) { s.underlay_channel_layers[0].stinger_cut_point_unit = 0; }, 32,
     kInvalidState, L"Core channel layer time unit is not supported."},
    {"LayerCutPointUnitThree", [](DomainSnapshot& s) { s.overlay_channel_layers[0].stinger_cut_point_unit = 3; }, 30,
     kInvalidState, L"Core channel layer time unit is not supported."},
    {"LayerOnAnInactiveTransition",
     [](DomainSnapshot& s)
     {
         // The new transition exists and has its own name, so the layer's reference can be
         // resolved; it fails because the target is inactive. It must not be the default, since an
         // inactive default is refused in step 23, before the layers are reached.
         SavedSceneTransitionRecord off = s.saved_scene_transitions[0];
         off.id = L"trn_off";
         off.name = L"Off";
         off.is_active = false;
         off.is_default = false;
         s.saved_scene_transitions.push_back(off);
         s.underlay_channel_layers[0].transition_id = L"trn_off";
     },
     32, kInvalidState, L"Core channel layer transition id must reference an active native saved scene transition."},
    {"LayerTransitionIdPadded", [](DomainSnapshot& s) { s.overlay_channel_layers[0].transition_id = L" trn_fade"; }, 30,
     kInvalidState, L"Core channel layer transition id must reference an active native saved scene transition."},
    {"LayerRotationNaN", [](DomainSnapshot& s) { s.overlay_channel_layers[0].overlay_rotation = std::nan(""); }, 30,
     kInvalidState, L"Core channel layer bounds must be finite positive geometry."},
    {"LayerXNaN", [](DomainSnapshot& s) { s.underlay_channel_layers[0].underlay_x = std::nan(""); }, 32, kInvalidState,
     L"Core channel layer bounds must be finite positive geometry."},
    {"LayerHeightInfinite",
     [](DomainSnapshot& s) { s.underlay_channel_layers[0].underlay_height = std::numeric_limits<double>::infinity(); },
     32, kInvalidState, L"Core channel layer bounds must be finite positive geometry."},
    {"LayerHeightNaN", [](DomainSnapshot& s) { s.underlay_channel_layers[0].underlay_height = std::nan(""); }, 32,
     kInvalidState, L"Core channel layer bounds must be finite positive geometry."},
    {"PanelSettingsOfMissingCollection",
     [](DomainSnapshot& s) { s.underlay_panel_settings[0].collection_id = L"col_gone"; }, 21, kInvalidState,
     L"Core collection requires exactly one underlay panel settings record."},
    {"PanelSceneDurationZero",
     [](DomainSnapshot& s)
     {
         // The panel row is added in its valid form with order 0, and one of its durations is then
         // set to 0. The row after this one keeps the durations and starts the order at 1 instead.
         AddPanelScene(s, SceneChannelPanelKind::Overlay, 0);
         s.overlay_panel_scenes[0].in_duration_ms = 0;
     },
     34, kInvalidState, L"sceneChannel.transitionDuration.invalid"},
    {"PanelSceneOrderOne", [](DomainSnapshot& s) { AddPanelScene(s, SceneChannelPanelKind::Underlay, 1); }, 34,
     kInvalidState, L"Core scene-channel panel order must be normalized."},
    {"ExclusionOfUnlistedItemScene",
     [](DomainSnapshot& s) {
         // The passing form in BoundaryValuesPass adds the overlay panel scene and names scn_main
         // in the last field. Here that field names another scene, and the answer is NotFound.
         s.overlay_excluded_scenes.push_back({L"col_main", L"scn_main", 0, L"scn_replay_a"});
     },
     35, kNotFound, L"exclusion.validate.itemUnavailable"},
    {"AssignmentOutsidePanel",
     [](DomainSnapshot& s) {
         // Channel A exists, so the missing part is the panel row for scn_main: a scene has to be
         // listed in the panel before it can be assigned to a channel.
         s.overlay_scene_channel_assignments.push_back({L"col_main", L"scn_main", L"A", true});
     },
     36, kNotFound, L"native.e8d3ca3db39f6330"},
    {"AssignmentToMissingChannel",
     [](DomainSnapshot& s)
     {
         // The counterpart of the row above. The scene is in the panel now, and the letter B, for
         // which no overlay channel exists, is what can't be found. The two causes have different
         // texts.
         AddPanelScene(s, SceneChannelPanelKind::Overlay, 0);
         s.overlay_scene_channel_assignments.push_back({L"col_main", L"scn_main", L"B", true});
     },
     36, kNotFound, L"Core scene-channel assignment references a missing channel."},
    {"TwoUnderlayAssignments",
     [](DomainSnapshot& s)
     {
         // Both assignments are valid one by one. The expected message is the one about a single
         // active scene per collection, so the count of active rows decides, even though the two
         // rows are identical.
         AddPanelScene(s, SceneChannelPanelKind::Underlay, 0);
         s.underlay_scene_channel_assignments.push_back({L"col_main", L"scn_main", L"A", true});
         s.underlay_scene_channel_assignments.push_back({L"col_main", L"scn_main", L"A", true});
     },
     36, kInvalidState, L"Core underlay scene-channel assignment allows only one active scene per collection."},
};

// Covers steps 37 to 40: scenes, scene groups, the sources that items show and the source
// definitions. Where a fault could be seen by two steps, the row expects the earlier one.
// ReplaySourceWithCollection shows that a Replay source is refused even for col_main, an existing
// collection, so these sources are held to a rule of their own.
const RuleCase kSceneAndSourceRules[] = {
    {"LowerCaseSceneColour", [](DomainSnapshot& s) { s.scenes[0].list_color = L"#ff00ff00"; }, 37, kInvalidState,
     L"The scene colour is invalid."},
    {"SceneTransitionOfOtherCollection",
     [](DomainSnapshot& s)
     {
         // The scene uses a transition of another collection, which looks like a fault of the
         // scene in step 37. But col_elsewhere doesn't exist, so step 23 rejects the transition
         // record itself first; hence NotFound and step 23.
         SavedSceneTransitionRecord other = Fade(s);
         other.id = L"trn_elsewhere";
         other.collection_id = L"col_elsewhere";
         s.saved_scene_transitions.push_back(other);
         s.scenes[0].transition_id = L"trn_elsewhere";
     },
     23, kNotFound, L"Core saved scene transition references a missing collection."},
    {"SceneTransitionMissing", [](DomainSnapshot& s) { s.scenes[0].spotlight_transition = L"trn_gone"; }, 37,
     kInvalidState, L"Core scene transition must reference an active saved transition."},
    {"SceneTransitionDurationZero", [](DomainSnapshot& s) { s.scenes[0].transition_duration_ms = 0; }, 37,
     kInvalidArgument, L"automation.sceneTransition.durationRange"},
    {"HiddenManagedReplayScene", [](DomainSnapshot& s) { s.scenes[1].is_hidden = true; }, 37, kInvalidState,
     L"Managed Replay channel scenes must retain their managed identity and placement."},
    {"SourceReferenceOnVisibleScene",
     [](DomainSnapshot& s) { s.scenes[0].source_reference_scene_id = L"scn_replay_a"; }, 37, kInvalidState,
     L"Core scene source reference is reserved for hidden single-source scenes."},
    {"HiddenSingleSourceWithoutReference",
     [](DomainSnapshot& s)
     {
         // The mirror image of SourceReferenceOnVisibleScene: that row sets a reference on an
         // ordinary scene, this one makes a hidden single-source scene without a reference.
         // Together they require the reference exactly where the scene is of that hidden kind.
         SceneRecord copy = s.scenes[0];
         copy.id = L"scn_copy";
         copy.name = L"Copy";
         copy.is_hidden = true;
         copy.scene_type = kSceneTypeSingleSource;
         s.scenes.push_back(copy);
     },
     37, kInvalidState, L"Core hidden single-source scene requires an original scene-item reference."},
    {"SceneGroupWithoutName",
     [](DomainSnapshot& s) {
         s.scene_groups.push_back({L"scg_a", L"col_main", L" ", 0, true});
     },
     38, kInvalidState, L"Core scene group name cannot be empty."},
    {"ItemShowsSourceOfOtherCollection",
     [](DomainSnapshot& s)
     {
         // The source belongs to an unknown collection, which step 40 would refuse as well.
         // Because an item of the main collection shows it, the availability check of step 39
         // answers first.
         AddSource(s, L"src_video", 0);
         s.source_definitions.back().collection_id = L"col_elsewhere";
         AddItem(s, L"itm_video", L"src_video");
     },
     39, kInvalidState, L"A source is not available in its collection."},
    {"ReplaySourceWithCollection", [](DomainSnapshot& s) { s.source_definitions[0].collection_id = L"col_main"; }, 40,
     kInvalidState, L"A source does not have a valid collection."},
    {"ProviderKeyOfOtherType",
     [](DomainSnapshot& s)
     {
         AddSource(s, L"src_video", 0);
         s.source_definitions.back().provider_key = L"Image";
     },
     40, kInvalidState, L"Core source definition provider key does not match its source type."},
    {"DuplicateSettingKeys",
     [](DomainSnapshot& s)
     {
         // The values 1.0 and 0.5 differ, so the repeated key alone is the fault. Accepting it
         // would leave open which volume applies.
         AddSource(s, L"src_video", 0);
         s.source_definitions.back().settings = {{L"volume", SettingValue::Double(1.0)},
                                                 {L"volume", SettingValue::Double(0.5)}};
     },
     40, kInvalidState, L"Core source definition has duplicate source setting keys."},
    {"GroupVisibilityAsText",
     [](DomainSnapshot& s)
     {
         // The setting has to be stored as a boolean. The text value fails here, while the same
         // key with SettingValue::Boolean(true) passes in BoundaryValuesPass.
         AddSource(s, L"src_group", 15);
         s.source_definitions.back().settings = {{L"singleActiveSource", SettingValue::Text(L"yes")}};
     },
     40, kInvalidState, L"native.11e3c80b643e2622"},
    {"SceneSourceOfHiddenScene",
     [](DomainSnapshot& s)
     {
         // The scene scn_replay_a exists, so this isn't a dangling id. With scn_main as the target
         // the same setting gets through step 40, as SceneSourceShowingItsOwnScene shows by
         // reaching step 41.
         AddSource(s, L"src_scene", 14);
         s.source_definitions.back().settings = {{L"sceneId", SettingValue::Text(L"scn_replay_a")}};
     },
     40, kInvalidState, L"native.c35d18073b37b08b"},
};

// Adds the item together with its state for lay_main, the pair that step 43 requires. The returned
// reference lets a case spoil one geometry field in the same statement, but it points into the
// vector, so it must not be used after another state is added.
SceneItemLayoutStateRecord& AddItemWithState(DomainSnapshot& s, const wchar_t* itemId, const wchar_t* sourceId)
{
    AddItem(s, itemId, sourceId);
    SceneItemLayoutStateRecord state;
    state.layout_id = L"lay_main";
    state.scene_item_id = itemId;
    s.scene_item_layout_states.push_back(state);
    return s.scene_item_layout_states.back();
}

// A Draw item pinned to the whole 1920 by 1080 layout.
void AddDrawItem(DomainSnapshot& s)
{
    // After this call the Draw item and its state are the last elements of their lists.
    // DrawItemInsideGroup and DrawItemMoved depend on that when they edit them through back(). The
    // position keeps its default, and moving x to 1.0 is enough to break the full-layout rule.
    AddSource(s, L"src_draw", 76);
    SceneItemLayoutStateRecord& state = AddItemWithState(s, L"itm_draw", L"src_draw");
    state.alignment = 5;
    state.scale_x = 1920.0;
    state.scale_y = 1080.0;
}

// The parameters come from the default builder for the kind, so a node is complete without the
// case knowing the kind's settings. The id is fixed: two nodes from this helper share flt_a, which
// BoundaryValuesPass does with two different owners.
FilterNodeRecord Node(const wchar_t* kind, FilterNodeOwnerKind ownerKind, const wchar_t* ownerId)
{
    FilterNodeRecord node;
    node.id = L"flt_a";
    node.owner_kind = ownerKind;
    node.owner_id = ownerId;
    node.node_kind = kind;
    // This has to be an EXPECT, because ASSERT macros return without a value and can't be used in
    // a function that returns one. A kind unknown to the builder marks the test as failed here
    // instead of surfacing later as a puzzling violation.
    EXPECT_TRUE(BuildDefaultFilterParameterValues(kind, node.parameters).Succeeded());
    return node;
}

// The kinds become items in the order given, each with default parameters. An empty list is
// allowed and yields a preset without items, which is exactly what PresetWithoutItems needs.
FilterPresetRecord Preset(const wchar_t* id, const wchar_t* name, std::initializer_list<const wchar_t*> kinds)
{
    FilterPresetRecord preset;
    preset.id = id;
    preset.name = name;
    for (const wchar_t* kind : kinds)
    {
        FilterPresetItemRecord item;
        item.node_kind = kind;
        EXPECT_TRUE(BuildDefaultFilterParameterValues(kind, item.parameters).Succeeded());
        preset.items.push_back(item);
    }
    return preset;
}

// The tool settings stay at the record's defaults, which have to be valid: the cases change one of
// them at a time and expect that one to be refused.
DrawToolPresetRecord DrawTool(const wchar_t* id, const wchar_t* name)
{
    DrawToolPresetRecord preset;
    preset.id = id;
    preset.collection_id = L"col_main";
    preset.name = name;
    return preset;
}

// Covers steps 41 to 46: scene items, their layout states, filter nodes, filter presets and draw
// tools, plus one row for step 39. Rows that reach step 42 or later add items with a layout state,
// and ItemWithoutLayoutState removes one to trigger step 43.
const RuleCase kItemFilterAndDrawRules[] = {
    // A collection's items are covered by the source availability step first.
    {"ItemOfMissingSource", [](DomainSnapshot& s) { AddItemWithState(s, L"itm_a", L"src_gone"); }, 39, kInvalidState,
     L"A source is not available in its collection."},
    {"ItemOfMissingScene",
     [](DomainSnapshot& s)
     {
         // Once the item points at a scene that doesn't exist, it belongs to no collection. The
         // availability check of step 39 works per collection and passes over it, so the missing
         // scene is reported in step 41.
         AddSource(s, L"src_video", 0);
         AddItem(s, L"itm_a", L"src_video");
         s.scene_items.back().scene_id = L"scn_gone";
     },
     41, kNotFound, L"native.3f9dda9193908978"},
    {"GroupSourcePlacedTwice",
     [](DomainSnapshot& s)
     {
         // A group source may be placed once. The two items have different ids and complete layout
         // states, so the shared source is what fails.
         AddSource(s, L"src_group", 15);
         AddItemWithState(s, L"itm_a", L"src_group");
         AddItemWithState(s, L"itm_b", L"src_group");
     },
     41, kInvalidState, L"native.6bccbd2b58181f91"},
    {"SixDigitItemColour",
     [](DomainSnapshot& s)
     {
         AddSource(s, L"src_video", 0);
         AddItemWithState(s, L"itm_a", L"src_video");
         s.scene_items.back().list_color = L"#112233";
     },
     41, kInvalidState, L"native.6fa66da5544f9d7e"},
    {"NegativeBlendingMode",
     [](DomainSnapshot& s)
     {
         AddSource(s, L"src_video", 0);
         AddItemWithState(s, L"itm_a", L"src_video");
         s.scene_items.back().blending_mode = -1;
     },
     41, kInvalidState, L"Scene item blending mode is not valid."},
    {"DrawItemInsideGroup",
     [](DomainSnapshot& s)
     {
         // The group item is added first so that the parent id is real and is of a group. The Draw
         // item is the last one after AddDrawItem, so back() gives it the parent, and the refusal
         // is about Draw items and not about a bad parent.
         AddSource(s, L"src_group", 15);
         AddItemWithState(s, L"itm_group", L"src_group");
         AddDrawItem(s);
         s.scene_items.back().parent_group_item_id = L"itm_group";
     },
     41, kInvalidState, L"A Draw source must remain at the top level of its scene."},
    {"ChildOfNonGroupParent",
     [](DomainSnapshot& s)
     {
         // The parent exists in the same scene but shows src_video, which isn't a group. An item
         // can therefore have a real parent id and still be refused.
         AddSource(s, L"src_video", 0);
         AddSource(s, L"src_image", 1);
         AddItemWithState(s, L"itm_parent", L"src_video");
         AddItemWithState(s, L"itm_child", L"src_image");
         s.scene_items.back().parent_group_item_id = L"itm_parent";
     },
     41, kInvalidState, L"native.a7bb0e8cd98416e6"},
    {"SceneSourceShowingItsOwnScene",
     [](DomainSnapshot& s)
     {
         // The source shows scn_main and is placed in scn_main, so drawing the scene would need
         // the scene itself. The text is empty because the failure comes with the generic key of
         // InvalidState.
         AddSource(s, L"src_scene", 14);
         s.source_definitions.back().settings = {{L"sceneId", SettingValue::Text(L"scn_main")}};
         AddItemWithState(s, L"itm_a", L"src_scene");
     },
     41, kInvalidState, L""},
    {"TwoVisibleChildrenOfSingleActiveGroup",
     [](DomainSnapshot& s)
     {
         // The group allows one visible child, and both children are left visible.
         // BoundaryValuesPass builds the same workspace with the second child disabled and expects
         // no violation, so disabled children don't count.
         AddSource(s, L"src_group", 15);
         s.source_definitions.back().settings = {{L"singleActiveSource", SettingValue::Boolean(true)}};
         AddSource(s, L"src_video", 0);
         AddSource(s, L"src_image", 1);
         AddItemWithState(s, L"itm_group", L"src_group");
         AddItemWithState(s, L"itm_a", L"src_video");
         s.scene_items.back().parent_group_item_id = L"itm_group";
         AddItemWithState(s, L"itm_b", L"src_image");
         s.scene_items.back().parent_group_item_id = L"itm_group";
     },
     42, kInvalidState, L"native.ef91f7744d2f80ee"},
    {"LayoutStateAlignmentThree",
     [](DomainSnapshot& s)
     {
         AddSource(s, L"src_video", 0);
         AddItemWithState(s, L"itm_a", L"src_video").alignment = 3;
     },
     42, kInvalidState, L"Core scene-item layout state alignment is not valid."},
    {"LayoutStateNegativeCrop",
     [](DomainSnapshot& s)
     {
         AddSource(s, L"src_video", 0);
         AddItemWithState(s, L"itm_a", L"src_video").crop.left = -1.0;
     },
     42, kInvalidState, L"Core scene-item layout state crop is not valid."},
    {"DrawItemMoved",
     [](DomainSnapshot& s)
     {
         AddDrawItem(s);
         s.scene_item_layout_states.back().x = 1.0;
     },
     42, kInvalidState, L"native.11946ca7105ae4f0"},
    {"LayoutStateKeyDuplicated",
     [](DomainSnapshot& s) { s.scene_item_layout_states.push_back(s.scene_item_layout_states[0]); }, 42, kInvalidState,
     L"Core scene-item layout state key is duplicated."},
    {"ItemWithoutLayoutState", [](DomainSnapshot& s) { s.scene_item_layout_states.pop_back(); }, 43, kInvalidState,
     L"Core scene item is missing layout state for a collection layout."},
    {"FilterNameWithLineFeed",
     [](DomainSnapshot& s)
     {
         AddSource(s, L"src_video", 0);
         s.filter_nodes.push_back(Node(L"orvex_blur", 1, L"src_video"));
         s.filter_nodes.back().name = L"Soft\nBlur";
     },
     44, kInvalidState, L"filters.rename.invalid"},
    {"SelectedFaceBlurOnSceneItem",
     [](DomainSnapshot& s)
     {
         // The node is built as orvex_blur, so its default parameters can be created, and is then
         // relabelled. Its parameters are still those of the blur, and the row expects the refusal
         // for this kind on this owner all the same.
         s.filter_nodes.push_back(Node(L"orvex_blur", 2, L"itm_src_replay_a"));
         s.filter_nodes.back().node_kind = SelectedFaceBlurFilterKind;
     },
     44, kInvalidState, L"native.afce6e3c61b6e9e3"},
    {"FilterOwnerKindSeven",
     [](DomainSnapshot& s) { s.filter_nodes.push_back(Node(L"orvex_blur", 7, L"itm_src_replay_a")); }, 44,
     kInvalidState, L"native.b6027065ab06e15f"},
    {"FilterOfMissingScene", [](DomainSnapshot& s) { s.filter_nodes.push_back(Node(L"orvex_blur", 3, L"scn_gone")); },
     44, kNotFound, L"native.ef4157bc3864fe24"},
    {"PresetNameTooLong",
     [](DomainSnapshot& s)
     {
         // 129 letters is one over the limit; 128 pass in BoundaryValuesPass. The name is replaced
         // after the append, so the items of the preset are valid.
         s.filter_presets.push_back(Preset(L"fpr_a", L"Blur", {L"orvex_blur"}));
         s.filter_presets.back().name.assign(129, L'p');
     },
     45, kInvalidState, L"native.8cfb2838ce27fd9d"},
    {"PresetWithoutItems", [](DomainSnapshot& s) { s.filter_presets.push_back(Preset(L"fpr_a", L"Blur", {})); }, 45,
     kInvalidState, L"native.389843d4cb937a96"},
    {"PresetNamesDifferInCase",
     [](DomainSnapshot& s)
     {
         s.filter_presets.push_back(Preset(L"fpr_a", L"Blur", {L"orvex_blur"}));
         s.filter_presets.push_back(Preset(L"fpr_b", L"BLUR", {L"orvex_blur"}));
     },
     45, kInvalidState, L"Core filter preset name is duplicated for the same native filter kind."},
    {"DrawToolOfMissingCollection",
     [](DomainSnapshot& s)
     {
         s.draw_tool_presets.push_back(DrawTool(L"dtp_a", L"Pen"));
         s.draw_tool_presets.back().collection_id = L"col_gone";
     },
     46, kNotFound, L"native.5ebf054178722748"},
    {"DrawToolTwelve",
     [](DomainSnapshot& s)
     {
         // Tool 11 is the last accepted value and 12 is refused. The size limit in the next row
         // works the same way: 100.0 passes and 100.5 doesn't. Both faults give the same key, so
         // the text doesn't tell which setting was wrong.
         s.draw_tool_presets.push_back(DrawTool(L"dtp_a", L"Pen"));
         s.draw_tool_presets.back().tool = 12;
     },
     46, kInvalidState, L"native.35d75a88d112eb4e"},
    {"DrawToolSizeTooLarge",
     [](DomainSnapshot& s)
     {
         s.draw_tool_presets.push_back(DrawTool(L"dtp_a", L"Pen"));
         s.draw_tool_presets.back().tool_size_pixels = 100.5;
     },
     46, kInvalidState, L"native.35d75a88d112eb4e"},
    {"DrawToolNamesDifferInCase",
     [](DomainSnapshot& s)
     {
         s.draw_tool_presets.push_back(DrawTool(L"dtp_a", L"Pen"));
         s.draw_tool_presets.push_back(DrawTool(L"dtp_b", L"PEN"));
     },
     46, kInvalidState, L"native.d0de24955f9d882e"},
};

// The baseline for the output cases: a valid SRT output that follows the layout's render settings.
// The preset ids, recording fields and flags are cleared because the record's defaults suit other
// outputs, and values that don't belong to the kind or the render mode are refused. The other two
// profile builders start from this one, so a change here reaches them too.
OutputProfileRecord SrtProfile()
{
    OutputProfileRecord profile;
    profile.id = L"outp_srt";
    profile.collection_id = L"col_main";
    profile.name = L"SRT";
    profile.destination_name = L"SRT";
    profile.kind = 4;
    profile.srt_host = L"192.0.2.10";
    profile.srt_port = 9000;
    profile.video_preset_id.clear();
    profile.audio_preset_id.clear();
    profile.codec_profile_id.clear();
    profile.video_color_profile_id.clear();
    profile.resize_policy_id.clear();
    profile.recording_format.clear();
    profile.file_name_template.clear();
    profile.record_video = false;
    profile.record_audio = false;
    return profile;
}

// Turns the SRT baseline into a recording by clearing the endpoint fields and filling in the
// folder, format and file name. The clearing is needed: RecordingWithSrtHost shows that a leftover
// host alone makes a recording invalid.
OutputProfileRecord RecordingProfile()
{
    OutputProfileRecord profile = SrtProfile();
    profile.id = L"outp_rec";
    profile.name = L"Recording";
    profile.destination_name.clear();
    profile.kind = 2;
    profile.srt_host.clear();
    profile.srt_port = 0;
    profile.output_folder = L"/media/recordings";
    profile.recording_format = L"mkv";
    profile.file_name_template = kDefaultRecordingFileNameTemplate;
    profile.record_video = true;
    profile.record_audio = true;
    return profile;
}

// A broadcast to a typed address, with no account. For a provider that uses an account the address
// has to go and the account id has to be set, as NormalizedOutputProfilesPass does for its Twitch
// output.
OutputProfileRecord BroadcastProfile()
{
    OutputProfileRecord profile = SrtProfile();
    profile.id = L"outp_live";
    profile.name = L"Live";
    profile.destination_name = L"Live";
    profile.kind = 1;
    profile.srt_host.clear();
    profile.srt_port = 0;
    profile.broadcast_provider_subtype = L"CustomRtmp";
    profile.target_url = L"rtmp://ingest.example.net/live";
    return profile;
}

// A connected Twitch account that passes the account checks.
void AddTwitchAccount(DomainSnapshot& s)
{
    BroadcastAccountRecord account;
    account.id = L"bacct_twitch";
    account.name = L"Twitch";
    account.subtype = L"TwitchAccount";
    account.provider_account_id = L"1001";
    account.provider_refresh_token_secret_id = L"sec_twitch_refresh";
    s.broadcast_accounts.push_back(account);
}

// The first built-in default render profile meant for the output.
void AddDefaultRenderProfileFor(DomainSnapshot& s, const OutputProfileRecord& output)
{
    // Searches the seed catalog in order and appends the first default profile that suits the
    // output, so callers can read it from render_profiles.back(). Kind and other fields of the
    // output must be set before the call, since they decide the match. The output itself isn't
    // added to the snapshot.
    const std::vector<BroadcastProviderOptionRecord> providers = BuildBroadcastProviderCatalog();
    for (const RenderProfileRecord& profile : BuildSeedRenderProfileCatalog())
    {
        if (profile.is_default && RenderProfileAppliesToOutput(profile, output, providers))
        {
            s.render_profiles.push_back(profile);
            return;
        }
    }
    // FAIL returns from this helper only. The calling case goes on with no profile added, but the
    // test is already marked as failed.
    FAIL() << "no default render profile suits the output";
}

// Custom render settings from built-in presets; the video preset suits the output.
void UseCustomRenderSettings(OutputProfileRecord& profile)
{
    // Switches the output to its own render settings and fills in the five preset ids. The saved
    // profile id is emptied because the two modes exclude each other. Call this after the kind of
    // output is set: the video preset is chosen to suit it.
    profile.render_settings_mode = kOutputRenderDirectSettings;
    profile.render_profile_id.clear();
    const std::vector<LayoutPresetOptionRecord> catalog = BuildLayoutPresetCatalog();
    const std::vector<BroadcastProviderOptionRecord> providers = BuildBroadcastProviderCatalog();
    // Returns the id of the first catalog entry of the wanted kind. When mustSuit is true, entries
    // that don't apply to the output are skipped. If nothing matches it returns an empty string,
    // which shows up later as a validation failure and not here.
    const auto first = [&](LayoutPresetOptionKind kind, bool mustSuit)
    {
        for (const LayoutPresetOptionRecord& option : catalog)
        {
            if (option.kind == kind && (!mustSuit || LayoutPresetAppliesToOutput(option, profile, providers)))
            {
                return option.id;
            }
        }
        return std::wstring();
    };
    profile.video_preset_id = first(LayoutPresetOptionKind::VideoPreset, true);
    profile.audio_preset_id = first(LayoutPresetOptionKind::AudioPreset, false);
    profile.codec_profile_id = first(LayoutPresetOptionKind::CodecProfile, false);
    profile.video_color_profile_id = first(LayoutPresetOptionKind::VideoColorProfile, false);
    profile.resize_policy_id = first(LayoutPresetOptionKind::ResizePolicy, false);
}

// Rows for step 19, the output profiles. They append a profile and then edit output_profiles[0],
// which is the appended one because the fixture has no outputs of its own. Adding an output to the
// fixture would silently redirect these edits. In general a value that is unusable tends to give
// InvalidArgument, and a leftover that belongs to another kind or mode InvalidState.
const RuleCase kOutputProfileRules[] = {
    {"OutputKindSeven",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].kind = 7;
     },
     19, kInvalidState, L"Core output profile kind is not supported."},
    {"SrtWithBroadcastDelay",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].stream_delay_ms = 20001;
     },
     19, kInvalidState, L"Core non-Broadcast output profile contains Broadcast-only state."},
    {"LayoutRenderWithPresetIds",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].video_preset_id = L"video-layout-hd30";
     },
     19, kInvalidState, L"Core output profile layout-render preset ids must be empty."},
    {"SavedRenderProfileMarker",
     [](DomainSnapshot& s)
     {
         // Mode 1 asks for a saved render profile. A suitable default is added, so finding one is
         // not the problem; render_profile_id still has its default value, which isn't the id of a
         // stored profile. SavedRenderModeWithoutDefault covers the case with no default to find.
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].render_settings_mode = 1;
         AddDefaultRenderProfileFor(s, s.output_profiles[0]);
     },
     19, kInvalidState, L"Core output profile render profile id must reference a saved render profile."},
    {"NdiDeviceWithLeadingSpace",
     [](DomainSnapshot& s)
     {
         // Two faults again: the device id is padded, and this kind may not have a device at all.
         // The padding is reported first; the next row removes the space and gets the other
         // message.
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].kind = 5;
         s.output_profiles[0].audio_output_device_id = L" speakers";
     },
     19, kInvalidState, L"Core output profile audio output device id must be normalized."},
    {"NdiWithOtherDevice",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].kind = 5;
         s.output_profiles[0].audio_output_device_id = L"speakers";
     },
     19, kInvalidState, L"Core output profile audio output device belongs only to external-monitor output."},
    {"MonitorWithAlpha",
     [](DomainSnapshot& s)
     {
         // The display is filled in because a monitor output without one fails by itself, as
         // MonitorWithoutDisplay shows. That leaves the alpha mode, which the NDI output in
         // BoundaryValuesPass may carry.
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].kind = 3;
         s.output_profiles[0].alpha_channel_mode = L"Straight";
         s.output_profiles[0].monitor_id = L"display-1";
     },
     19, kInvalidState, L"Core output profile alpha-channel mode belongs only to NDI output."},
    {"ProgramFeedWithTarget",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].feed_target_id = L"scn_main";
     },
     19, kInvalidState, L"Core output profile non-target feeds cannot carry a target id."},
    {"SceneFeedOfManagedScene",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].feed_kind = 3;
         s.output_profiles[0].feed_target_id = L"scn_replay_a";
     },
     19, kInvalidState, L"native.a0dd15b804937268"},
    {"TracksOutOfOrder",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].audio_tracks[0].track_number = 2;
     },
     19, kInvalidState, L"native.3f35876a197b1842"},
    {"LowerCaseBusLetter",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].audio_tracks[0].assignment_kind = kAudioTrackAssignmentFixedBus;
         s.output_profiles[0].audio_tracks[0].assignment_id = L"a";
     },
     19, kInvalidState, L"native.23b4bf9a95907b2f"},
    {"AudioOffWithTracks",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].include_audio = false;
     },
     19, kInvalidState, L"native.a02f54ee0d67f83e"},
    {"OutputNamesDifferInCase",
     [](DomainSnapshot& s)
     {
         // Both outputs have the same kind and collection, and their names differ in case alone.
         // The second needs its own id so that the name is the clash.
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[1].id = L"outp_srt_2";
         s.output_profiles[1].name = L"srt";
     },
     19, kInvalidState, L"native.4b596fbe09fc2832"},
    {"FeedKindNine",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].feed_kind = 9;
     },
     19,
     kInvalidArgument,
     {}},
    {"MultiviewFeed",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].feed_kind = 5;
     },
     19, kInvalidState, L"native.2a3d04d5faa330d0"},
    {"SceneFeedTargetWithSpaces",
     [](DomainSnapshot& s)
     {
         // Feed ids are compared as stored and not trimmed: scn_main with spaces around it is not
         // found, although the scene exists.
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].feed_kind = 3;
         s.output_profiles[0].feed_target_id = L" scn_main ";
     },
     19, kNotFound, L"Core output profile scene feed target is invalid."},
    {"TrackDelayTooLong",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].audio_tracks[0].delay_ms = 5001;
     },
     19, kInvalidArgument, L"native.74b3e4c988629d1d"},
    {"SrtHostHoldingPassphrase",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].srt_host = L"srt://192.0.2.10:9000?passphrase=0123456789";
     },
     19, kInvalidArgument, L"srt.address.passphrase.editor.required"},
    {"SixtyFiveTracks",
     [](DomainSnapshot& s)
     {
         // Growing the list to 65 entries exceeds the permitted number of tracks. The added tracks
         // have default values, and the key of the track count is expected rather than one about a
         // single track.
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].audio_tracks.resize(65);
     },
     19, kInvalidArgument, L"native.c2bb363bce5d6b8f.WorkspaceSession.NormalizeOutputAudioTracks"},
    {"BusLetterI",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].audio_tracks[0].assignment_kind = kAudioTrackAssignmentFixedBus;
         s.output_profiles[0].audio_tracks[0].assignment_id = L"I";
     },
     19,
     kInvalidArgument,
     {}},
    {"BroadcastDelayZero",
     [](DomainSnapshot& s)
     {
         // The delay is checked even though this row doesn't switch it on, and 0 gives
         // InvalidState. EnabledDelayTooShort sets the switch and a delay of 999, and then the
         // answer is InvalidArgument with another key.
         s.output_profiles.push_back(BroadcastProfile());
         s.output_profiles[0].stream_delay_ms = 0;
     },
     19, kInvalidState, L"Core Broadcast delay is outside the native range."},
    {"RecordingRelativeFolder",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(RecordingProfile());
         s.output_profiles[0].output_folder = L"recordings";
     },
     19, kInvalidState, L"native.WorkspaceSession.929761ef18d3"},
    {"RecordingFormatUpperCase",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(RecordingProfile());
         s.output_profiles[0].recording_format = L"MKV";
     },
     19, kInvalidState, L"native.WorkspaceSession.58d274177279"},
    {"WavWithRemux",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(RecordingProfile());
         s.output_profiles[0].recording_format = L"wav";
         s.output_profiles[0].automatically_remux_to_mp4 = true;
     },
     19, kInvalidState, L"native.e081336858a73776"},
    {"RecordingWithSrtHost",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(RecordingProfile());
         s.output_profiles[0].srt_host = L"127.0.0.1";
     },
     19, kInvalidState, L"Recording output contains endpoint-only settings."},
    {"BroadcastWithoutProvider",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(BroadcastProfile());
         s.output_profiles[0].broadcast_provider_subtype.clear();
     },
     19, kInvalidArgument, L"native.a42609a4f57b5a68"},
    {"BroadcastUnknownProvider",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(BroadcastProfile());
         s.output_profiles[0].broadcast_provider_subtype = L"NoSuchPlatform";
     },
     19, kInvalidArgument, L"native.1fe915ee0120419e"},
    {"AccountProviderWithoutAccount",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(BroadcastProfile());
         s.output_profiles[0].broadcast_provider_subtype = L"TwitchAccount";
     },
     19, kInvalidArgument, L"Select a connected Twitch Account."},
    {"AccountOfAnotherProvider",
     [](DomainSnapshot& s)
     {
         // The account exists but is a Twitch one, while the output asks for Kick. An account of
         // the wrong provider is treated like one that isn't there, hence NotFound and not
         // InvalidArgument.
         AddTwitchAccount(s);
         s.output_profiles.push_back(BroadcastProfile());
         s.output_profiles[0].broadcast_provider_subtype = L"KickAccount";
         s.output_profiles[0].broadcast_account_id = L"bacct_twitch";
     },
     19, kNotFound, L"The selected Kick Account is unavailable. Reconnect it and try again."},
    {"CustomRtmpWithRtmpsAddress",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(BroadcastProfile());
         s.output_profiles[0].target_url = L"rtmps://ingest.example.net/live";
     },
     19, kInvalidArgument, L"native.0ee703404a303d1a"},
    {"BroadcastWithoutAddress",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(BroadcastProfile());
         s.output_profiles[0].target_url.clear();
     },
     19, kInvalidArgument, L"native.c34cab43cfaa65a4"},
    {"BroadcastBindAddressOfOtherFamily",
     [](DomainSnapshot& s)
     {
         // The bind address is a proper IPv4 address, but the output is set to family 6. Each
         // value is fine alone; their combination is refused.
         s.output_profiles.push_back(BroadcastProfile());
         s.output_profiles[0].network_ip_family = 6;
         s.output_profiles[0].network_bind_ip_address = L"192.0.2.1";
     },
     19, kInvalidArgument, L"native.118b1616a6f79012"},
    {"MissingSavedRenderProfile",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].render_settings_mode = 1;
         s.output_profiles[0].render_profile_id = L"render-gone";
     },
     19, kNotFound, L"native.6750c50c53c9b6b5.WorkspaceSession.ValidateOutputRenderProfileReference"},
    {"SavedRenderProfileOfAnotherOutputType",
     [](DomainSnapshot& s)
     {
         // The recording serves only to pick a render profile that suits recordings; it is not
         // added to the snapshot. The SRT output then refers to that profile by a valid id, so the
         // lookup succeeds and the mismatch of output types is what fails.
         OutputProfileRecord recording = RecordingProfile();
         AddDefaultRenderProfileFor(s, recording);
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].render_settings_mode = 1;
         s.output_profiles[0].render_profile_id = s.render_profiles.back().id;
     },
     19, kInvalidState, L"native.9cfc5d8f146d0467"},
    {"SavedRenderModeWithoutDefault",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].render_settings_mode = 1;
         s.output_profiles[0].render_profile_id.clear();
     },
     19, kNotFound, L"native.a522b7729e1230ea"},
    {"RecordingSavedRenderModeWithoutDefault",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(RecordingProfile());
         s.output_profiles[0].render_settings_mode = 1;
     },
     19, kNotFound, L"native.880521177298187c"},
    {"EnabledDelayTooShort",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(BroadcastProfile());
         s.output_profiles[0].stream_delay_enabled = true;
         s.output_profiles[0].stream_delay_ms = 999;
     },
     19, kInvalidArgument, L"native.cc8d5f1bba3c5c62"},
    {"BackupFormatAvi",
     [](DomainSnapshot& s)
     {
         // This and the next two rows spoil the backup recording settings without switching the
         // backup on, so these settings must be valid even while they are unused.
         s.output_profiles.push_back(BroadcastProfile());
         s.output_profiles[0].broadcast_backup_recording_format = L"avi";
     },
     19, kInvalidArgument, L"native.a0c7f95ca232feab"},
    {"BackupSegmentationTwo",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(BroadcastProfile());
         s.output_profiles[0].broadcast_backup_segmentation_mode = 2;
     },
     19, kInvalidArgument, L"native.c7afc2a00a9f0e03"},
    {"BackupChunkSixMinutes",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(BroadcastProfile());
         s.output_profiles[0].broadcast_backup_chunk_duration_minutes = 6;
     },
     19, kInvalidArgument, L"native.d7ef819f3cbe7a47"},
    {"SrtWithBroadcastProvider",
     [](DomainSnapshot& s)
     {
         // First of a group of rows that share one message. They leave behind or omit something
         // around the endpoint: a provider, a destination name, an account, an address, a protocol
         // or a marking flag that doesn't go with the kind. The case name is the only hint to the
         // cause when one of them fails.
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].broadcast_provider_subtype = L"CustomRtmp";
     },
     19, kInvalidState, L"Core output profile endpoint state must be normalized."},
    {"SrtWithoutDestinationName",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].destination_name.clear();
     },
     19, kInvalidState, L"Core output profile endpoint state must be normalized."},
    {"AccountOnProviderWithoutAccounts",
     [](DomainSnapshot& s)
     {
         AddTwitchAccount(s);
         s.output_profiles.push_back(BroadcastProfile());
         s.output_profiles[0].broadcast_account_id = L"bacct_twitch";
     },
     19, kInvalidState, L"Core output profile endpoint state must be normalized."},
    {"AccountBroadcastKeepsTypedAddress",
     [](DomainSnapshot& s)
     {
         // Account and provider match, so the typed address kept from BroadcastProfile is the
         // leftover. NormalizedOutputProfilesPass clears target_url for the same kind of output
         // and passes.
         AddTwitchAccount(s);
         s.output_profiles.push_back(BroadcastProfile());
         s.output_profiles[0].broadcast_provider_subtype = L"TwitchAccount";
         s.output_profiles[0].broadcast_account_id = L"bacct_twitch";
     },
     19, kInvalidState, L"Core output profile endpoint state must be normalized."},
    {"BroadcastProtocolOtherThanProviders",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(BroadcastProfile());
         s.output_profiles[0].streaming_protocol = static_cast<std::int32_t>(OutputStreamingProtocol::Rtmps);
     },
     19, kInvalidState, L"Core output profile endpoint state must be normalized."},
    {"RecordingWithDestinationAddress",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(RecordingProfile());
         s.output_profiles[0].target_url = L"rtmp://ingest.example.net/live";
     },
     19, kInvalidState, L"Core output profile endpoint state must be normalized."},
    {"SrtWithMarking",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].manual_marking_enabled = true;
     },
     19, kInvalidState, L"Core output profile endpoint state must be normalized."},
    {"CustomRenderWithPaddedVideoPreset",
     [](DomainSnapshot& s)
     {
         // The preset chosen by the helper is valid, and one trailing space makes it unknown:
         // preset ids are matched exactly, without trimming. The resize policy row does the same
         // with a leading space.
         s.output_profiles.push_back(SrtProfile());
         UseCustomRenderSettings(s.output_profiles[0]);
         s.output_profiles[0].video_preset_id += L" ";
     },
     19, kInvalidArgument, L"native.aff5b15ab7162088"},
    {"CustomRenderWithUnknownAudioPreset",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(SrtProfile());
         UseCustomRenderSettings(s.output_profiles[0]);
         s.output_profiles[0].audio_preset_id = L"audio-none";
     },
     19, kInvalidArgument, L"native.f32f558bd463621d"},
    {"RecordingCustomRenderWithPaddedResizePolicy",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(RecordingProfile());
         UseCustomRenderSettings(s.output_profiles[0]);
         s.output_profiles[0].resize_policy_id = L" " + s.output_profiles[0].resize_policy_id;
     },
     19, kInvalidArgument, L"native.a0bc67ec771f5cd2"},
    {"RecordingAlphaFollowingLayout",
     [](DomainSnapshot& s)
     {
         // This recording follows the layout's render settings, and in that mode an alpha channel
         // is refused. With custom render settings the same value passes in
         // NormalizedOutputProfilesPass.
         s.output_profiles.push_back(RecordingProfile());
         s.output_profiles[0].alpha_channel_mode = L"Straight";
     },
     19, kInvalidArgument, L"native.aff5b15ab7162088"},
    {"MonitorWithoutDisplay",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].kind = 3;
     },
     19, kInvalidArgument, L"native.7c9907ea340bf412"},
    {"SrtWithoutPort",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].srt_port = 0;
     },
     19, kInvalidArgument, L"native.a72b099580aba1ab"},
    {"SrtEncryptionWithoutPassphrase",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].srt_encryption_key_length = 16;
     },
     19, kInvalidArgument, L"native.91085bc2459cd209"},
    {"RistFifoNotPowerOfTwo",
     [](DomainSnapshot& s)
     {
         // Host and port are filled in so that the buffer size is reached. 48 lies between the
         // powers 32 and 64, so it fails the power-of-two rule without being an odd or a zero
         // size.
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].kind = 9;
         s.output_profiles[0].rist_host = L"192.0.2.20";
         s.output_profiles[0].rist_port = 5000;
         s.output_profiles[0].rist_fifo_size = 48;
     },
     19, kInvalidArgument, L"native.4738d22d77ab6241"},
    {"UdpListener",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].kind = 10;
         s.output_profiles[0].network_host = L"239.0.0.1";
         s.output_profiles[0].network_port = 5000;
         s.output_profiles[0].network_mode = 2;
     },
     19, kInvalidArgument, L"native.0ce7bd5e9f484c39"},
    {"DeckLinkWithoutDevice",
     [](DomainSnapshot& s)
     {
         s.output_profiles.push_back(SrtProfile());
         s.output_profiles[0].kind = 6;
     },
     19, kInvalidArgument, L"Select an output device for this external output."},
    {"RecordingAudioFlagMismatch",
     [](DomainSnapshot& s)
     {
         // The recording format stays mkv and the video flag stays set; switching the audio flag
         // off alone leaves the profile inconsistent.
         s.output_profiles.push_back(RecordingProfile());
         s.output_profiles[0].record_audio = false;
     },
     19, kInvalidState, L"native.96764a0cab21362c"},
};

// A table runs only through a line like this one, so a new table needs its own. GoogleTest joins
// prefix, suite, test and case name, for example
// Collections/WorkspaceRuleTest.ReportsTheBrokenRule/NoCollections, which can be used as a filter.
// The prefixes must differ, as the suite is the same each time.
INSTANTIATE_TEST_SUITE_P(Collections, WorkspaceRuleTest, testing::ValuesIn(kCollectionRules),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(GroupsAndContent, WorkspaceRuleTest, testing::ValuesIn(kGroupAndContentRules),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(MultiviewsAndTransitions, WorkspaceRuleTest, testing::ValuesIn(kMultiviewAndTransitionRules),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(BoardSwitchersTriggers, WorkspaceRuleTest, testing::ValuesIn(kBoardSwitcherTriggerRules),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(ChannelsAndPanels, WorkspaceRuleTest, testing::ValuesIn(kChannelAndPanelRules),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(ScenesAndSources, WorkspaceRuleTest, testing::ValuesIn(kSceneAndSourceRules),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(ItemsFiltersAndDrawTools, WorkspaceRuleTest, testing::ValuesIn(kItemFilterAndDrawRules),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(OutputProfiles, WorkspaceRuleTest, testing::ValuesIn(kOutputProfileRules),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(LayoutsAndProfiles, WorkspaceRuleTest, testing::ValuesIn(kLayoutAndProfileRules),
                         [](const auto& info) { return std::string(info.param.name); });

// The ground on which the tables stand: if the untouched workspace broke a rule, the rows for
// later steps would report that rule instead of their own. When many rows fail at once, look at
// this test first.
TEST(WorkspaceValidationTest, MinimalWorkspacePasses)
{
    const DomainSnapshot snapshot = MinimalValidWorkspace();
    const auto violation = FindWorkspaceRuleViolation(snapshot);
    EXPECT_FALSE(violation.has_value()) << (violation ? violation->step : 0) << " "
                                        << std::string(FailureText(violation->failure).begin(),
                                                       FailureText(violation->failure).end());
    // Success has to be blank in all its text fields, so a caller can't pick up a stale message or
    // key from a passing validation.
    const CoreResult result = ValidateInSession(snapshot);
    EXPECT_EQ(result.code, CoreErrorCode::Ok);
    EXPECT_TRUE(result.message.empty());
    EXPECT_TRUE(result.detail.empty());
    EXPECT_TRUE(result.messageKey.empty());
}

// Covers five valid outputs side by side: SRT with custom render settings, SRT with a saved render
// profile, a recording with alpha, a broadcast to a typed address and one through an account. Ids
// and names are kept distinct, since equal names of one kind are refused.
TEST(WorkspaceValidationTest, NormalizedOutputProfilesPass)
{
    DomainSnapshot snapshot = MinimalValidWorkspace();
    AddTwitchAccount(snapshot);
    OutputProfileRecord custom = SrtProfile();
    UseCustomRenderSettings(custom);
    OutputProfileRecord saved = SrtProfile();
    saved.id = L"outp_srt_saved";
    saved.name = L"SRT Saved";
    saved.destination_name = saved.name;
    saved.render_settings_mode = kOutputRenderSavedProfile;
    // Adds a matching default profile to the snapshot and then refers to it by id. Reading back()
    // right away matters, as it is the profile just appended.
    AddDefaultRenderProfileFor(snapshot, saved);
    saved.render_profile_id = snapshot.render_profiles.back().id;
    OutputProfileRecord recording = RecordingProfile();
    UseCustomRenderSettings(recording);
    // The alpha mode is allowed because UseCustomRenderSettings ran on this profile just before;
    // RecordingAlphaFollowingLayout shows the refusal without it.
    recording.alpha_channel_mode = L"Straight";
    OutputProfileRecord server = BroadcastProfile();
    server.broadcast_backup_recording_enabled = true;
    server.broadcast_backup_recording_folder = L"/media/backups";
    server.manual_marking_enabled = true;
    OutputProfileRecord account = BroadcastProfile();
    account.id = L"outp_twitch";
    account.name = L"Twitch";
    account.destination_name = account.name;
    account.broadcast_provider_subtype = L"TwitchAccount";
    account.broadcast_account_id = L"bacct_twitch";
    account.target_url.clear();
    // The list is filled last because it stores copies; a change to one of the local profiles
    // after this line would not reach the snapshot.
    snapshot.output_profiles = {custom, saved, recording, server, account};
    const auto violation = FindWorkspaceRuleViolation(snapshot);
    EXPECT_FALSE(violation.has_value()) << (violation ? violation->step : 0) << " "
                                        << std::string(FailureText(violation->failure).begin(),
                                                       FailureText(violation->failure).end());
}

TEST(WorkspaceValidationTest, EmptySnapshotGivesTheGenericConflictSentence)
{
    // A new session starts with an empty state.
    WorkspaceSession session;
    const CoreResult result = session.ValidateState();
    EXPECT_EQ(result.code, CoreErrorCode::InvalidState);
    EXPECT_EQ(result.messageKey, L"native.CoreTypes.32c3a9ee6601");

    // Uses the session that has just failed. Restoring a snapshot replaces its whole state, and
    // the earlier failure must not stick.
    session.RestoreSnapshot(MinimalValidWorkspace());
    EXPECT_TRUE(session.ValidateState().Succeeded());
}

// The tables compare just the key of a keyed failure. This test follows one such failure through
// the session and checks that code, key and English sentence arrive together in the result.
TEST(WorkspaceValidationTest, KeyedFailureCarriesItsKeyAndEnglishText)
{
    DomainSnapshot snapshot = MinimalValidWorkspace();
    Main(snapshot).assets_directory = L"rel/dir";
    const CoreResult result = ValidateInSession(snapshot);
    EXPECT_EQ(result.code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(result.messageKey, L"collection.assets.invalidState");
    EXPECT_EQ(result.message,
              L"The collection assets folder is invalid. Edit the collection and choose a folder again.");
}

// The later step's fault is written first on purpose: the result must follow the order of the
// steps, not the order in which the snapshot was edited.
TEST(WorkspaceValidationTest, EarlierStepWinsOverLaterOne)
{
    DomainSnapshot snapshot = MinimalValidWorkspace();
    snapshot.layouts[0].frame_rate_den = 0;       // step 15
    Main(snapshot).assets_directory = L"rel/dir"; // step 4
    const auto violation = FindWorkspaceRuleViolation(snapshot);
    ASSERT_TRUE(violation.has_value());
    EXPECT_EQ(violation->step, 4);
}

// The names First and Second differ, so the repeated id is the only conflict. The failure's detail
// field has to carry the offending id, which the rule tables don't check.
TEST(WorkspaceValidationTest, EarlierRecordOfADuplicatePairIsNamed)
{
    DomainSnapshot snapshot = MinimalValidWorkspace();
    AddSource(snapshot, L"src_media", 81);
    AddTemplate(snapshot, L"dmt_a", L"src_media", L"First");
    AddTemplate(snapshot, L"dmt_a", L"src_media", L"Second");
    const auto violation = FindWorkspaceRuleViolation(snapshot);
    ASSERT_TRUE(violation.has_value());
    EXPECT_EQ(violation->failure.key, L"native.b451869debb93f5b");
    EXPECT_EQ(violation->failure.detail, L"dmt_a");
}

// The accepting side of the limits in the tables. The cases sit at the last permitted value or in
// a combination that looks close to a refused one, so a rule that became too strict fails here.
TEST(WorkspaceValidationTest, BoundaryValuesPass)
{
    // The lambdas have no names, so the loop below reports a failing one by its position, counted
    // from 0. Appending at the end keeps the numbers of the existing cases.
    const std::function<void(DomainSnapshot&)> passing[] = {
        [](DomainSnapshot& s) { Main(s).transition_duration_seed_ms = 1; },
        [](DomainSnapshot& s) { Main(s).transition_duration_seed_ms = 60000; },
        [](DomainSnapshot& s) { Main(s).instant_replay_maximum_seconds = 600; },
        [](DomainSnapshot& s) { Main(s).brand_font.assign(256, L'F'); },
        [](DomainSnapshot& s)
        {
            Main(s).use_floating_ui = true;
            Main(s).use_glass_blur = true;
        },
        [](DomainSnapshot& s) { Main(s).assets_directory = L"/media/assets"; },
        [](DomainSnapshot& s)
        {
            s.output_profiles.push_back(SrtProfile());
            s.output_profiles.push_back(RecordingProfile());
            // The NDI output keeps the name SRT of the first profile and still passes, while two
            // outputs of kind 4 with that name are refused in the tables. It needs a new id all
            // the same.
            OutputProfileRecord ndi = SrtProfile();
            ndi.id = L"outp_ndi";
            ndi.kind = 5;
            ndi.alpha_channel_mode = L"Straight";
            s.output_profiles.push_back(ndi);
        },
        // A Draw item of a centre-and-fit scene keeps its full-layout geometry without bounds.
        [](DomainSnapshot& s)
        {
            s.scenes[0].center_and_fit = true;
            AddDrawItem(s);
        },
        [](DomainSnapshot& s)
        {
            // Validation sees the final values only: the second preset ends up with a 128-letter
            // name, the longest allowed, and the tool preset with tool 11 and size 100.0, the
            // upper limits, and an alpha of -100.0.
            AddSource(s, L"src_video", 0);
            s.filter_nodes.push_back(Node(L"orvex_blur", 1, L"src_video"));
            s.filter_nodes.push_back(Node(L"orvex_audio_gain", 4, L"input-1"));
            s.filter_presets.push_back(Preset(L"fpr_a", L"Blur", {L"orvex_blur", L"orvex_crop"}));
            s.filter_presets.push_back(Preset(L"fpr_b", L"BLUR", {L"orvex_blur"}));
            s.filter_presets.back().owner_kind = 2;
            s.filter_presets.back().name.assign(128, L'p');
            s.draw_tool_presets.push_back(DrawTool(L"dtp_a", L"Pen"));
            s.draw_tool_presets.back().tool = 11;
            s.draw_tool_presets.back().tool_alpha_percent = -100.0;
            s.draw_tool_presets.back().tool_size_pixels = 100.0;
        },
        [](DomainSnapshot& s)
        {
            AddSource(s, L"src_group", 15);
            s.source_definitions.back().settings = {{L"singleActiveSource", SettingValue::Boolean(true)}};
            AddSource(s, L"src_video", 0);
            AddSource(s, L"src_image", 1);
            AddItemWithState(s, L"itm_group", L"src_group");
            AddItemWithState(s, L"itm_a", L"src_video");
            s.scene_items.back().parent_group_item_id = L"itm_group";
            AddItemWithState(s, L"itm_b", L"src_image");
            s.scene_items.back().parent_group_item_id = L"itm_group";
            s.scene_items.back().is_enabled = false;
        },
        [](DomainSnapshot& s)
        {
            s.auto_switchers.push_back(Switcher());
            s.triggers.push_back(SceneTrigger());
            s.transition_board_rules.push_back({L"tbr_a", L"col_main", L"", L"", L"trn_fade", 20000});
        },
        [](DomainSnapshot& s)
        {
            // The scene is listed in the panel first, because assignments of unlisted scenes are
            // refused. The assignment ends up with channel A, the letter of the fixture's overlay
            // channel.
            AddPanelScene(s, SceneChannelPanelKind::Overlay, 0);
            s.overlay_scene_channel_assignments.push_back({L"col_main", L"scn_main", L"a", true});
            s.overlay_scene_channel_assignments.back().channel_id = L"A";
            s.overlay_excluded_scenes.push_back({L"col_main", L"scn_main", 0, L"scn_main"});
        },
        [](DomainSnapshot& s)
        {
            s.dynamic_source_groups.push_back({L"dsg_all", L"col_main", L"Show All", 1, 2});
            s.dynamic_source_groups.push_back({L"dsg_one", L"col_main", L"Show One", 2, 1});
        },
        [](DomainSnapshot& s)
        {
            // Two groups with order 0 are fine because their owners differ. Under one owner the
            // second would have to be 1.
            AddContentGroup(s, L"dcg_a", L"scn_main", L"First", 0);
            AddContentGroup(s, L"dcg_b", L"Scene", L"Second", 0);
        },
        [](DomainSnapshot& s)
        {
            AddSource(s, L"src_media", 81);
            AddTemplate(s, L"dmt_a", L"src_media", L"Lower third");
            s.dynamic_media_templates.back().template_id.assign(512, L't');
        },
        // The edges of the channel layer ranges.
        [](DomainSnapshot& s)
        {
            // Each value is the neighbour of a refused one or a permitted extreme: alpha 255 and
            // 0, units 1 and 2, and sizes of exactly 1.0 where 0.5 is refused. The position of
            // -5.0 shows that an underlay layer may start outside the canvas.
            s.overlay_channel_layers[0].alpha = 255;
            s.underlay_channel_layers[0].alpha = 0;
            s.overlay_channel_layers[0].duration_unit = 2;
            s.overlay_channel_layers[0].stinger_cut_point_unit = 1;
            s.underlay_channel_layers[0].duration_unit = 1;
            s.underlay_channel_layers[0].stinger_cut_point_unit = 2;
            s.underlay_channel_layers[0].underlay_x = -5.0;
            s.underlay_channel_layers[0].underlay_width = 1.0;
            s.underlay_channel_layers[0].underlay_height = 1.0;
        },
        [](DomainSnapshot& s)
        {
            s.custom_layout_presets.push_back({2, L"video-custom_a", L"My HD", L"1080p", 1, 1920, 1080, 30});
            s.custom_layout_presets.push_back({3, L"video-custom_a", L"My Voice", L"mono", 5, 0, 0, 0});
        },
    };
    for (std::size_t i = 0; i < std::size(passing); ++i)
    {
        // A fresh workspace for each case keeps the edits apart, so a failure belongs to one
        // lambda. EXPECT is used so that the remaining cases still run.
        DomainSnapshot snapshot = MinimalValidWorkspace();
        passing[i](snapshot);
        const auto violation = FindWorkspaceRuleViolation(snapshot);
        // GoogleTest evaluates the streamed text only when the expectation fails, and then the
        // optional holds a value, so reading the step here is valid.
        EXPECT_FALSE(violation.has_value()) << "case " << i << " failed at step " << violation->step;
    }
}

} // namespace
} // namespace Orvex::Native::Core
