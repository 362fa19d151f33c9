/*
 * Tests how the core gives a guest's audio input its first filter chain from the preset named in
 * the settings. The database is seeded with an audio preset, a source preset and one guest that
 * already has a chain; the tests call InitializeGuestAudioInputFilters and compare the published
 * nodes with the stored list of handled inputs. That list decides whether an input is still new,
 * so the settings have to be in place before the first call for it. A failed call must leave
 * neither nodes nor a mark.
 */
#include "tests/core/core_session_fixture.h"

#include "runtime/core/CoreSessionSettings.h"
#include "runtime/core/filters/FilterCatalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::Succeeds;

constexpr FilterNodeOwnerKind kAudioInput = FilterNodeOwnerKinds::AudioInput;
const std::wstring kGuest = L"__orvex_guest_participant_audio__anna";
const std::wstring kOtherGuest = L"__orvex_guest_participant_audio__ben";

// Starts from the catalog's default parameters for the kind and then replaces whole values by
// parameter id, so an item carries a full set whatever the caller changes. With the change {"db",
// 6} only "db" differs from the defaults. A change whose id the kind doesn't have has no effect.
FilterPresetItemRecord Item(const wchar_t* kind, bool enabled, const wchar_t* name,
                            std::vector<FilterParameterValueRecord> changes = {})
{
    FilterPresetItemRecord item;
    item.node_kind = kind;
    item.enabled = enabled;
    item.name = name;
    EXPECT_TRUE(BuildDefaultFilterParameterValues(kind, item.parameters).Succeeded());
    for (const FilterParameterValueRecord& change : changes)
    {
        for (FilterParameterValueRecord& value : item.parameters)
        {
            if (value.parameter_id == change.parameter_id)
            {
                value = change;
            }
        }
    }
    return item;
}

// "fpr_guest": gain, a disabled noise gate and a limiter for audio inputs; "fpr_source"
// belongs to sources. The guest "…ben" already has a chain of its own.
DomainSnapshot GuestWorkspace()
{
    DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    FilterPresetRecord guest;
    guest.id = L"fpr_guest";
    guest.name = L"Guest voice";
    guest.owner_kind = kAudioInput;
    guest.items = {Item(L"orvex_audio_gain", true, L"Lift", {{L"db", SettingValue::Double(6)}}),
                   Item(L"orvex_audio_noise_gate", false, L"Gate"), Item(L"orvex_audio_limiter", true, L"Limit")};
    snapshot.filter_presets.push_back(guest);
    FilterPresetRecord source;
    source.id = L"fpr_source";
    source.name = L"Source look";
    source.owner_kind = FilterNodeOwnerKinds::Source;
    source.items = {Item(L"orvex_color_correction", true, L"Look")};
    snapshot.filter_presets.push_back(source);

    // This node makes the input count as already having a chain. Its fixed id "flt_ben" lets a
    // test tell this very node from one built out of the preset.
    FilterNodeRecord own;
    own.id = L"flt_ben";
    own.owner_kind = kAudioInput;
    own.owner_id = kOtherGuest;
    own.node_kind = L"orvex_audio_gain";
    EXPECT_TRUE(BuildDefaultFilterParameterValues(own.node_kind, own.parameters).Succeeded());
    snapshot.filter_nodes.push_back(own);
    return snapshot;
}

class CoreGuestAudioFilterTest : public CoreSessionTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Testing::Valid(Testing::HandedOut(GuestWorkspace())));
        OpenSeeded(GuestWorkspace());
    }

    void UseGuestPreset(bool enabled, const wchar_t* preset)
    {
        ASSERT_TRUE(Succeeds(core_->ApplySettingsAtomically(
            {SettingSnapshot{kGuestAudioFiltersEnabledSettingKey, SettingValue::Boolean(enabled)},
             SettingSnapshot{kGuestAudioFilterPresetSettingKey, SettingValue::Text(preset)}},
            L"col_main")));
    }

    // The handled inputs are one text value with a line break after each id, so two of them read
    // as "…anna\n…ben\n" and an untouched list is empty.
    std::wstring Handled() const
    {
        SettingValue value;
        EXPECT_TRUE(Succeeds(core_->GetSettingValue(kGuestAudioInitializedInputsSettingKey, value)));
        return value.textValue;
    }

    // Owner kind and id both have to match. The sort by display_order makes chain[0] the first
    // filter, whatever the order of the nodes in the snapshot.
    std::vector<FilterNodeRecord> Chain(const DomainSnapshot& snapshot, const std::wstring& input) const
    {
        std::vector<FilterNodeRecord> chain;
        std::copy_if(snapshot.filter_nodes.begin(), snapshot.filter_nodes.end(), std::back_inserter(chain),
                     [&](const FilterNodeRecord& node) { return node.owner_kind == kAudioInput && node.owner_id == input; });
        std::sort(chain.begin(), chain.end(),
                  [](const FilterNodeRecord& a, const FilterNodeRecord& b) { return a.display_order < b.display_order; });
        return chain;
    }
    std::vector<FilterNodeRecord> Published(const std::wstring& input) const
    {
        return Chain(core_->ReadPublishedDomain()->snapshot, input);
    }
};

TEST_F(CoreGuestAudioFilterTest, OnlyGuestInputIdsAreAcceptedAndOnlyOnceTheCoreIsOpen)
{
    // Each id is wrong in its own way: one underscore short, no prefix, prefix not at the start, a
    // line break, a carriage return, and the wrong letter case. Line breaks matter because the
    // handled list separates its ids with them: "…anna\nmore" would read as two entries.
    for (const std::wstring& id :
         {std::wstring(L"__orvex_guest_participant_audio_"), std::wstring(L"mic_1"),
          std::wstring(L"x__orvex_guest_participant_audio__anna"), kGuest + L"\nmore", kGuest + L"\r",
          std::wstring(L"__ORVEX_GUEST_PARTICIPANT_AUDIO__anna")})
    {
        EXPECT_TRUE(FailsWith(core_->InitializeGuestAudioInputFilters(id), CoreErrorCode::InvalidArgument,
                              L"native.65fe62a4f5419e59"));
    }
    EXPECT_EQ(Handled(), L"");
    // The bare prefix is a valid (if odd) id.
    EXPECT_TRUE(Succeeds(core_->InitializeGuestAudioInputFilters(L"__orvex_guest_participant_audio__")));

    ASSERT_TRUE(Succeeds(core_->Close()));
    EXPECT_TRUE(FailsWith(core_->InitializeGuestAudioInputFilters(kGuest), CoreErrorCode::NotOpen,
                          L"native.217852072c04eb94"));
}

TEST_F(CoreGuestAudioFilterTest, ANewGuestGetsThePresetsChainOnceWithoutAnUndoStep)
{
    UseGuestPreset(true, L"fpr_guest");
    ASSERT_TRUE(Succeeds(core_->RenameScene(L"scn_main", L"Show")));
    const int depth = UndoDepth();

    ASSERT_TRUE(Succeeds(core_->InitializeGuestAudioInputFilters(kGuest)));
    const std::vector<FilterNodeRecord> chain = Published(kGuest);
    ASSERT_EQ(chain.size(), 3u);
    // The chain follows the order of the preset's items, and the noise gate is copied in its
    // disabled state instead of being left out.
    const wchar_t* kinds[] = {L"orvex_audio_gain", L"orvex_audio_noise_gate", L"orvex_audio_limiter"};
    const bool enabled[] = {true, false, true};
    for (std::size_t i = 0; i < chain.size(); ++i)
    {
        EXPECT_EQ(chain[i].node_kind, kinds[i]);
        EXPECT_EQ(chain[i].is_enabled, enabled[i]);
    }
    EXPECT_EQ(chain[0].name, L"Lift");
    EXPECT_EQ(Handled(), kGuest + L"\n");
    // UndoDepth walks the whole history back and forward, so the stored rows read below also show
    // that the chain survives that walk.
    EXPECT_EQ(UndoDepth(), depth);
    // The nodes and the mark were stored together.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_filter_nodes WHERE owner_kind = 4 AND owner_id = "
                    "'__orvex_guest_participant_audio__anna'"),
              "3");
    EXPECT_EQ(Value("SELECT text_value FROM core_guest_settings WHERE key = 'guest.audioFilters.initializedInputs'"),
              "__orvex_guest_participant_audio__anna\n");

    // Undoing and redoing the edit made before the guest came keeps the guest's chain.
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    EXPECT_EQ(Published(kGuest).size(), 3u);
    ASSERT_TRUE(Succeeds(core_->RedoDomainMutation()));
    EXPECT_EQ(Published(kGuest).size(), 3u);

    // A second call leaves the input alone, even after its chain is gone.
    ASSERT_TRUE(Succeeds(core_->RemoveFilterNode(chain[0].id)));
    ASSERT_TRUE(Succeeds(core_->InitializeGuestAudioInputFilters(kGuest)));
    EXPECT_EQ(Published(kGuest).size(), 2u);
    EXPECT_EQ(Handled(), kGuest + L"\n");
}

TEST_F(CoreGuestAudioFilterTest, InputsAreMarkedWithoutNodesWhenFiltersAreOffOrTheInputHasAChain)
{
    // The first call comes with the filters off and still marks the input, so switching them on
    // later changes nothing for this guest.
    UseGuestPreset(false, L"fpr_guest");
    ASSERT_TRUE(Succeeds(core_->InitializeGuestAudioInputFilters(kGuest)));
    EXPECT_TRUE(Published(kGuest).empty());
    UseGuestPreset(true, L"fpr_guest");
    ASSERT_TRUE(Succeeds(core_->InitializeGuestAudioInputFilters(kGuest)));
    EXPECT_TRUE(Published(kGuest).empty());

    // This guest has no mark yet, but its own gain node keeps the preset out; the input is marked
    // all the same.
    ASSERT_TRUE(Succeeds(core_->InitializeGuestAudioInputFilters(kOtherGuest)));
    ASSERT_EQ(Published(kOtherGuest).size(), 1u);
    EXPECT_EQ(Published(kOtherGuest).front().id, L"flt_ben");
    EXPECT_EQ(Handled(), kGuest + L"\n" + kOtherGuest + L"\n");

    // An id that a listed one begins with is a different input.
    const std::wstring shorter = L"__orvex_guest_participant_audio__ann";
    // The text "…ann" is contained in the stored "…anna\n", so the lookup has to compare whole
    // entries. A plain text search would take this guest for handled and give it no chain.
    ASSERT_TRUE(Succeeds(core_->InitializeGuestAudioInputFilters(shorter)));
    EXPECT_EQ(Published(shorter).size(), 3u);
}

TEST_F(CoreGuestAudioFilterTest, AnUnusablePresetOrAFailedSaveLeavesTheInputUnmarked)
{
    // The settings refuse a source preset, so an older database is the way it comes in.
    ASSERT_TRUE(Succeeds(core_->Close()));
    {
        // With the core closed, the settings are written straight through the persistence session
        // and so don't pass through ApplySettingsAtomically.
        PersistenceSession persistence;
        ASSERT_TRUE(Succeeds(persistence.Open(DatabaseFile())));
        for (const SettingSnapshot& setting :
             {SettingSnapshot{kGuestAudioFiltersEnabledSettingKey, SettingValue::Boolean(true)},
              SettingSnapshot{kGuestAudioFilterPresetSettingKey, SettingValue::Text(L"fpr_source")}})
        {
            ASSERT_TRUE(Succeeds(persistence.UpsertCollectionSetting(L"col_main", setting)));
        }
        persistence.Close();
    }
    ASSERT_TRUE(Succeeds(core_->Open(DatabaseFile())));
    EXPECT_TRUE(FailsWith(core_->InitializeGuestAudioInputFilters(kGuest), CoreErrorCode::InvalidArgument,
                          L"native.d769a57f54a2385c"));
    EXPECT_EQ(Handled(), L"");
    EXPECT_TRUE(Published(kGuest).empty());

    UseGuestPreset(true, L"fpr_guest");
    const DomainSnapshot before = core_->Workspace().Snapshot();
    // The triggers abort the insert of the nodes, and the handled mark has to fail with it:
    // neither the workspace nor the database may keep one without the other.
    RefuseWritesTo("core_filter_nodes");
    EXPECT_TRUE(core_->InitializeGuestAudioInputFilters(kGuest).Failed());
    EXPECT_EQ(Handled(), L"");
    EXPECT_TRUE(core_->Workspace().Snapshot() == before);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_guest_settings WHERE key = 'guest.audioFilters.initializedInputs'"),
              "0");
    AllowWritesTo("core_filter_nodes");

    // The same call works now because the failed one left the input unmarked; had the mark stayed,
    // the chain would be empty.
    ASSERT_TRUE(Succeeds(core_->InitializeGuestAudioInputFilters(kGuest)));
    EXPECT_EQ(Published(kGuest).size(), 3u);
}

} // namespace
} // namespace Orvex::Native::Core
