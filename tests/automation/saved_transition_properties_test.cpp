// The automation library's saved transition property table and rules against the
// core's own, over the same inputs, so the two cannot drift apart; and the editor
// classifiers and the desktop draft check.

#include "automation/src/commands/DomainMutationMembers.h"
#include "automation/src/commands/SavedTransitionProperties.h"
#include "automation/src/commands/WorkspaceControlOperations.h"
#include "runtime/core/savedtransitions/SavedTransitionProperties.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

namespace A = Orvex::Native::Automation;
namespace C = Orvex::Native::Core;

// Rows are compared by position, so both tables need the same order as well as the same content. A
// property added, moved or changed on one side has to be mirrored on the other.
TEST(SavedTransitionProperties, PropertyTableMatchesTheCore)
{
    const auto ours = A::SavedTransitionProperties();
    // Stops the test on a length mismatch, because the loop uses the library's indexes to read the
    // core's table.
    ASSERT_EQ(ours.size(), C::kSavedTransitionProperties.size());
    for (std::size_t index = 0; index < ours.size(); ++index)
    {
        const A::SavedTransitionProperty& mine = ours[index];
        const C::SavedTransitionProperty& core = C::kSavedTransitionProperties[index];
        EXPECT_EQ(std::string(mine.key), core.Key()) << index;
        EXPECT_EQ(std::wstring(mine.wideKey), core.WideKey()) << index;
        EXPECT_EQ(mine.kind, static_cast<std::uint32_t>(core.transitionKind)) << mine.key;
        EXPECT_EQ(mine.rule, static_cast<std::uint32_t>(core.condition)) << mine.key;
        // The two sides have separate enumerations, so what must agree is the numeric value of
        // each enumerator.
        EXPECT_EQ(static_cast<std::uint32_t>(mine.valueKind), static_cast<std::uint32_t>(core.form)) << mine.key;
        EXPECT_EQ(mine.minimum, core.minimum) << mine.key;
        EXPECT_EQ(mine.maximum, core.maximum) << mine.key;
        // This also has to stop the test: the loop below reads the library's choices up to the
        // core's count.
        ASSERT_EQ(mine.choices.size(), core.choiceCount) << mine.key;
        for (std::size_t choice = 0; choice < core.choiceCount; ++choice)
        {
            const std::string_view name = core.choices[choice];
            // Widens one char at a time, which gives the right text as long as choice names are
            // plain ASCII.
            EXPECT_EQ(mine.choices[choice], std::wstring(name.begin(), name.end())) << mine.key;
        }
    }
    // Counts per kind, as the editors show them.
    std::map<std::uint32_t, int> perKind;
    A::VisitSavedTransitionProperties([&](const A::SavedTransitionProperty& property) { ++perKind[property.kind]; });
    // Map equality fails on an unexpected kind as well as on a wrong count. A kind gets an entry
    // only once a property of it is visited, so kind 8 has none. The total is 27 + 8 + 12 + 15 =
    // 62, and a new property means changing its number here even when both tables agree.
    EXPECT_EQ(perKind, (std::map<std::uint32_t, int>{{5, 27}, {6, 8}, {9, 12}, {10, 15}}));
}

// The core's answer is the expected value for each pairing of a property with a record. Six kinds
// times 18 variants make 108 records, and both tables are read at the same index, so the result
// means something only while the table test above holds.
TEST(SavedTransitionProperties, ApplicabilityRulesMatchTheCore)
{
    // Transitions of every kind with every rule input switched both ways.
    std::vector<C::SavedSceneTransitionRecord> records;
    for (std::int32_t kind : {2, 5, 6, 8, 9, 10})
    {
        // The remainders mix the inputs without listing each combination. Variant 5, for example,
        // gives stinger point type 2 with its track matte on, no custom browser frame rate,
        // browser matte off, browser point type 1 and audio through the mixer. Stinger point type
        // and matte together run through all six pairs every six variants.
        for (std::int32_t variant = 0; variant < 18; ++variant)
        {
            C::SavedSceneTransitionRecord record;
            record.transition_kind = kind;
            // Position 15 is tried on one side at a time: variant 1 gives 15 and 14, variant 2
            // gives 2 and 15. Appearing position 1 is not covered, since variant 1 is replaced by
            // 15.
            record.move.move_appearing_position = variant == 1 ? 15 : variant;
            record.move.move_disappearing_position = variant == 2 ? 15 : 14;
            record.shader.shader_preset = variant;
            record.stinger_point_type = variant % 3;
            record.stinger_track_matte_enabled = variant % 2 == 1;
            record.browser.use_custom_frame_rate = variant % 2 == 0;
            record.browser.track_matte_enabled = variant % 3 == 0;
            record.browser.transition_point_type = variant % 2;
            record.browser.control_audio_via_mixer = variant % 4 < 2;
            records.push_back(record);
        }
    }
    int applied = 0;
    for (const C::SavedSceneTransitionRecord& record : records)
    {
        // The library's rules see only this flat state, not the record. An input that a new core
        // rule reads must be copied here too, or the library would judge it by its default.
        A::SavedTransitionRuleState state;
        state.kind = static_cast<std::uint32_t>(record.transition_kind);
        state.moveAppearingPosition = static_cast<std::uint32_t>(record.move.move_appearing_position);
        state.moveDisappearingPosition = static_cast<std::uint32_t>(record.move.move_disappearing_position);
        state.shaderPreset = static_cast<std::uint32_t>(record.shader.shader_preset);
        state.stingerPointType = static_cast<std::uint32_t>(record.stinger_point_type);
        state.stingerTrackMatteEnabled = record.stinger_track_matte_enabled;
        state.browserUseCustomFrameRate = record.browser.use_custom_frame_rate;
        state.browserTrackMatteEnabled = record.browser.track_matte_enabled;
        state.browserTransitionPointType = static_cast<std::uint32_t>(record.browser.transition_point_type);
        state.browserControlAudioViaMixer = record.browser.control_audio_via_mixer;
        for (std::size_t index = 0; index < C::kSavedTransitionProperties.size(); ++index)
        {
            const bool core = C::SavedTransitionPropertyApplies(C::kSavedTransitionProperties[index], record);
            EXPECT_EQ(A::SavedTransitionPropertyApplies(A::SavedTransitionProperties()[index], state), core)
                << A::SavedTransitionProperties()[index].key << " kind " << state.kind << " preset "
                << state.shaderPreset;
            applied += core ? 1 : 0;
        }
    }
    // Guards against empty agreement: if both sides refused each property, the comparisons above
    // would all pass.
    EXPECT_GT(applied, 0);
    // A rule beyond the table never holds.
    A::SavedTransitionProperty unknown = A::SavedTransitionProperties()[0];
    // Only the rule number differs from row 0, which does apply to a kind 5 transition, so the
    // refusal below can come from nothing but the rule.
    unknown.rule = 20;
    A::SavedTransitionRuleState move;
    move.kind = 5;
    EXPECT_TRUE(A::SavedTransitionPropertyApplies(A::SavedTransitionProperties()[0], move));
    EXPECT_FALSE(A::SavedTransitionPropertyApplies(unknown, move));
}

// Checks the lookups by number and by command first, then the draft check, which ties a command to
// its operation, kind and id.
TEST(SavedTransitionProperties, EditorClassifiersAndDrafts)
{
    // Numbers outside the known range give an empty name instead of an error; 0 and 11 lie on
    // either side of the kinds, and 5 is just past the last direction.
    EXPECT_EQ(A::SavedTransitionKindChoice(0), L"");
    EXPECT_EQ(A::SavedTransitionKindChoice(8), L"lumaWipe");
    EXPECT_EQ(A::SavedTransitionKindChoice(10), L"browser");
    EXPECT_TRUE(A::SavedTransitionKindChoice(11).empty());
    EXPECT_EQ(A::SavedTransitionDirectionChoice(4), L"down");
    EXPECT_TRUE(A::SavedTransitionDirectionChoice(5).empty());
    const std::uint32_t get = A::CommandIdOf(L"transition.saved.get");
    const std::uint32_t stingerCreate = A::CommandIdOf(L"transition.saved.stinger.create");
    const std::uint32_t lumaUpdate = A::CommandIdOf(L"transition.saved.luma.update");
    const std::uint32_t create = A::CommandIdOf(L"transition.saved.create");
    EXPECT_FALSE(A::IsSavedTransitionEditorWrite(get));
    // Zero stands for a command that is not bound to one kind's editor, while the luma update
    // yields its kind, 8.
    EXPECT_EQ(A::SavedTransitionEditorKind(get), 0u);
    EXPECT_EQ(A::SavedTransitionEditorKind(lumaUpdate), 8u);
    EXPECT_TRUE(A::CreatesSavedTransition(stingerCreate));
    EXPECT_FALSE(A::CreatesSavedTransition(lumaUpdate));
    EXPECT_FALSE(A::IsSavedTransitionEditorWrite(A::CommandIdOf(L"transition.saved.run")));

    const std::u16string collection = u"c1", name = u"Draft", id = u"t1";
    // The payload holds bare pointers into the three strings above, so those must outlive each
    // draft. Value initialisation leaves the remaining fields zero, and a missing id is a null
    // pointer, not an empty text.
    const auto draft = [&](std::uint32_t operation, std::uint32_t kind, bool withId)
    {
        OrvexAutomationCoreDomainMutationPayload payload{};
        payload.size = sizeof(payload);
        payload.operation = operation;
        payload.text1 = withId ? id.c_str() : nullptr;
        payload.text2 = collection.c_str();
        payload.text3 = name.c_str();
        *A::MutationIntegerSlot(payload, 1) = kind;
        return payload;
    };
    const std::uint32_t stingerUpdate = A::CommandIdOf(L"transition.saved.stinger.update");
    // Operation 82 goes with create and 83 with update. A create must carry no id and an update
    // must have one, and a stinger command accepts kind 6 but not 5. The generic create takes
    // kinds 1 and 7 yet refuses 5, and a read command is refused whatever it carries.
    const struct
    {
        const char* what;
        std::uint32_t command;
        OrvexAutomationCoreDomainMutationPayload payload;
        bool valid;
    } cases[] = {
        {"stinger create", stingerCreate, draft(82, 6, false), true},
        {"stinger create under 83", stingerCreate, draft(83, 6, false), false},
        {"stinger create of a move", stingerCreate, draft(82, 5, false), false},
        {"stinger create with an id", stingerCreate, draft(82, 6, true), false},
        {"stinger update", stingerUpdate, draft(83, 6, true), true},
        {"stinger update without id", stingerUpdate, draft(83, 6, false), false},
        {"generic create of a move", create, draft(82, 5, false), false},
        {"generic create of fade to colour", create, draft(82, 7, false), true},
        {"generic create of a cut", create, draft(82, 1, false), true},
        {"a read", get, draft(83, 2, true), false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(A::ValidateDesktopSavedTransitionDraft(c.command, c.payload), c.valid) << c.what;
    }
    // From here each payload starts as the accepted stinger create with one field altered, so that
    // field explains the outcome. Slot 7 is tried on both sides of its limit: 63, the six low bits
    // set, passes and 64 does not.
    OrvexAutomationCoreDomainMutationPayload mask = draft(82, 6, false);
    *A::MutationIntegerSlot(mask, 7) = 63;
    EXPECT_TRUE(A::ValidateDesktopSavedTransitionDraft(stingerCreate, mask));
    *A::MutationIntegerSlot(mask, 7) = 64;
    EXPECT_FALSE(A::ValidateDesktopSavedTransitionDraft(stingerCreate, mask));
    OrvexAutomationCoreDomainMutationPayload withSetting = draft(82, 6, false);
    withSetting.settingCount = 1;
    EXPECT_FALSE(A::ValidateDesktopSavedTransitionDraft(stingerCreate, withSetting));
    OrvexAutomationCoreDomainMutationPayload listed = draft(82, 6, false);
    listed.flags = 1;
    EXPECT_FALSE(A::ValidateDesktopSavedTransitionDraft(stingerCreate, listed));
    OrvexAutomationCoreDomainMutationPayload unnamed = draft(82, 6, false);
    unnamed.text3 = u"";
    EXPECT_FALSE(A::ValidateDesktopSavedTransitionDraft(stingerCreate, unnamed));
    OrvexAutomationCoreDomainMutationPayload small = draft(82, 6, false);
    // Only the stated size changes; the structure in memory is still whole, so the refusal shows
    // that the size field itself is checked.
    small.size = 1263;
    EXPECT_FALSE(A::ValidateDesktopSavedTransitionDraft(stingerCreate, small));
}

// The views and the source point at local strings and the local array, so nothing here may be
// moved or freed before the last check.
TEST(SavedTransitionProperties, SourcePathReadsOnlyATextFilePath)
{
    const std::u16string filePath = u"filePath", path = u"/clips/wipe.png";
    OrvexRuntimeCoreSourceSettingView settings[2]{};
    settings[0].key = {sizeof(OrvexRuntimeTextView), 0, filePath.c_str(), filePath.size()};
    settings[0].kind = 2;
    // The copy shares the key, so the array holds a duplicate: first a kind 2 entry without text,
    // then a kind 4 entry with the path.
    settings[1] = settings[0];
    settings[1].kind = 4;
    settings[1].textValue = {sizeof(OrvexRuntimeTextView), 0, path.c_str(), path.size()};
    OrvexRuntimeCoreSourceView source{};
    source.sourceType = 1;
    source.settings = settings;
    source.settingCount = 2;
    // The first setting under the key decides: here it is a number.
    EXPECT_EQ(A::SavedTransitionSourceSetting(source, L"filePath"), &settings[0]);
    // The lookup does not go on to the usable text in the second entry; a first match of the wrong
    // kind means no path.
    EXPECT_EQ(A::SavedTransitionSourcePath(source, 1).data, nullptr);
    source.settings = &settings[1];
    source.settingCount = 1;
    EXPECT_EQ(A::SavedTransitionSourcePath(source, 1).length, path.size());
    // The setting is the one that just gave a path, so the empty result comes from asking for type
    // 0 on a source of type 1.
    EXPECT_EQ(A::SavedTransitionSourcePath(source, 0).length, 0u) << "another source type";
    EXPECT_EQ(A::SavedTransitionSourceSetting(source, L"templateId"), nullptr);
}

} // namespace
