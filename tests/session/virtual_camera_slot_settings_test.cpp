/*
 * Checks how stored virtual camera settings are turned back into values. The first test maps
 * output type texts to numbers on their own; the second writes rows for slots 1 and 8 into a core
 * session on a temporary database and reads them back through slot numbers inside and outside 1 to
 * 8. Key building, text mapping, trimming and defaults are thus exercised together in the second.
 */
#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/VirtualCameraSlotSettings.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{

namespace Core = Orvex::Native::Core;
using namespace Orvex::Native::Runtime;

// The match is case sensitive and trims only the ends: "  Scene \t" gives 3, while "scene", the
// empty text and "Replay Channel A" with its inner spaces fall back to 1, the number of Program.
TEST(VirtualCameraSlotSettings, OutputTypeTextsMapExactlyAfterTrimming)
{
    const struct
    {
        std::wstring_view text;
        std::uint32_t type;
    } cases[] = {{L"Program", 1},         {L"Preview", 2},    {L"Scene", 3}, {L"Source", 4}, {L"ReplayChannelA", 5},
                 {L"ReplayChannelB", 6},  {L"  Scene \t", 3}, {L"scene", 1}, {L"SOURCE", 1}, {L"", 1},
                 {L"Replay Channel A", 1}};
    for (const auto& row : cases)
    {
        EXPECT_EQ(VirtualCameraOutputTypeFromText(row.text), row.type) << std::string(row.text.begin(), row.text.end());
    }
}

TEST(VirtualCameraSlotSettings, SlotsOutsideOneToEightReadTheNearestSlotsRows)
{
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    environment.Set("HOME", folder.Path().string());
    environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
    ApplicationSessionTables tables;
    AppendCoreSessionRows(tables);
    ApplicationSession session({OrvexSessionTest::DatabaseArgument(folder)}, std::move(tables));
    Core::CoreSession* core = session.CoreSession();
    ASSERT_NE(core, nullptr);
    ASSERT_TRUE(core->SetSettingValue(L"virtualCamera.1.outputType", Core::SettingValue::Text(L"Scene")).Succeeded());
    ASSERT_TRUE(core->SetSettingValue(L"virtualCamera.8.outputType", Core::SettingValue::Text(L"Source")).Succeeded());
    ASSERT_TRUE(
        core->SetSettingValue(L"virtualCamera.8.targetId", Core::SettingValue::Text(L"  source-7 \n")).Succeeded());
    ASSERT_TRUE(core->SetSettingValue(L"virtualCamera.8.requireStopConfirmation", Core::SettingValue::Boolean(true))
                    .Succeeded());

    // Slot 2 has no rows written and shows the defaults. 4000000000 would be negative as a signed
    // 32-bit number and land on slot 1, so its row holds the clamp to unsigned arithmetic.
    const struct
    {
        std::uint32_t slot;
        std::uint32_t normalized;
        std::uint32_t type;
        std::wstring target;
        bool confirmation;
    } cases[] = {{0, 1, 3, L"", false},        {1, 1, 3, L"", false},        {2, 2, 1, L"", false},
                 {8, 8, 4, L"source-7", true}, {9, 8, 4, L"source-7", true}, {4000000000u, 8, 4, L"source-7", true}};
    for (const auto& row : cases)
    {
        VirtualCameraSlotSettingsState state;
        // Seeded with values that differ from the expected ones, so a read that leaves a field
        // untouched fails.
        state.targetId = L"stale";
        state.requireStopConfirmation = !row.confirmation;
        ASSERT_TRUE(ReadVirtualCameraSlotSettingsFromCore(*core, row.slot, state).Succeeded()) << row.slot;
        EXPECT_EQ(state.slot, row.normalized) << row.slot;
        EXPECT_EQ(state.outputType, row.type) << row.slot;
        EXPECT_EQ(state.targetId, row.target) << row.slot;
        EXPECT_EQ(state.requireStopConfirmation, row.confirmation) << row.slot;
    }
}

} // namespace
