/*
 * Checks how a scoped save turns a list of key and value rows into a stored transition, and which
 * lists it refuses without leaving a mark. The plain tests need no session: they examine the
 * descriptor table that gives each property its key, form, range and condition, and the lookup of
 * media sources. The other tests open a session seeded with EditorWorkspace and mostly go through
 * Save, which marks the out id before the call, so that Saved can fetch the result by that id or a
 * refusal can be seen to have left it alone. In the large table of edits each accepted save is
 * undone, so every case starts from the seeded state.
 */
#include "tests/core/core_session_fixture.h"

#include "tests/core/support/N_TypedSources.h"
#include "runtime/core/savedtransitions/SavedTransitionMedia.h"
#include "runtime/core/savedtransitions/SavedTransitionProperties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::Succeeds;
using Testing::TypedSource;

// The single key for a list that is refused for its content, whatever the reason: length, editor
// kind, unknown or repeated key, wrong type or value out of range. It comes with InvalidArgument,
// while the three keys below concern the session, the collection and the transition.
constexpr wchar_t kInvalid[] = L"automation.transition.savedEditor.invalid.CoreSession.SaveScopedTransitionProperties";
constexpr wchar_t kNotOpenKey[] =
    L"automation.transition.savedEditor.unavailable.CoreSession.SaveScopedTransitionProperties";
// Given with NotFound when the collection named in the call is refused. An empty collection id is
// refused the same way.
constexpr wchar_t kWrongCollection[] =
    L"automation.transition.savedEditor.unavailable.CoreSession.SaveScopedTransitionProperties2";
// Given with NotFound when the collection is accepted but the transition id leads to nothing that
// can be edited there.
constexpr wchar_t kNoTransition[] =
    L"automation.transition.savedEditor.unavailable.CoreSession.SaveScopedTransitionProperties3";

// These four helpers fix the value type of a row as well as its value, and the save is strict
// about the type.
SourceSettingRecord Text(const wchar_t* key, std::wstring value)
{
    return {key, SettingValue::Text(std::move(value))};
}
SourceSettingRecord Int(const wchar_t* key, std::int64_t value)
{
    return {key, SettingValue::Int64(value)};
}
// Int and Real are not interchangeable: durationMs given as Real 500 is refused, and so is a
// choice given as Real 1, although both are whole numbers.
SourceSettingRecord Real(const wchar_t* key, double value)
{
    return {key, SettingValue::Double(value)};
}
SourceSettingRecord Flag(const wchar_t* key, bool value)
{
    return {key, SettingValue::Boolean(value)};
}

// The id doubles as the name, and fields not set here keep the defaults of the record. Several
// cases build on those defaults, such as a stinger whose point is given in milliseconds until its
// point type is changed.
SavedSceneTransitionRecord Transition(const wchar_t* id, SceneTransitionKind kind)
{
    SavedSceneTransitionRecord transition;
    transition.id = id;
    transition.collection_id = L"col_main";
    transition.name = id;
    transition.transition_kind = TransitionKindValue(kind);
    return transition;
}

// One transition of every kind the editors change and the media sources they take.
DomainSnapshot EditorWorkspace()
{
    // trn_fade, which many cases edit, is not among the transitions added below; it comes with the
    // workspace the helpers build.
    DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    Testing::AddLeadingCollection(snapshot);
    SavedSceneTransitionRecord cut = Transition(L"trn_cut", SceneTransitionKind::Cut);
    // A save refuses durationMs for a cut even when the row repeats this stored 0.
    cut.duration_ms = 0;
    snapshot.saved_scene_transitions.push_back(cut);
    snapshot.saved_scene_transitions.push_back(Transition(L"trn_move", SceneTransitionKind::Move));
    SavedSceneTransitionRecord shader = Transition(L"trn_shader", SceneTransitionKind::Shader);
    // Preset 12 lets the shader cases show both outcomes: direction is accepted with it, but
    // refused when the same list switches to preset 1, and the page colour is refused because it
    // belongs to preset 4.
    shader.shader.shader_preset = 12;
    snapshot.saved_scene_transitions.push_back(shader);
    SavedSceneTransitionRecord stinger = Transition(L"trn_stinger", SceneTransitionKind::Stinger);
    // An old path and duration that differ from those of src_sting. An edit that brings no source
    // must leave the path as it is, which the fade style case checks.
    stinger.stinger_path = L"/media/old-sting.mov";
    stinger.stinger_detected_duration_ms = 900;
    snapshot.saved_scene_transitions.push_back(stinger);
    SavedSceneTransitionRecord browser = Transition(L"trn_browser", SceneTransitionKind::Browser);
    // Level 3 leaves room on both sides: without a source, lowering it to 2 is accepted and
    // raising it to 4 is refused.
    browser.browser.page_permission_level = 3;
    snapshot.saved_scene_transitions.push_back(browser);
    SavedSceneTransitionRecord luma = Transition(L"trn_luma", SceneTransitionKind::LumaWipe);
    snapshot.saved_scene_transitions.push_back(luma);
    SavedSceneTransitionRecord gone = Transition(L"trn_gone", SceneTransitionKind::Fade);
    // An inactive transition is still in the snapshot, yet a save must treat its id like one that
    // does not exist.
    gone.is_active = false;
    snapshot.saved_scene_transitions.push_back(gone);

    snapshot.source_definitions.push_back(
        TypedSource(L"src_wipe", SourceType::Image, {Text(L"filePath", L"/media/wipe.png")}));
    snapshot.source_definitions.push_back(
        TypedSource(L"src_sting", SourceType::Video, {Text(L"filePath", L"/media/sting.mov")}));
    snapshot.source_definitions.push_back(
        TypedSource(L"src_template", SourceType::MotionTemplate, {Text(L"templateId", L"tpl_lower_third")}));
    // This page has a level of 9, above the 5 a transition may receive, so a new transition made
    // from it shows the cap. It also carries both an address and a local file, and both have to be
    // copied.
    snapshot.source_definitions.push_back(TypedSource(
        L"src_page_open", SourceType::Browser,
        {Flag(L"localFile", true), Text(L"url", L"https://example.org/sting"), Text(L"localFilePath", L"/pages/a.html"),
         Text(L"customCss", L"body{}"), Int(L"pagePermissionLevel", 9)}));
    // The low level bounds what a new transition may ask for: 3 is refused for this page.
    snapshot.source_definitions.push_back(
        TypedSource(L"src_page_low", SourceType::Browser, {Int(L"pagePermissionLevel", 2)}));
    // With no level of its own, this page gives a new transition level 1, and with no localFile
    // row the transition is not marked as local.
    snapshot.source_definitions.push_back(TypedSource(L"src_page_bare", SourceType::Browser, {Text(L"url", L"https://example.org/bare")}));
    return snapshot;
}

// Returns a pointer into the snapshot passed in, or null when no transition has the id. The
// pointer is valid only as long as that snapshot: using it within the same expression as a
// temporary is fine, keeping it longer needs a named snapshot.
const SavedSceneTransitionRecord* Find(const DomainSnapshot& snapshot, std::wstring_view id)
{
    const auto& transitions = snapshot.saved_scene_transitions;
    const auto found = std::find_if(transitions.begin(), transitions.end(),
                                    [&](const SavedSceneTransitionRecord& transition) { return transition.id == id; });
    return found == transitions.end() ? nullptr : &*found;
}

// The probe carries what was measured of the stinger file, and the save accepts it only if it fits
// the chosen source. For the video src_sting the path must be /media/sting.mov and the duration
// above 0; for the motion template the template id must be tpl_lower_third, and the path is then
// taken from the probe.
SavedTransitionStingerProbe Probe(const wchar_t* path, std::uint32_t duration, const wchar_t* templateId = L"")
{
    return {path, duration, templateId};
}

// Wraps the save call so that a test names just the transition, the editor kind and the rows. The
// collection is fixed to col_main; tests of other collections call the core directly.
class CoreScopedTransitionTest : public CoreSessionTest
{
protected:
    void SetUp() override
    {
        // The seed is validated on its own first, so that a mistake in EditorWorkspace shows up
        // here and not as a puzzling refusal in some later test.
        ASSERT_TRUE(Testing::Valid(Testing::HandedOut(EditorWorkspace())));
        OpenSeeded(EditorWorkspace());
    }

    // An empty transition id asks for a new transition, any other id for an edit of that one. The
    // default probe has no path and no duration, which suits every save that does not take a
    // stinger source.
    CoreResult Save(const wchar_t* transitionId, std::uint32_t editorKind, const std::vector<SourceSettingRecord>& rows,
                    const SavedTransitionStingerProbe& probe = {})
    {
        // The marker is no valid id, so finding it after a refusal proves that the call did not
        // write to the out parameter, not even to clear it.
        saved_ = L"untouched";
        return core_->SaveScopedTransitionProperties(L"col_main", transitionId, editorKind, rows, probe, saved_);
    }

    DomainSnapshot Published() const { return core_->ReadPublishedDomain()->snapshot; }
    // The stored transition the last successful call named.
    SavedSceneTransitionRecord Saved() const
    {
        // The snapshot is kept in a local because Find points into it; the record is copied out
        // before the local goes away.
        const DomainSnapshot published = Published();
        const SavedSceneTransitionRecord* found = Find(published, saved_);
        // An id that is not found gives a default record, so the check that follows fails on its
        // values and no null pointer is followed.
        return found == nullptr ? SavedSceneTransitionRecord{} : *found;
    }

    std::wstring saved_;
};

TEST(SavedTransitionPropertyVocabulary, MapsEveryDescriptorToItsOwnFieldOfTheFormsType)
{
    SavedSceneTransitionRecord record;
    // Collects the address of each visited field. An address that is already in the set means two
    // descriptors write to the same place, so that saving one property would overwrite the other.
    std::set<const void*> fields;
    std::set<std::string_view> keys;
    std::size_t visited = 0;
    VisitSavedTransitionProperties(record, [&](const SavedTransitionProperty& property, auto& field) {
        using Field = std::remove_cvref_t<decltype(field)>;
        // The visitor must hand out the table's own entries in table order, not copies: the
        // address is compared with the entry at the running index.
        EXPECT_EQ(&property, &kSavedTransitionProperties[visited]) << property.key;
        ++visited;
        EXPECT_TRUE(fields.insert(&field).second) << property.key << " shares a field";
        EXPECT_TRUE(keys.insert(property.Key()).second) << property.key;
        // The key exists in a narrow and a wide form, which must agree character by character. The
        // lengths are compared first because equal walks the narrow key and would read past a
        // shorter wide one.
        EXPECT_EQ(property.Key().size(), property.WideKey().size());
        EXPECT_TRUE(std::equal(property.Key().begin(), property.Key().end(), property.WideKey().begin()));
        switch (property.form)
        {
        case SavedTransitionValueForm::Number:
            EXPECT_TRUE((std::is_same_v<Field, double>)) << property.key;
            // The range must hold more than one value, or the property could never be changed.
            EXPECT_LT(property.minimum, property.maximum) << property.key;
            break;
        case SavedTransitionValueForm::WholeNumber:
            EXPECT_TRUE((std::is_same_v<Field, std::int32_t>)) << property.key;
            break;
        case SavedTransitionValueForm::Boolean:
            EXPECT_TRUE((std::is_same_v<Field, bool>)) << property.key;
            break;
        case SavedTransitionValueForm::ColourText:
            EXPECT_TRUE((std::is_same_v<Field, std::wstring>)) << property.key;
            break;
        case SavedTransitionValueForm::Choice:
            // The stinger's fade style is the one choice kept as a flag.
            EXPECT_TRUE((std::is_same_v<Field, std::int32_t>) ||
                        (std::is_same_v<Field, bool> && property.Key() == "stingerAudioFadeStyle"))
                << property.key;
            // A choice is stored as an index from 0 to choiceCount - 1, so it takes at least two
            // entries to offer anything.
            EXPECT_GT(property.choiceCount, 1u) << property.key;
            break;
        }
    });
    // Fixes the size of the table: a new descriptor needs this number raised, and one that the
    // visitor passes over makes the count fall short.
    EXPECT_EQ(visited, 62u);
}

TEST(SavedTransitionPropertyVocabulary, AppliesOnlyToItsKindAndWhenItsConditionHolds)
{
    // Returns a copy of the entry, which lets the end of the test alter one without touching the
    // table. The key must be in the table, since the search result is dereferenced directly.
    const auto descriptor = [](std::string_view key) {
        return *std::find_if(kSavedTransitionProperties.begin(), kSavedTransitionProperties.end(),
                             [&](const SavedTransitionProperty& property) { return property.Key() == key; });
    };
    // The four starting points, one for each kind that has conditional properties here, all with
    // default settings. With those the shader already shows shaderSwapDepth, and the browser gives
    // its transition point as a percentage.
    SavedSceneTransitionRecord move = Transition(L"m", SceneTransitionKind::Move);
    SavedSceneTransitionRecord shader = Transition(L"s", SceneTransitionKind::Shader);
    SavedSceneTransitionRecord stinger = Transition(L"t", SceneTransitionKind::Stinger);
    SavedSceneTransitionRecord browser = Transition(L"b", SceneTransitionKind::Browser);
    struct Case
    {
        const char* key;
        std::function<void(SavedSceneTransitionRecord&)> change;
        SavedSceneTransitionRecord* transition;
        bool applies;
    };
    const auto none = [](SavedSceneTransitionRecord&) {};
    // Conditions are tried from both sides and against their neighbours. Position 15 opens the
    // custom coordinates, but only on its own side: an appearing position of 15 leaves
    // moveDisappearingCustomY closed until the disappearing position is 15 too. In the same way
    // shaderZoomStrength applies with preset 6 and not with 5.
    const Case cases[] = {
        {"moveSwitchPointPercent", none, &move, true},
        {"moveSwitchPointPercent", none, &shader, false},
        {"moveAppearingCustomX", none, &move, false},
        {"moveAppearingCustomX", [](auto& t) { t.move.move_appearing_position = 15; }, &move, true},
        {"moveDisappearingCustomY", [](auto& t) { t.move.move_appearing_position = 15; }, &move, false},
        {"moveDisappearingCustomY", [](auto& t) { t.move.move_disappearing_position = 15; }, &move, true},
        {"shaderSwapDepth", none, &shader, true},
        {"shaderSwapDepth", [](auto& t) { t.shader.shader_preset = 10; }, &shader, false},
        {"shaderSwapBackgroundColor", [](auto& t) { t.shader.shader_preset = 14; }, &shader, true},
        {"shaderSwapBackgroundColor", [](auto& t) { t.shader.shader_preset = 13; }, &shader, false},
        {"shaderDiffuseSamples", [](auto& t) { t.shader.shader_preset = 2; }, &shader, true},
        {"shaderPageColor", [](auto& t) { t.shader.shader_preset = 4; }, &shader, true},
        {"shaderPixelPower", [](auto& t) { t.shader.shader_preset = 5; }, &shader, true},
        {"shaderZoomStrength", [](auto& t) { t.shader.shader_preset = 6; }, &shader, true},
        {"shaderZoomStrength", [](auto& t) { t.shader.shader_preset = 5; }, &shader, false},
        {"stingerPointMs", none, &stinger, true},
        {"stingerPointFrame", none, &stinger, false},
        {"stingerPointFrame", [](auto& t) { t.stinger_point_type = 2; }, &stinger, true},
        {"stingerMatteLayout", none, &stinger, false},
        {"stingerInvertMatteColors", [](auto& t) { t.stinger_track_matte_enabled = true; }, &stinger, true},
        {"browserFrameRate", none, &browser, false},
        {"browserFrameRate", [](auto& t) { t.browser.use_custom_frame_rate = true; }, &browser, true},
        {"browserMatteLayout", [](auto& t) { t.browser.track_matte_enabled = true; }, &browser, true},
        {"browserTransitionPointPercent", none, &browser, true},
        {"browserTransitionPointMs", none, &browser, false},
        {"browserTransitionPointMs", [](auto& t) { t.browser.transition_point_type = 1; }, &browser, true},
        {"browserAudioVolumePercent", none, &browser, false},
        {"browserAudioMonitoring", [](auto& t) { t.browser.control_audio_via_mixer = true; }, &browser, true},
    };
    for (const Case& c : cases)
    {
        // The change is made to a copy, because several cases share one base transition and must
        // not see each other's settings.
        SavedSceneTransitionRecord transition = *c.transition;
        c.change(transition);
        EXPECT_EQ(SavedTransitionPropertyApplies(descriptor(c.key), transition), c.applies) << c.key;
    }
    SavedTransitionProperty unknown = descriptor("moveSwitchPointPercent");
    // The same property applies to this move transition in the first case above, so the refusal
    // can only come from the condition value the check does not know.
    unknown.condition = static_cast<SavedTransitionCondition>(20);
    EXPECT_FALSE(SavedTransitionPropertyApplies(unknown, move));
}

TEST(SavedTransitionMediaLookup, MatchesCollectionIdAndTypeLiterally)
{
    const DomainSnapshot snapshot = EditorWorkspace();
    EXPECT_EQ(SavedTransitionMediaPath(snapshot, L"col_main", L"src_wipe", SourceType::Image), L"/media/wipe.png");
    // A wrong type, a wrong collection and a different letter case all give an empty path, so a
    // caller sees one kind of failure and needs no exception or error code.
    EXPECT_EQ(SavedTransitionMediaPath(snapshot, L"col_main", L"src_wipe", SourceType::Video), L"");
    EXPECT_EQ(SavedTransitionMediaPath(snapshot, L"col_other", L"src_wipe", SourceType::Image), L"");
    EXPECT_EQ(SavedTransitionMediaPath(snapshot, L"col_main", L"SRC_WIPE", SourceType::Image), L"");
    EXPECT_EQ(SavedTransitionMediaSource(snapshot, L"col_main", L"src_page_low", SourceType::Browser)->id,
              L"src_page_low");
    EXPECT_EQ(SavedTransitionTemplateId(snapshot, L"col_main", L"src_template"), L"tpl_lower_third");
    // A video source has no template, and asking for one gives an empty id like the failed lookups
    // above.
    EXPECT_EQ(SavedTransitionTemplateId(snapshot, L"col_main", L"src_sting"), L"");
}

TEST_F(CoreScopedTransitionTest, ListLengthAndEditorKindAreCheckedBeforeTheCoreIsAsked)
{
    std::vector<SourceSettingRecord> thirty;
    for (int i = 0; i < 30; ++i)
    {
        thirty.push_back(Int(L"durationMs", 100));
    }
    // Closing first is what makes the order visible. The three bad calls still answer
    // InvalidArgument, so they are judged before the session is consulted; the last call passes
    // those checks and only then meets NotOpen.
    ASSERT_TRUE(Succeeds(core_->Close()));
    EXPECT_TRUE(FailsWith(Save(L"trn_fade", 0, thirty), CoreErrorCode::InvalidArgument, kInvalid));
    EXPECT_TRUE(FailsWith(Save(L"trn_fade", 0, {}), CoreErrorCode::InvalidArgument, kInvalid));
    EXPECT_TRUE(FailsWith(Save(L"trn_fade", 7, {Int(L"durationMs", 100)}), CoreErrorCode::InvalidArgument, kInvalid));
    EXPECT_TRUE(FailsWith(Save(L"trn_fade", 0, {Int(L"durationMs", 100)}), CoreErrorCode::NotOpen, kNotOpenKey));
    EXPECT_EQ(saved_, L"untouched");
}

TEST_F(CoreScopedTransitionTest, TwentyNinePropertiesCreateAMoveTransitionAndThirtyAreRefused)
{
    // Name and duration are two rows and the move properties add 27, which makes 29, the longest
    // list that is accepted.
    std::vector<SourceSettingRecord> rows{Text(L"name", L"Glide"), Int(L"durationMs", 800)};
    for (const SavedTransitionProperty& property : kSavedTransitionProperties)
    {
        if (property.transitionKind != TransitionKindValue(SceneTransitionKind::Move))
        {
            continue;
        }
        const std::wstring key(property.WideKey());
        switch (property.form)
        {
        case SavedTransitionValueForm::Number:
            // The largest allowed value is sent, which shows that the upper end of each range is
            // included: 100000 for a custom coordinate, 99 for a delay.
            rows.push_back(Real(key.c_str(), property.maximum));
            break;
        case SavedTransitionValueForm::Choice:
            // Choices count from 0, so choiceCount - 1 is the last one. For the two positions that
            // is 15, the custom position, without which the custom coordinates in the same list
            // would be refused.
            rows.push_back(Int(key.c_str(), static_cast<std::int64_t>(property.choiceCount - 1)));
            break;
        // The remaining move properties take a Boolean. A move property of another form would need
        // its own case here, because a flag would be refused for it.
        default:
            rows.push_back(Flag(key.c_str(), false));
        }
    }
    ASSERT_EQ(rows.size(), 29u);
    const std::size_t before = Published().saved_scene_transitions.size();
    // The empty id creates a transition and editor kind 5 supplies its kind, which is why the list
    // has no kind row.
    ASSERT_TRUE(Succeeds(Save(L"", 5, rows)));
    EXPECT_EQ(saved_.substr(0, 3), L"trn");
    const SavedSceneTransitionRecord stored = Saved();
    EXPECT_EQ(stored.name, L"Glide");
    EXPECT_EQ(stored.transition_kind, 5);
    EXPECT_EQ(stored.duration_ms, 800);
    EXPECT_EQ(stored.move.move_appearing_position, 15);
    EXPECT_EQ(stored.move.move_appearing_custom_x, 100000.0);
    EXPECT_EQ(stored.move.move_disappearing_delay_percent, 99.0);
    EXPECT_EQ(stored.move.move_matched_curve, 8.0);
    EXPECT_EQ(stored.move.move_scale_type, 2);
    EXPECT_FALSE(stored.move.move_match_by_name_contains);
    EXPECT_EQ(Value("SELECT name FROM core_saved_scene_transitions WHERE id = '" +
                    std::string(saved_.begin(), saved_.end()) + "'"),
              "Glide");

    // One more row makes thirty, and the refusal has to come without a second transition: the
    // count stays at the one created above.
    rows.push_back(Int(L"direction", 1));
    EXPECT_TRUE(FailsWith(Save(L"", 5, rows), CoreErrorCode::InvalidArgument, kInvalid));
    EXPECT_EQ(Published().saved_scene_transitions.size(), before + 1);
}

TEST_F(CoreScopedTransitionTest, ScopeRefusalsNameTheCollectionOrTheTransition)
{
    const SavedTransitionStingerProbe probe;
    // Called on the core directly because Save passes col_main. The out id gets the same marker by
    // hand.
    std::wstring out = L"untouched";
    const std::vector<SourceSettingRecord> rows{Int(L"durationMs", 700)};
    EXPECT_TRUE(FailsWith(core_->SaveScopedTransitionProperties(L"col_other", L"trn_fade_other", 0, rows, probe, out),
                          CoreErrorCode::NotFound, kWrongCollection));
    EXPECT_TRUE(FailsWith(core_->SaveScopedTransitionProperties(L"", L"trn_fade", 0, rows, probe, out),
                          CoreErrorCode::NotFound, kWrongCollection));
    EXPECT_EQ(out, L"untouched");
    // An id that does not exist, an inactive transition, the transition also tried with col_other
    // and an id in the wrong letter case all get the same answer, so the caller cannot tell them
    // apart.
    for (const wchar_t* id : {L"trn_missing", L"trn_gone", L"trn_fade_other", L"TRN_FADE"})
    {
        EXPECT_TRUE(FailsWith(Save(id, 0, rows), CoreErrorCode::NotFound, kNoTransition)) << id;
    }
    EXPECT_EQ(Find(Published(), L"trn_fade")->duration_ms, 300);
}

// One row of the table below. An empty transition id means that the case creates, and the editor
// kind then decides what else the list has to contain. An accepted case must supply its check,
// since the loop calls it without asking whether there is one.
struct EditCase
{
    const char* name;
    const wchar_t* transition;
    std::uint32_t editor;
    std::vector<SourceSettingRecord> rows;
    bool accepted;
    // Checked on the stored transition when accepted.
    std::function<bool(const SavedSceneTransitionRecord&)> stored = nullptr;
    // Needed only by cases that take a stinger source; the others leave it empty.
    SavedTransitionStingerProbe probe = {};
};

// Creating depends on the editor. The general editor 0 needs a name and a kind row such as 2, 3 or
// 7 and refuses kind 5. A kind editor such as 5 implies the kind and refuses the row even when it
// says the same. When editing, the kind can't be changed at all, and the editor has to fit the
// transition: a move opened with editor 9 is refused.
TEST_F(CoreScopedTransitionTest, AcceptsOnlyWhatTheEditorKindAndTheTransitionAllow)
{
    // NaN is false in every comparison, so a range check that only looks for values below the
    // minimum or above the maximum would let it through. It is therefore tried on several number
    // properties.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::wstring name160(160, L'n');
    const std::wstring name161(161, L'n');
    // A list is judged as a whole, against the transition it would produce, and not row by row.
    // Custom x 40 stands before position 15 in its list and is still accepted, and without that
    // position it is refused. Direction 2 suits the stored shader but is refused when a later row
    // sets preset 1. Limits are tried on both sides: 60000 ms passes and 60001 fails, while a
    // browser transition ends at 30000. One bad row refuses the whole list.
    const std::vector<EditCase> cases = {
        // General keys.
        {"name of 160 characters", L"trn_fade", 0, {Text(L"name", name160)}, true,
         [&](const auto& t) { return t.name == name160; }},
        {"name of 161 characters", L"trn_fade", 0, {Text(L"name", name161)}, false},
        {"empty name", L"trn_fade", 0, {Text(L"name", L"")}, false},
        {"kind while editing", L"trn_fade", 0, {Int(L"kind", 3)}, false},
        {"kind with a kind editor", L"", 5, {Text(L"name", L"M"), Int(L"kind", 5)}, false},
        {"kind 5 with the general editor", L"", 0, {Text(L"name", L"M"), Int(L"kind", 5)}, false},
        {"create without kind", L"", 0, {Text(L"name", L"F")}, false},
        {"create without name", L"", 0, {Int(L"kind", 2)}, false},
        {"create a swipe", L"", 0, {Text(L"name", L"S"), Int(L"kind", 3), Flag(L"swipeIn", false), Int(L"direction", 4)},
         true, [](const auto& t) { return t.transition_kind == 3 && !t.swipe_in && t.direction == 4; }},
        {"duration 60000 on a fade", L"trn_fade", 0, {Int(L"durationMs", 60000)}, true,
         [](const auto& t) { return t.duration_ms == 60000; }},
        {"duration 60001", L"trn_fade", 0, {Int(L"durationMs", 60001)}, false},
        {"negative duration", L"trn_fade", 0, {Int(L"durationMs", -1)}, false},
        {"duration as a Double", L"trn_fade", 0, {Real(L"durationMs", 500)}, false},
        {"duration on a cut", L"trn_cut", 0, {Int(L"durationMs", 0)}, false},
        {"duration on a stinger", L"trn_stinger", 6, {Int(L"durationMs", 500)}, false},
        {"duration 30001 on a browser", L"trn_browser", 10, {Int(L"durationMs", 30001)}, false},
        {"duration 30000 on a browser", L"trn_browser", 10, {Int(L"durationMs", 30000)}, true,
         [](const auto& t) { return t.duration_ms == 30000; }},
        {"duplicate key", L"trn_fade", 0, {Int(L"durationMs", 400), Int(L"durationMs", 400)}, false},
        {"unknown key", L"trn_fade", 0, {Int(L"durationMS", 400)}, false},
        {"kind-specific key with the general editor", L"trn_move", 0, {Real(L"moveSwitchPointPercent", 10)}, false},
        {"direction on a fade", L"trn_fade", 0, {Int(L"direction", 2)}, false},
        {"direction on a flyRotate shader", L"trn_shader", 9, {Int(L"direction", 2)}, true,
         [](const auto& t) { return t.direction == 2; }},
        {"direction once the shader is swap3d", L"trn_shader", 9, {Int(L"direction", 2), Int(L"shaderPreset", 1)},
         false},
        {"swipe-in on a fade", L"trn_fade", 0, {Flag(L"swipeIn", false)}, false},
        {"three-digit colour", L"", 0, {Text(L"name", L"C"), Int(L"kind", 7), Text(L"color", L"#abc")}, false},
        {"lower-case ARGB colour on fade to color", L"", 0,
         {Text(L"name", L"C"), Int(L"kind", 7), Text(L"color", L"#80ff00aa"), Real(L"switchPoint", 0.99)}, true,
         // The workspace stores colours in capitals.
         [](const auto& t) { return t.color == L"#80FF00AA" && t.switch_point == 0.99; }},
        {"colour on a fade", L"trn_fade", 0, {Text(L"color", L"#80ff00aa")}, false},
        {"switch point NaN", L"", 0, {Text(L"name", L"C"), Int(L"kind", 7), Real(L"switchPoint", nan)}, false},
        {"switch point 1.0", L"", 0, {Text(L"name", L"C"), Int(L"kind", 7), Real(L"switchPoint", 1.0)}, false},
        // Kind-specific properties.
        {"editing a move with the shader editor", L"trn_move", 9, {Int(L"shaderPreset", 2)}, false},
        {"custom x alone", L"trn_move", 5, {Real(L"moveAppearingCustomX", 40)}, false},
        {"custom x with the custom position", L"trn_move", 5,
         {Real(L"moveAppearingCustomX", 40), Int(L"moveAppearingPosition", 15)}, true,
         [](const auto& t) { return t.move.move_appearing_custom_x == 40 && t.move.move_appearing_position == 15; }},
        {"custom x NaN", L"trn_move", 5, {Real(L"moveAppearingCustomX", nan), Int(L"moveAppearingPosition", 15)},
         false},
        {"delay 99.5", L"trn_move", 5, {Real(L"moveAppearingDelayPercent", 99.5)}, false},
        {"negative choice", L"trn_move", 5, {Int(L"moveScaleType", -1)}, false},
        {"choice past the table", L"trn_move", 5, {Int(L"moveMatchedEasing", 4)}, false},
        {"choice given as a Double", L"trn_move", 5, {Real(L"moveMatchedEasing", 1)}, false},
        {"stinger key with the move editor", L"trn_move", 5, {Int(L"stingerPointMs", 10)}, false},
        {"shader preset 0", L"trn_shader", 9, {Int(L"shaderPreset", 0)}, false},
        {"shader preset 17", L"trn_shader", 9, {Int(L"shaderPreset", 17)}, true,
         [](const auto& t) { return t.shader.shader_preset == 17; }},
        {"diffuse samples with their preset", L"trn_shader", 9,
         {Int(L"shaderPreset", 2), Int(L"shaderDiffuseSamples", 100)}, true,
         [](const auto& t) { return t.shader.shader_diffuse_samples == 100; }},
        {"diffuse samples 101", L"trn_shader", 9, {Int(L"shaderPreset", 2), Int(L"shaderDiffuseSamples", 101)}, false},
        {"page colour without page peel", L"trn_shader", 9, {Text(L"shaderPageColor", L"#FFFFFF")}, false},
        {"matte layout 3", L"trn_stinger", 6, {Flag(L"stingerTrackMatteEnabled", true), Int(L"stingerMatteLayout", 3)},
         false},
        {"matte layout 4", L"trn_stinger", 6, {Flag(L"stingerTrackMatteEnabled", true), Int(L"stingerMatteLayout", 4)},
         true, [](const auto& t) { return t.stinger_matte_layout == 4; }},
        {"matte layout without the matte", L"trn_stinger", 6, {Int(L"stingerMatteLayout", 1)}, false},
        {"track matte picks the horizontal layout", L"trn_stinger", 6, {Flag(L"stingerTrackMatteEnabled", true)}, true,
         [](const auto& t) { return t.stinger_track_matte_enabled && t.stinger_matte_layout == 1; }},
        {"fade style 1 is the fade-audio flag", L"trn_stinger", 6, {Int(L"stingerAudioFadeStyle", 1)}, true,
         [](const auto& t) { return t.stinger_fade_audio && t.stinger_path == L"/media/old-sting.mov"; }},
        {"fade style 2", L"trn_stinger", 6, {Int(L"stingerAudioFadeStyle", 2)}, false},
        {"stinger frame point with the frame type", L"trn_stinger", 6,
         {Int(L"stingerPointFrame", 120000), Int(L"stingerPointType", 2)}, true,
         [](const auto& t) { return t.stinger_point_frame == 120000 && t.stinger_point_type == 2; }},
        // Luma wipes.
        {"softness 50 percent", L"trn_luma", 8, {Real(L"lumaSoftnessPercent", 50)}, true,
         [](const auto& t) { return t.luma_softness == 0.5; }},
        {"softness NaN", L"trn_luma", 8, {Real(L"lumaSoftnessPercent", nan)}, false},
        {"pattern key", L"trn_luma", 8, {Text(L"lumaPattern", L"barndoorhorizontal"), Flag(L"lumaInvert", true)}, true,
         [](const auto& t) { return t.luma_wipe_name == L"Barndoor Horizontal" && t.luma_invert; }},
        {"pattern in capitals", L"trn_luma", 8, {Text(L"lumaPattern", L"LinearHorizontal")}, false},
        {"pattern display name", L"trn_luma", 8, {Text(L"lumaPattern", L"Linear Horizontal")}, false},
        {"custom image without an image", L"trn_luma", 8, {Text(L"lumaPattern", L"customimage")}, false},
        {"move key with the luma editor", L"trn_luma", 8, {Real(L"moveSwitchPointPercent", 10)}, false},
        {"new wipe from an image source", L"", 8, {Text(L"name", L"W"), Text(L"sourceId", L"src_wipe")}, true,
         [](const auto& t) {
             // No pattern row was sent: the image source alone selects the custom image pattern
             // and supplies the path. Naming a built-in pattern along with the source is a
             // contradiction and is refused in the next case.
             return t.transition_kind == 8 && t.luma_wipe_name == L"Custom Image" &&
                    t.luma_custom_image_path == L"/media/wipe.png";
         }},
        {"image source with a built-in pattern", L"", 8,
         {Text(L"name", L"W"), Text(L"sourceId", L"src_wipe"), Text(L"lumaPattern", L"linearhorizontal")}, false},
        {"video source as the image", L"", 8, {Text(L"name", L"W"), Text(L"sourceId", L"src_sting")}, false},
        {"source id with the general editor", L"trn_fade", 0, {Text(L"sourceId", L"src_wipe")}, false},
        // Stingers.
        {"new stinger from its video", L"", 6, {Text(L"name", L"St"), Text(L"sourceId", L"src_sting")}, true,
         [](const auto& t) { return t.stinger_path == L"/media/sting.mov" && t.stinger_detected_duration_ms == 1200; },
         Probe(L"/media/sting.mov", 1200)},
        {"probe of another file", L"", 6, {Text(L"name", L"St"), Text(L"sourceId", L"src_sting")}, false, nullptr,
         Probe(L"/media/other.mov", 1200)},
        {"probe without a duration", L"", 6, {Text(L"name", L"St"), Text(L"sourceId", L"src_sting")}, false, nullptr,
         Probe(L"/media/sting.mov", 0)},
        {"new stinger without a source", L"", 6, {Text(L"name", L"St")}, false},
        {"motion template through the probe", L"", 6, {Text(L"name", L"St"), Text(L"sourceId", L"src_template")}, true,
         [](const auto& t) { return t.stinger_path == L"/templates/lower.mov" && t.stinger_detected_duration_ms == 640; },
         Probe(L"/templates/lower.mov", 640, L"tpl_lower_third")},
        {"motion template of another id", L"", 6, {Text(L"name", L"St"), Text(L"sourceId", L"src_template")}, false,
         nullptr, Probe(L"/templates/lower.mov", 640, L"tpl_other")},
        // Browser transitions.
        {"new browser page capped at level 5", L"", 10, {Text(L"name", L"B"), Text(L"sourceId", L"src_page_open")},
         true,
         [](const auto& t) {
             // The page has level 9 and the transition gets 5. Address, local path and style sheet
             // are all copied, even though the page is marked as a local file.
             return t.browser.page_permission_level == 5 && t.browser.local_file &&
                    t.browser.url == L"https://example.org/sting" && t.browser.local_file_path == L"/pages/a.html" &&
                    t.browser.custom_css == L"body{}";
         }},
        {"level 5 asked of an open page", L"", 10,
         {Text(L"name", L"B"), Text(L"sourceId", L"src_page_open"), Int(L"browserPagePermission", 5)}, true,
         [](const auto& t) { return t.browser.page_permission_level == 5; }},
        {"level 3 asked of a level 2 page", L"", 10,
         {Text(L"name", L"B"), Text(L"sourceId", L"src_page_low"), Int(L"browserPagePermission", 3)}, false},
        {"a page without a level gives 1", L"", 10, {Text(L"name", L"B"), Text(L"sourceId", L"src_page_bare")}, true,
         [](const auto& t) { return t.browser.page_permission_level == 1 && !t.browser.local_file; }},
        {"new browser without a source", L"", 10, {Text(L"name", L"B")}, false},
        {"image source as the page", L"", 10, {Text(L"name", L"B"), Text(L"sourceId", L"src_wipe")}, false},
        {"lowering a level without a source", L"trn_browser", 10, {Int(L"browserPagePermission", 2)}, true,
         [](const auto& t) { return t.browser.page_permission_level == 2; }},
        {"raising a level without a source", L"trn_browser", 10, {Int(L"browserPagePermission", 4)}, false},
        {"time point with the time type", L"trn_browser", 10,
         {Int(L"browserTransitionPointType", 1), Int(L"browserTransitionPointMs", 30000)}, true,
         [](const auto& t) { return t.browser.transition_point_ms == 30000; }},
        {"percentage point once the type is time", L"trn_browser", 10,
         {Int(L"browserTransitionPointType", 1), Real(L"browserTransitionPointPercent", 20)}, false},
    };
    for (const EditCase& c : cases)
    {
        // Copied before the call, so that a refused save can be compared with the complete state
        // and not just with the transition it named.
        const DomainSnapshot before = Published();
        const CoreResult result = Save(c.transition, c.editor, c.rows, c.probe);
        if (!c.accepted)
        {
            EXPECT_TRUE(FailsWith(result, CoreErrorCode::InvalidArgument, kInvalid)) << c.name;
            EXPECT_EQ(saved_, L"untouched") << c.name;
            EXPECT_TRUE(Published() == before) << c.name;
            continue;
        }
        ASSERT_TRUE(Succeeds(result)) << c.name;
        // An edit must return the id it was given. For a new transition the id is not known in
        // advance, so the check of the stored record stands in for it.
        if (*c.transition != L'\0')
        {
            EXPECT_EQ(saved_, c.transition) << c.name;
        }
        // The check sees the stored form, which can differ from the row sent: a softness of 50
        // percent is kept as 0.5, the pattern key barndoorhorizontal becomes Barndoor Horizontal,
        // and turning on the track matte also sets its layout to 1.
        EXPECT_TRUE(c.stored(Saved())) << c.name;
        // Brings back the seeded state for the next case. Without it the accepted case with matte
        // layout 4 would leave the matte switched on, and the following case, which expects a
        // layout to be refused without the matte, would fail.
        ASSERT_TRUE(Succeeds(core_->UndoDomainMutation())) << c.name;
    }
}

TEST_F(CoreScopedTransitionTest, AFailedSaveKeepsTheStateAndTheOutIdAndOneEditIsOneUndoStep)
{
    // Taken before the refused save, so the depth + 1 checked further down also proves that the
    // failed attempt left no step behind.
    const int depth = UndoDepth();
    RefuseWritesTo("core_saved_scene_transitions");
    EXPECT_TRUE(Save(L"trn_fade", 0, {Int(L"durationMs", 1500)}).Failed());
    EXPECT_EQ(saved_, L"untouched");
    // The published state and the working state are looked at separately, since a save that failed
    // late could leave the new duration in just one of them.
    EXPECT_EQ(Find(Published(), L"trn_fade")->duration_ms, 300);
    EXPECT_EQ(Find(core_->Workspace().Snapshot(), L"trn_fade")->duration_ms, 300);
    AllowWritesTo("core_saved_scene_transitions");

    // The same edit as the refused one, now with writes allowed: its success shows that the
    // failure did not leave the session stuck.
    ASSERT_TRUE(Succeeds(Save(L"trn_fade", 0, {Int(L"durationMs", 1500)})));
    EXPECT_EQ(Value("SELECT duration_ms FROM core_saved_scene_transitions WHERE id = 'trn_fade'"), "1500");
    EXPECT_EQ(UndoDepth(), depth + 1);
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    // One undo is enough to get from 1500 back to 300, so the save was recorded as a single step.
    EXPECT_EQ(Find(Published(), L"trn_fade")->duration_ms, 300);
}

} // namespace
} // namespace Orvex::Native::Core
