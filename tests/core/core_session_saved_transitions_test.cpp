/*
 * Checks how the session edits saved scene transitions and channel layer transitions, and ends
 * with the lookup of built-in luma wipes. Calls that name an expected collection, or are confined
 * to the active one, first pass a control rule of the session; what passes is left to the
 * workspace operation and then saved and published. The tests compare the refusal text as well as
 * the code, because the text tells which stage answered. Refused and failed edits are checked
 * against a published domain read beforehand.
 */
#include "tests/core/core_session_fixture.h"

#include "runtime/core/transitions/LumaWipes.h"
#include "runtime/core/scenes/SavedTransitionControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::Succeeds;
using Testing::UserText;

constexpr CoreErrorCode kNotOpen = CoreErrorCode::NotOpen;
constexpr CoreErrorCode kNotFound = CoreErrorCode::NotFound;
constexpr CoreErrorCode kInvalidArgument = CoreErrorCode::InvalidArgument;
constexpr std::int32_t kFade = 2;
constexpr std::int32_t kSwipe = 3;

// "Core saved scene transitions cannot be changed before Core opens." names the core, so
// the caller sees the generic sentence of code 3.
const std::wstring kSavedNotOpen = Testing::Generic(kNotOpen);
constexpr wchar_t kDefaultRefused[] = L"automation.transition.savedUnavailable.CoreSession.SetSavedSceneTransitionDefault";
constexpr wchar_t kQuickRefused[] = L"automation.transition.savedUnavailable.CoreSession.SetSavedSceneTransitionQuick";
constexpr wchar_t kDeleteRefused[] = L"automation.transition.savedUnavailable.CoreSession.DeleteSavedSceneTransition";
constexpr wchar_t kCreateRefused[] =
    L"automation.transition.savedEditor.unavailable.CoreSession.CreateSavedSceneTransition";
constexpr wchar_t kUpdateRefused[] =
    L"automation.transition.savedEditor.unavailable.CoreSession.UpdateSavedSceneTransition";
// Shares its error code with kUpdateRefused, so the text alone tells the two checks apart: that
// one is about the collection, this one about a transition not found active in it.
constexpr wchar_t kUpdateMissing[] =
    L"automation.transition.savedEditor.unavailable.CoreSession.UpdateSavedSceneTransition2";
constexpr wchar_t kUpdateKind[] = L"automation.transition.savedEditor.invalid.CoreSession.UpdateSavedSceneTransition";
// Begins with the same text the closed core gives for this call; the suffix tells a missing
// transition from a core that is not open.
constexpr wchar_t kDurationMissing[] = L"native.259c8ef115213e74.CoreSession.context1";

// The id doubles as the name, and an empty id, as used for records to be created, gives the name
// "New". Fields not set here keep the record's defaults.
SavedSceneTransitionRecord Transition(const wchar_t* id, const wchar_t* collection, bool active)
{
    SavedSceneTransitionRecord transition;
    transition.id = id;
    transition.collection_id = collection;
    transition.name = *id == L'\0' ? L"New" : id;
    transition.is_active = active;
    transition.transition_kind = kFade;
    return transition;
}

// "col_main" (active) plays "trn_fade" on its layers and owns the spare Fade
// "trn_soft" and the deleted "trn_gone"; "col_other" owns "trn_fade_other".
DomainSnapshot TransitionWorkspace()
{
    DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    Testing::AddLeadingCollection(snapshot);
    snapshot.saved_scene_transitions.push_back(Transition(L"trn_soft", L"col_main", true));
    snapshot.saved_scene_transitions.push_back(Transition(L"trn_gone", L"col_main", false));
    return snapshot;
}

// Returns a pointer into the given snapshot, or null if no id matches exactly. Published() returns
// a temporary copy, so a pointer found in it may be used only within that same expression; to keep
// it longer, hold the snapshot in a local.
const SavedSceneTransitionRecord* Find(const DomainSnapshot& snapshot, std::wstring_view id)
{
    const auto& transitions = snapshot.saved_scene_transitions;
    const auto found = std::find_if(transitions.begin(), transitions.end(),
                                    [&](const SavedSceneTransitionRecord& transition) { return transition.id == id; });
    return found == transitions.end() ? nullptr : &*found;
}

class CoreSavedTransitionTest : public CoreSessionTest
{
protected:
    DomainSnapshot Published() const { return core_->ReadPublishedDomain()->snapshot; }
};

TEST_F(CoreSavedTransitionTest, EditsBeforeOpeningAreRefusedWithTheirOwnText)
{
    SavedSceneTransitionRecord created;
    struct Case
    {
        const char* name;
        std::function<CoreResult(CoreSession&)> call;
        std::wstring text;
    };
    // OpenSeeded is not called in this test, so no workspace holds these ids and the closed state
    // has to be what answers. The layer and duration calls have texts of their own, the rest share
    // the generic one.
    const Case cases[] = {
        {"layer transition",
         [](CoreSession& core) { return core.SetChannelLayerTransition(L"col_main", L"ocl_a", L"trn_fade", false, {}); },
         L"automation.sceneChannel.layerTransitionUnavailable"},
        {"create",
         [&](CoreSession& core) {
             return core.CreateSavedSceneTransition(Transition(L"", L"col_main", true), created, true);
         },
         kSavedNotOpen},
        {"update",
         [](CoreSession& core) {
             return core.UpdateSavedSceneTransition(L"trn_soft", Transition(L"", L"col_main", true), false);
         },
         kSavedNotOpen},
        {"duration", [](CoreSession& core) { return core.SetSavedSceneTransitionDuration(L"trn_soft", 900); },
         L"native.259c8ef115213e74"},
        {"default", [](CoreSession& core) { return core.SetSavedSceneTransitionDefault(L"trn_soft", L""); },
         kSavedNotOpen},
        {"quick", [](CoreSession& core) { return core.SetSavedSceneTransitionQuick(L"trn_soft", true, 0, L""); },
         kSavedNotOpen},
        {"delete", [](CoreSession& core) { return core.DeleteSavedSceneTransition(L"trn_soft", L""); },
         kSavedNotOpen},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(FailsWith(c.call(*core_), kNotOpen, c.text)) << c.name;
    }
}

TEST(SavedTransitionControl, AllowsOnlyActiveTransitionsOfTheNamedActiveCollection)
{
    const DomainSnapshot snapshot = TransitionWorkspace();
    // A copy in which all collections are switched off. Its transitions are untouched, so trn_soft
    // itself is still active there and a refusal comes from the collection.
    DomainSnapshot noneActive = snapshot;
    for (CollectionRecord& collection : noneActive.collections)
    {
        collection.is_active = false;
    }
    struct Case
    {
        const char* name;
        const DomainSnapshot* snapshot;
        const wchar_t* transition;
        const wchar_t* collection;
        bool allowed;
    };
    // An empty expected id returns true without checking the transition, which is why trn_missing
    // passes. Otherwise the expected id must be that of the active collection, and the transition
    // must belong to it and be active. Ids are compared as they stand, so "col_main " with a
    // trailing space does not match.
    const Case cases[] = {
        {"active transition of the active collection", &snapshot, L"trn_soft", L"col_main", true},
        {"empty expected id skips the rule", &snapshot, L"trn_missing", L"", true},
        {"empty expected id with no active collection", &noneActive, L"trn_soft", L"", true},
        {"no active collection", &noneActive, L"trn_soft", L"col_main", false},
        {"expected collection is not the active one", &snapshot, L"trn_fade_other", L"col_other", false},
        {"transition of another collection", &snapshot, L"trn_fade_other", L"col_main", false},
        {"deleted transition", &snapshot, L"trn_gone", L"col_main", false},
        {"unknown transition", &snapshot, L"trn_missing", L"col_main", false},
        {"ids compare case-sensitively", &snapshot, L"TRN_SOFT", L"col_main", false},
        {"collection ids are not trimmed", &snapshot, L"trn_soft", L"col_main ", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CanControlSavedSceneTransition(*c.snapshot, c.transition, c.collection), c.allowed) << c.name;
    }
}

TEST_F(CoreSavedTransitionTest, DefaultQuickAndDeleteRefuseWhatTheCallerMayNotControl)
{
    OpenSeeded(TransitionWorkspace());
    const auto published = core_->ReadPublishedDomain();
    struct Method
    {
        const char* name;
        std::function<CoreResult(CoreSession&, const wchar_t*, const wchar_t*)> call;
        const wchar_t* refused;
    };
    const Method methods[] = {
        {"default",
         [](CoreSession& core, const wchar_t* id, const wchar_t* collection) {
             return core.SetSavedSceneTransitionDefault(id, collection);
         },
         kDefaultRefused},
        {"quick",
         [](CoreSession& core, const wchar_t* id, const wchar_t* collection) {
             return core.SetSavedSceneTransitionQuick(id, true, 500, collection);
         },
         kQuickRefused},
        {"delete",
         [](CoreSession& core, const wchar_t* id, const wchar_t* collection) {
             return core.DeleteSavedSceneTransition(id, collection);
         },
         kDeleteRefused},
    };
    for (const Method& method : methods)
    {
        // Two ways to be refused: trn_gone is deleted in the right collection, while
        // trn_fade_other does belong to the collection named, but that collection is not active.
        // Both give the same code and the method's own text.
        EXPECT_TRUE(FailsWith(method.call(*core_, L"trn_gone", L"col_main"), kNotFound, method.refused)) << method.name;
        EXPECT_TRUE(FailsWith(method.call(*core_, L"trn_fade_other", L"col_other"), kNotFound, method.refused))
            << method.name;
        // Without an expected collection the workspace operation answers for itself.
        const CoreResult unknown = method.call(*core_, L"trn_missing", L"");
        EXPECT_TRUE(unknown.Failed()) << method.name;
        EXPECT_NE(UserText(unknown), method.refused) << method.name;
        EXPECT_EQ(core_->ReadPublishedDomain(), published) << method.name;
    }
}

TEST_F(CoreSavedTransitionTest, DefaultQuickAndDeleteCommitAllowedEditsAsOneUndoStepEach)
{
    OpenSeeded(TransitionWorkspace());
    ASSERT_TRUE(Succeeds(core_->SetSavedSceneTransitionQuick(L"trn_soft", true, 700, L"col_main")));
    EXPECT_TRUE(Find(Published(), L"trn_soft")->is_quick_transition);
    EXPECT_EQ(Find(Published(), L"trn_soft")->quick_duration_ms, 700);
    ASSERT_TRUE(Succeeds(core_->SetSavedSceneTransitionDefault(L"trn_soft", L"col_main")));
    EXPECT_TRUE(Find(Published(), L"trn_soft")->is_default);
    // The default flag moves: once trn_soft has it, trn_fade must not.
    EXPECT_FALSE(Find(Published(), L"trn_fade")->is_default);
    // Gives the default back to trn_fade before trn_soft is deleted. The empty collection id skips
    // the control rule, so this also covers an allowed edit without an expected collection.
    ASSERT_TRUE(Succeeds(core_->SetSavedSceneTransitionDefault(L"trn_fade", L"")));
    ASSERT_TRUE(Succeeds(core_->DeleteSavedSceneTransition(L"trn_soft", L"col_main")));
    // Deletion clears is_active and keeps the row, so Find still returns it.
    EXPECT_FALSE(Find(Published(), L"trn_soft")->is_active);
    // One step for the quick setting, two for the default moving there and back, one for the
    // deletion.
    EXPECT_EQ(UndoDepth(), 4);
}

TEST_F(CoreSavedTransitionTest, CreateConfinedToTheActiveCollectionNeedsItsId)
{
    OpenSeeded(TransitionWorkspace());
    const auto published = core_->ReadPublishedDomain();
    SavedSceneTransitionRecord created;
    // With the flag set, an empty collection is refused too, unlike the empty expected id of the
    // default, quick and delete calls. The comparison is case-sensitive, so COL_MAIN fails.
    for (const wchar_t* collection : {L"", L"col_other", L"COL_MAIN"})
    {
        EXPECT_TRUE(FailsWith(core_->CreateSavedSceneTransition(Transition(L"", collection, true), created, true),
                              kNotFound, kCreateRefused));
    }
    EXPECT_EQ(core_->ReadPublishedDomain(), published);

    ASSERT_TRUE(Succeeds(core_->CreateSavedSceneTransition(Transition(L"", L"col_main", true), created, true)));
    ASSERT_FALSE(created.id.empty());
    const DomainSnapshot after = Published();
    const SavedSceneTransitionRecord* stored = Find(after, created.id);
    ASSERT_NE(stored, nullptr);
    // The caller gets back the full record as stored, including the id the core assigned.
    EXPECT_EQ(*stored, created);
    EXPECT_EQ(UndoDepth(), 1);
}

TEST_F(CoreSavedTransitionTest, CreateWithoutTheFlagLeavesTheCollectionToTheWorkspace)
{
    OpenSeeded(TransitionWorkspace());
    SavedSceneTransitionRecord created;
    // With the flag false the inactive col_other is accepted; the same record is refused when the
    // flag is true.
    ASSERT_TRUE(Succeeds(core_->CreateSavedSceneTransition(Transition(L"", L"col_other", true), created, false)));
    ASSERT_NE(Find(Published(), created.id), nullptr);
    EXPECT_EQ(Find(Published(), created.id)->collection_id, L"col_other");
}

TEST_F(CoreSavedTransitionTest, UpdateConfinedToTheActiveCollectionChecksInOrder)
{
    OpenSeeded(TransitionWorkspace());
    const auto published = core_->ReadPublishedDomain();
    SavedSceneTransitionRecord swipe = Transition(L"", L"col_main", true);
    swipe.transition_kind = kSwipe;
    struct Case
    {
        const char* name;
        const wchar_t* id;
        SavedSceneTransitionRecord record;
        CoreErrorCode code;
        const wchar_t* text;
    };
    // The record's collection must be the active one, and this is checked first. The transition
    // named by the id must also be an active one of that collection, and a changed kind is refused
    // with a code and text of its own.
    const Case cases[] = {
        {"empty collection", L"trn_soft", Transition(L"", L"", true), kNotFound, kUpdateRefused},
        {"inactive collection", L"trn_fade_other", Transition(L"", L"col_other", true), kNotFound, kUpdateRefused},
        {"the active collection checked before the kind", L"trn_soft",
         [&] {
             // This record breaks two rules, with a wrong collection and a changed kind. NotFound
             // rather than InvalidArgument proves that the collection is looked at first.
             SavedSceneTransitionRecord record = swipe;
             record.collection_id = L"col_other";
             return record;
         }(),
         kNotFound, kUpdateRefused},
        {"transition of another collection", L"trn_fade_other", Transition(L"", L"col_main", true), kNotFound,
         kUpdateMissing},
        {"deleted transition", L"trn_gone", Transition(L"", L"col_main", true), kNotFound, kUpdateMissing},
        {"changed kind", L"trn_soft", swipe, kInvalidArgument, kUpdateKind},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(FailsWith(core_->UpdateSavedSceneTransition(c.id, c.record, true), c.code, c.text)) << c.name;
    }
    EXPECT_EQ(core_->ReadPublishedDomain(), published);

    // The same change of kind without the flag is the workspace's to judge.
    const CoreResult unconfined = core_->UpdateSavedSceneTransition(L"trn_soft", swipe, false);
    EXPECT_NE(UserText(unconfined), kUpdateKind);

    SavedSceneTransitionRecord renamed = Transition(L"", L"col_main", true);
    renamed.name = L"Gentle";
    renamed.duration_ms = 1200;
    // The id argument selects the transition; the record's own id is empty. Using trn_fade keeps
    // the check independent of what the unconfined call did to trn_soft.
    ASSERT_TRUE(Succeeds(core_->UpdateSavedSceneTransition(L"trn_fade", renamed, true)));
    EXPECT_EQ(Find(Published(), L"trn_fade")->name, L"Gentle");
    EXPECT_EQ(Find(Published(), L"trn_fade")->duration_ms, 1200);
}

TEST_F(CoreSavedTransitionTest, DurationReplacesOnlyTheDurationOfAnyCollectionsTransition)
{
    OpenSeeded(TransitionWorkspace());
    // Copied by value because the snapshot it comes from is gone after this statement.
    const SavedSceneTransitionRecord before = *Find(Published(), L"trn_fade_other");
    ASSERT_TRUE(Succeeds(core_->SetSavedSceneTransitionDuration(L"trn_fade_other", 2500)));
    // Comparing the entire record with this one shows that no other field changed. The edit goes
    // through although col_other is not active.
    SavedSceneTransitionRecord expected = before;
    expected.duration_ms = 2500;
    EXPECT_EQ(*Find(Published(), L"trn_fade_other"), expected);

    const auto published = core_->ReadPublishedDomain();
    EXPECT_TRUE(FailsWith(core_->SetSavedSceneTransitionDuration(L"trn_missing", 900), kNotFound, kDurationMissing));
    // A deleted transition is found; the workspace update answers for it.
    const CoreResult deleted = core_->SetSavedSceneTransitionDuration(L"trn_gone", 900);
    EXPECT_NE(UserText(deleted), kDurationMissing);
    // Whether the workspace refuses a deleted transition is left open here. A success may publish
    // new state, so the comparison applies to a failure alone.
    if (deleted.Failed())
    {
        EXPECT_EQ(core_->ReadPublishedDomain(), published);
    }
}

TEST_F(CoreSavedTransitionTest, AFailedSaveLeavesTheTransitionsAsTheyWere)
{
    OpenSeeded(TransitionWorkspace());
    const auto published = core_->ReadPublishedDomain();
    // The edits below are allowed by the rules; it is the write to this table that fails.
    RefuseWritesTo("core_saved_scene_transitions");
    SavedSceneTransitionRecord created;
    EXPECT_TRUE(core_->CreateSavedSceneTransition(Transition(L"", L"col_main", true), created, true).Failed());
    EXPECT_TRUE(core_->SetSavedSceneTransitionDuration(L"trn_soft", 900).Failed());
    EXPECT_TRUE(core_->SetSavedSceneTransitionQuick(L"trn_soft", true, 0, L"col_main").Failed());
    EXPECT_EQ(core_->ReadPublishedDomain(), published);
    // The working copy must match too: a failed edit left in the workspace would make it differ
    // from what is published.
    EXPECT_EQ(core_->Workspace().Snapshot(), published->snapshot);
    AllowWritesTo("core_saved_scene_transitions");
    // The same call failed above, so a failed save does not block later edits.
    EXPECT_TRUE(Succeeds(core_->SetSavedSceneTransitionDuration(L"trn_soft", 900)));
}

TEST_F(CoreSavedTransitionTest, ChannelLayerTransitionRunsTheWorkspaceOperation)
{
    OpenSeeded(TransitionWorkspace());
    ASSERT_TRUE(Succeeds(core_->SetChannelLayerTransition(L"col_main", L"ucl_a", L"trn_soft", true, 800u)));
    const DomainSnapshot after = Published();
    const auto& layers = after.underlay_channel_layers;
    const auto layer = std::find_if(layers.begin(), layers.end(),
                                    [](const UnderlayChannelLayerRecord& row) { return row.id == L"ucl_a"; });
    ASSERT_NE(layer, layers.end());
    EXPECT_EQ(layer->transition_id, L"trn_soft");

    const auto published = core_->ReadPublishedDomain();
    EXPECT_TRUE(core_->SetChannelLayerTransition(L"col_main", L"ucl_a", L"trn_gone", true, {}).Failed());
    // Differs from the successful call in its last value alone: 800 is accepted, 0 is refused.
    EXPECT_TRUE(core_->SetChannelLayerTransition(L"col_main", L"ucl_a", L"trn_soft", true, 0u).Failed());
    EXPECT_EQ(core_->ReadPublishedDomain(), published);
}

TEST(BuiltInLumaWipes, AreFoundByTheirExactKeyOnly)
{
    ASSERT_EQ(kBuiltInLumaWipes.size(), 34u);
    struct Case
    {
        const wchar_t* key;
        const wchar_t* displayName;
    };
    // A key is the display name in lower case without spaces, as barndoorbottomleft for "Barndoor
    // Bottom Left". The lookup does not bring its input into that form, so "LinearHorizontal"
    // misses, as do a display name, an image file name and an empty string.
    const Case cases[] = {
        {L"linearhorizontal", L"Linear Horizontal"},
        {L"barndoorbottomleft", L"Barndoor Bottom Left"},
        {L"sinus9", L"Sinus 9"},
        {L"zigzagvertical", L"Zigzag Vertical"},
        {L"LinearHorizontal", nullptr},
        {L"Linear Horizontal", nullptr},
        {L"linear-h.png", nullptr},
        {L"customimage", nullptr},
        {L"", nullptr},
    };
    for (const Case& c : cases)
    {
        const BuiltInLumaWipe* found = FindBuiltInLumaWipe(c.key);
        if (c.displayName == nullptr)
        {
            EXPECT_EQ(found, nullptr);
        }
        else
        {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->displayName, c.displayName);
        }
    }
    // Compares addresses: the lookup returns the table's own entry, not a copy. Index 18 ties the
    // test to the order of the table, so an entry inserted before it needs a change here.
    EXPECT_EQ(FindBuiltInLumaWipe(L"linearhorizontal"), &kBuiltInLumaWipes[18]);
    EXPECT_EQ(kBuiltInLumaWipes[18].imageFile, "linear-h.png");
    // Every key is its own lookup form: lower-case letters and digits only, and unique.
    for (const BuiltInLumaWipe& wipe : kBuiltInLumaWipes)
    {
        EXPECT_TRUE(std::all_of(wipe.nameKey.begin(), wipe.nameKey.end(), [](wchar_t c) {
            return (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9');
        }));
        // Also proves that keys are unique: with two equal keys the lookup would return the same
        // entry for both, and the comparison would fail for the other one.
        EXPECT_EQ(FindBuiltInLumaWipe(wipe.nameKey), &wipe);
    }
}

} // namespace
} // namespace Orvex::Native::Core
