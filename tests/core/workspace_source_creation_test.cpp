/*
 * Covers the creation of source definitions without a scene, and the two helpers that prepare a
 * record and normalize its settings. Create passes a type and settings to the session and returns
 * the resulting record, whose settings the tests compare with the collection's defaults or the
 * caller's values. Collection defaults have to be put into snapshot_ before Load. Tests that
 * expect a refusal call the session directly, because Create expects success.
 */
#include "tests/core/support/N_SessionFixture.h"

#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;

// Keeps the stored order and any duplicates, so comparing the result checks sorting and
// deduplication as well as presence.
std::vector<std::wstring> Keys(const SourceDefinitionRecord& source)
{
    std::vector<std::wstring> keys;
    for (const SourceSettingRecord& setting : source.settings)
    {
        keys.push_back(setting.key);
    }
    return keys;
}

class SourceCreation : public Testing::SessionTest
{
protected:
    // A failure is recorded but does not end the test, so the caller may go on with an incomplete
    // record.
    SourceDefinitionRecord Create(const wchar_t* type, std::vector<SourceSettingRecord> settings = {})
    {
        SourceDefinitionRecord source;
        EXPECT_TRUE(Testing::Succeeds(session_.CreateSourceDefinition(type, L"New", settings, source)));
        return source;
    }
};

TEST_F(SourceCreation, SettingsAreSortedDeduplicatedAndCompletedWithTheCollectionDefaults)
{
    snapshot_.collections.front().auto_assign_monitoring_channel = false;
    Load();
    // Input b=1, a=2, b=3 becomes a=2, b=3: the later duplicate wins.
    const SourceDefinitionRecord source = Create(
        L"Image", {{L"b", SettingValue::Int64(1)}, {L"a", SettingValue::Int64(2)}, {L"b", SettingValue::Int64(3)}});
    // Only the caller's keys are sorted. The defaults follow them in a fixed order, which is why
    // behavior.flexy stands before the audio keys.
    EXPECT_EQ(Keys(source), (std::vector<std::wstring>{L"a", L"b", L"behavior.flexy", L"audio.route.bus.Master.enabled",
                                                       L"audio.route.monitor.0.enabled",
                                                       L"audio.route.monitor.0.muted"}));
    EXPECT_EQ(source.settings[1].value.int64Value, 3);
    // The last argument is the opposite of the expected value, so a setting that is missing and
    // falls back to it fails the check. The other boolean lookups in these tests follow the same
    // pattern.
    EXPECT_FALSE(SourceSettingBoolean(source.settings, L"behavior.flexy", true));
    EXPECT_TRUE(SourceSettingBoolean(source.settings, L"audio.route.bus.Master.enabled", false));
    EXPECT_FALSE(SourceSettingBoolean(source.settings, L"audio.route.monitor.0.enabled", true));
    EXPECT_TRUE(SourceSettingBoolean(source.settings, L"audio.route.monitor.0.muted", false));
    EXPECT_EQ(source.collection_id, L"col_main");
    EXPECT_EQ(source.provider_key, L"Image");
    EXPECT_EQ(source.source_type_value, 1u);
    EXPECT_GT(source.created_order, 1'700'000'000'000'000);
    // New definitions are appended, so the last stored one must match the returned record in every
    // compared field.
    EXPECT_EQ(State().source_definitions.back(), source);
}

TEST_F(SourceCreation, MonitoringStartsUnmutedOnlyForNewMediaInputsWhenTheCollectionAsks)
{
    snapshot_.collections.front().monitor_new_inputs = true;
    Load();
    // Image is the control case: it stays muted although the collection asks for new inputs to be
    // monitored.
    for (const auto& [type, muted] : {std::pair{L"Video", false}, std::pair{L"DynamicMedia", false},
                                      std::pair{L"Image", true}})
    {
        const SourceDefinitionRecord source = Create(type);
        EXPECT_EQ(SourceSettingBoolean(source.settings, L"audio.route.monitor.0.muted", !muted), muted) << type;
    }
}

TEST_F(SourceCreation, RuntimeOnlyMarksAreDroppedAndTheFlexyDefaultFollowsTheType)
{
    Load();
    const SourceDefinitionRecord grid = Create(
        L"DynamicCameraGrid", {{L"behavior.gerro", SettingValue::Boolean(true)},
                               {L"behavior.spotlight", SettingValue::Boolean(true)}});
    // Looks for the setting itself, since a boolean lookup could not tell a dropped mark from one
    // stored as false.
    EXPECT_EQ(FindSourceSetting(grid.settings, L"behavior.gerro"), nullptr);
    EXPECT_EQ(FindSourceSetting(grid.settings, L"behavior.spotlight"), nullptr);
    EXPECT_TRUE(SourceSettingBoolean(grid.settings, L"behavior.flexy", false));

    // An explicit false survives, so the true that the grid type got above is a default and not a
    // forced value.
    const SourceDefinitionRecord keptOff =
        Create(L"DynamicCameraGrid", {{L"behavior.flexy", SettingValue::Boolean(false)}});
    EXPECT_FALSE(SourceSettingBoolean(keptOff.settings, L"behavior.flexy", true));

    // The same mark is kept on an Image, so dropping it depends on the source type.
    const SourceDefinitionRecord image = Create(L"Image", {{L"behavior.gerro", SettingValue::Boolean(true)}});
    EXPECT_TRUE(SourceSettingBoolean(image.settings, L"behavior.gerro", false));
}

TEST_F(SourceCreation, DevicesComeFromTheCollectionAndQuickAccessListsEachTypeOnce)
{
    snapshot_.collections.front().default_camera_id = L"cam-7";
    snapshot_.collections.front().default_audio_input_id = L"mic-2";
    Load();
    EXPECT_EQ(SourceSettingText(Create(L"Camera").settings, L"deviceId"), L"cam-7");
    // A device given by the caller wins over the collection's cam-7.
    EXPECT_EQ(SourceSettingText(Create(L"Camera", {{L"deviceId", SettingValue::Text(L"own")}}).settings, L"deviceId"),
              L"own");
    EXPECT_EQ(SourceSettingText(Create(L"AudioInput").settings, L"endpointId"), L"mic-2");
    Create(L"Video");
    Create(L"Video");
    // Five creations of three types leave three entries, in the order of first use: Camera,
    // AudioInput, Video. A repeated type adds nothing, and each entry is followed by a comma.
    EXPECT_EQ(State().collections.front().quick_access_source_types, L"2,6,0,");
}

TEST_F(SourceCreation, GroupKindsAlwaysCarryABooleanSingleActiveSource)
{
    Load();
    EXPECT_FALSE(SourceSettingBoolean(Create(L"Group").settings, L"singleActiveSource", true));
    // A boolean supplied by the caller is kept; the false above is filled in only when the setting
    // is absent.
    EXPECT_TRUE(SourceSettingBoolean(
        Create(L"Multilayer", {{L"singleActiveSource", SettingValue::Boolean(true)}}).settings, L"singleActiveSource",
        false));
    // The creations above changed the state, so snapshot_ is brought up to date before Unchanged
    // is used.
    snapshot_ = State();
    SourceDefinitionRecord source;
    // The integer 1 is refused and not converted to true.
    EXPECT_TRUE(FailsWith(
        session_.CreateSourceDefinition(L"Group", L"G", {{L"singleActiveSource", SettingValue::Int64(1)}}, source),
        CoreErrorCode::InvalidState, L"native.WorkspaceSession.5d03eb0d3230"));
    EXPECT_TRUE(Unchanged());
}

TEST_F(SourceCreation, RefusalsComeInOrderAndChangeNothing)
{
    Load();
    // The order of checks shows in the Replay row: its settings contain a blank key, but the
    // expected answer is the one about the type. The lower-case video row shows that type names
    // are matched with case, and the Scene row that a setting must not name a scene that does not
    // exist.
    const struct
    {
        const wchar_t* provider;
        const wchar_t* name;
        std::vector<SourceSettingRecord> settings;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {L" ", L"N", {}, CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {L"Video", L"\r\n", {}, CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {L"video", L"N", {}, CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"Replay",
         L"N",
         {{L" ", SettingValue::Int64(1)}},
         CoreErrorCode::InvalidState,
         L"Replay Channel sources are created and managed by Darara Didir."},
        {L"Video", L"N", {{L"behavior.flexy", SettingValue::Int64(1)}}, CoreErrorCode::InvalidState,
         L"Source behavior must be a checkbox value."},
        {L"Scene", L"N", {{L"sceneId", SettingValue::Text(L"scn_gone")}}, CoreErrorCode::NotFound,
         Generic(CoreErrorCode::NotFound)},
    };
    for (const auto& c : cases)
    {
        SourceDefinitionRecord source;
        EXPECT_TRUE(FailsWith(session_.CreateSourceDefinition(c.provider, c.name, c.settings, source), c.code, c.text))
            << c.provider;
        EXPECT_TRUE(Unchanged());
    }
    // Installed after the table has run, because the session would go on using it for new ids. It
    // must outlive the call below.
    Testing::FailingRandomSource failing;
    session_.UseDomainIdRandomSource(failing);
    SourceDefinitionRecord source;
    // Only the code is compared here; the message is left open.
    EXPECT_EQ(session_.CreateSourceDefinition(L"Video", L"N", source).code, CoreErrorCode::InternalError);
    EXPECT_TRUE(Unchanged());
}

TEST_F(SourceCreation, WithoutAnActiveCollectionTheWholeCheckDecides)
{
    snapshot_.collections.front().is_active = false;
    Load();
    SourceDefinitionRecord source;
    // Only failure is required, not a particular code, since no single argument of this call is at
    // fault.
    EXPECT_TRUE(session_.CreateSourceDefinition(L"Video", L"N", source).Failed());
    EXPECT_TRUE(Unchanged());

    SourceDefinitionRecord prepared;
    prepared.source_type_value = 0;
    // Calls the preparation step directly, since the session refuses before a result could be
    // seen. With no collection to draw on, only the flexy default is added and the audio routes
    // are left out.
    PrepareCreatedSourceRecord(snapshot_, L"", prepared);
    EXPECT_EQ(Keys(prepared), std::vector<std::wstring>{L"behavior.flexy"});
    EXPECT_TRUE(prepared.collection_id.empty());
}

TEST(NormalizeSourceSettings, KeepsTheOutputOnAFailedCheck)
{
    // Starts with an entry so that an output cleared or overwritten by the failing call would
    // show.
    std::vector<SourceSettingRecord> output{{L"kept", SettingValue::Int64(1)}};
    // The value later is refused for this key, while original is accepted below.
    EXPECT_TRUE(NormalizeSourceSettings({{L"filters.visual.edgeReference", SettingValue::Text(L"later")}}, output)
                    .Failed());
    // Stops the test on a wrong size, so the indexed reads further down are not reached with a
    // damaged output.
    ASSERT_EQ(output.size(), 1u);
    ASSERT_TRUE(NormalizeSourceSettings({{L"ab", SettingValue::Int64(1)},
                                         {L"a", SettingValue::Int64(2)},
                                         {L"filters.visual.edgeReference", SettingValue::Text(L"original")}},
                                        output)
                    .Succeeded());
    // A key that is a prefix of another sorts first, so a comes before ab although it was passed
    // second.
    EXPECT_EQ(output[0].key, L"a");
    EXPECT_EQ(output[1].key, L"ab");
}

} // namespace
} // namespace Orvex::Native::Core
