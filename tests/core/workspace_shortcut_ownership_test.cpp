/*
 * Checks which entities a shortcut binding may name, given the collection it belongs to, and that
 * edits to bindings are carried into the snapshots kept for undo. Both tests start from the
 * fixture's snapshot_. The first hands it with one binding at a time to the static
 * ValidateShortcutOwnership. The second records two versions of it in session_, rebases an edit
 * over them and uncovers each by undoing.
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
using Testing::Succeeds;

class ShortcutOwnership : public Testing::SessionTest
{
protected:
    // The two sources differ in placement: src_placed is used by a scene item, src_unplaced by
    // none. The visibility cases depend on that difference.
    ShortcutOwnership()
    {
        AddLeadingCollection();
        AddSource(L"src_placed", 1);
        AddItem(L"itm_placed", L"src_placed");
        AddSource(L"src_unplaced", 1);
    }

    // A recording profile the main layout lists as a destination; the ownership checks
    // need no more of it.
    void AddRecordingProfile()
    {
        OutputProfileRecord recording;
        recording.id = L"outp_recording";
        recording.collection_id = L"col_main";
        recording.kind = static_cast<std::int32_t>(OutputProfileKind::Recording);
        snapshot_.output_profiles.push_back(recording);
        // Replaces the whole list, so the recording profile is the layout's sole destination.
        snapshot_.layouts.front().destination_profile_ids = {L"outp_recording"};
    }

    static ShortcutBindingRecord Binding(const wchar_t* command, const wchar_t* parameters,
                                         const wchar_t* collection = L"col_main", const wchar_t* id = L"b1")
    {
        ShortcutBindingRecord binding;
        binding.bindingId = id;
        binding.commandId = command;
        binding.commandParameters = parameters;
        binding.collectionId = collection;
        return binding;
    }

    // A refusal has to carry this exact code and message, so a binding rejected for another reason
    // is reported as a failure rather than passing as not owned.
    bool Owned(const ShortcutBindingRecord& binding) const
    {
        const CoreResult result = WorkspaceSession::ValidateShortcutOwnership(snapshot_, binding);
        if (result.Failed())
        {
            EXPECT_TRUE(FailsWith(result, CoreErrorCode::InvalidState, L"native.534bb89061e5231a"));
        }
        return result.Succeeded();
    }
};

TEST_F(ShortcutOwnership, EveryNamedEntityMustBelongToTheBindingsCollection)
{
    AddRecordingProfile();
    // A binding without a collection is refused even for an existing scene, and so is one whose
    // collection is gone, even if it names nothing. The select commands need an explicit target,
    // which for collections may be another one than the binding's. A recording profile suits
    // recording.start but not stream.start, and leaving the profile out is refused too.
    const struct
    {
        const wchar_t* command;
        const wchar_t* parameters;
        const wchar_t* collection;
        bool owned;
    } cases[] = {
        {L"scene.switch", L"{\"sceneId\":\"scn_main\"}", L"col_main", true},
        {L"scene.switch", L"{\"sceneId\":\"scn_main\"}", L"", false},
        {L"scene.switch", L"{\"sceneId\":\"scn_other\"}", L"col_main", false},
        {L"scene.switch", L"{}", L"col_gone", false},
        {L"workspace.collection.select", L"{}", L"col_main", false},
        {L"workspace.collection.select", L"{\"targetCollectionId\":\"col_other\"}", L"col_main", true},
        {L"workspace.layout.select", L"{}", L"col_main", false},
        {L"workspace.layout.select", L"{\"layoutId\":\"lay_main\"}", L"col_main", true},
        {L"source.visibility.toggle", L"{\"sourceId\":\"src_placed\"}", L"col_main", true},
        {L"source.visibility.toggle", L"{\"sourceId\":\"src_unplaced\"}", L"col_main", false},
        {L"source.visibility.toggle", L"{\"sceneItemId\":\"itm_placed\"}", L"col_main", true},
        {L"source.visibility.toggle", L"{\"sceneItemId\":\"itm_gone\"}", L"col_main", false},
        {L"transition.select", L"{\"transitionId\":\"trn_fade\"}", L"col_main", true},
        {L"transition.select", L"{\"transitionId\":\"trn_fade_other\"}", L"col_main", false},
        {L"recording.start", L"{\"layoutId\":\"lay_main\",\"outputProfileId\":\"outp_recording\"}", L"col_main", true},
        {L"stream.start", L"{\"layoutId\":\"lay_main\",\"outputProfileId\":\"outp_recording\"}", L"col_main", false},
        {L"recording.start", L"{\"layoutId\":\"lay_main\"}", L"col_main", false},
    };
    for (const auto& c : cases)
    {
        // Copying wide characters one by one into a std::string is enough for the message, as the
        // commands and parameters are plain ASCII.
        EXPECT_EQ(Owned(Binding(c.command, c.parameters, c.collection)), c.owned)
            << std::string(c.command, c.command + wcslen(c.command)) << " "
            << std::string(c.parameters, c.parameters + wcslen(c.parameters));
    }
    // A profile that the layout does not list fails.
    snapshot_.layouts.front().destination_profile_ids.clear();
    // The same binding was accepted in the table, so the emptied list is what makes the
    // difference.
    EXPECT_FALSE(Owned(Binding(L"recording.start",
                               L"{\"layoutId\":\"lay_main\",\"outputProfileId\":\"outp_recording\"}")));
}

TEST_F(ShortcutOwnership, EditsReachEveryStoredSnapshotThatCanTakeThem)
{
    const ShortcutBindingRecord kept = Binding(L"scene.switch", L"{\"sceneId\":\"scn_main\"}", L"col_main", L"kept");
    const ShortcutBindingRecord removed = Binding(L"scene.switch", L"{\"sceneId\":\"scn_main\"}", L"col_main", L"gone");
    const ShortcutBindingRecord changed = Binding(L"scene.switch", L"{\"sceneId\":\"scn_main\"}", L"col_main", L"moved");
    snapshot_.shortcut_bindings = {kept, removed, changed};
    // The older snapshot lacks the scene the changed binding comes to name.
    const DomainSnapshot older = snapshot_;
    AddScene(L"scn_new", L"New", 1);
    const DomainSnapshot newer = snapshot_;
    LoadValid();
    // Undo takes the last recorded snapshot first, so newer comes back before older.
    session_.RecordDomainMutation(older);
    session_.RecordDomainMutation(newer);

    ShortcutBindingRecord movedAfter = changed;
    movedAfter.commandParameters = L"{\"sceneId\":\"scn_new\"}";
    const ShortcutBindingRecord addedAfter =
        Binding(L"scene.switch", L"{\"sceneId\":\"scn_new\"}", L"col_main", L"added");
    const std::vector<ShortcutBindingRecord> before = {kept, removed, changed};
    const std::vector<ShortcutBindingRecord> after = {kept, movedAfter, addedAfter};
    // Equal lists are an empty edit. It must leave the stored snapshots alone, or the lists found
    // after undo would differ.
    session_.RebaseShortcutEdits(before, before);
    session_.RebaseShortcutEdits(before, after);
    EXPECT_TRUE(Unchanged()); // the working snapshot is the caller's

    ASSERT_TRUE(Succeeds(session_.UndoDomainMutation()));
    EXPECT_EQ(State().shortcut_bindings, after);
    ASSERT_TRUE(Succeeds(session_.UndoDomainMutation()));
    // Without scn_new neither the changed nor the added binding can be stored. The changed one is
    // dropped rather than left in its old form, and the removal still applies, so three bindings
    // come down to one.
    EXPECT_EQ(State().shortcut_bindings, (std::vector<ShortcutBindingRecord>{kept}));
}

} // namespace
} // namespace Orvex::Native::Core
