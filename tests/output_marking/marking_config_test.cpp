/*
 * Checks how an output profile record turns into the marking configuration of a session, and how
 * that configuration answers whether a category is marked automatically. One profile is filled in,
 * converted and compared field by field, then varied to cover disabled automatic marking and the
 * broadcast kind.
 */
#include "runtime/output/OutputMarkingRecords.h"

#include <gtest/gtest.h>

namespace Orvex::Native::Output
{
namespace
{

using Core::OutputProfileKind;
using Core::PersistedOutputMarkCategory;
using Core::PersistedOutputMarkFamily;

TEST(MarkingConfigTest, AProfilesMarkingBlockBecomesItsSessionsConfig)
{
    Core::OutputProfileRecord profile;
    profile.id = L"prof";
    profile.collection_id = L"col";
    profile.name = L"Show";
    profile.kind = static_cast<std::int32_t>(OutputProfileKind::Recording);
    profile.manual_marking_enabled = true;
    profile.auto_marking_enabled = true;
    profile.auto_mark_on_zoom = true;
    profile.auto_mark_on_dynamic_video = true;
    profile.marking_beginning_buffer_ms = 2500;
    // A negative buffer must come out as 0: the config field is compared as unsigned, where -1
    // would otherwise turn into a huge value.
    profile.marking_end_buffer_ms = -1;
    const OutputMarkingSessionConfig config = OutputMarkingConfigFromProfile(L"s1", profile, L"lay", L"HD");
    EXPECT_EQ(config.sessionId, L"s1");
    EXPECT_EQ(config.collectionId, L"col");
    EXPECT_EQ(config.layoutId, L"lay");
    EXPECT_EQ(config.layoutName, L"HD");
    EXPECT_EQ(config.profileId, L"prof");
    EXPECT_EQ(config.profileName, L"Show");
    EXPECT_EQ(config.family, PersistedOutputMarkFamily::Recording);
    EXPECT_TRUE(config.manualEnabled);
    EXPECT_EQ(config.beginningBufferMs, 2500u);
    EXPECT_EQ(config.endBufferMs, 0u);

    // Each automatic category needs automatic marking and its own flag.
    const struct
    {
        // Only the zoom and dynamic video flags were set on the profile, so Zoom and MediaVideo
        // are the two true rows. Manual is false although manual marking is on, because it is no
        // automatic category.
        PersistedOutputMarkCategory category;
        bool marked;
    } categories[] = {
        {PersistedOutputMarkCategory::Manual, false},       {PersistedOutputMarkCategory::Draw, false},
        {PersistedOutputMarkCategory::Zoom, true},          {PersistedOutputMarkCategory::MotionTemplate, false},
        {PersistedOutputMarkCategory::PlatformChat, false}, {PersistedOutputMarkCategory::MediaImage, false},
        {PersistedOutputMarkCategory::MediaVideo, true}};
    for (const auto& row : categories)
    {
        EXPECT_EQ(AutomaticCategoryEnabled(config, row.category), row.marked) << static_cast<int>(row.category);
    }
    // The zoom flag stays set in this copy, so only the master switch can turn the answer to
    // false.
    OutputMarkingSessionConfig manualOnly = config;
    manualOnly.autoEnabled = false;
    EXPECT_FALSE(AutomaticCategoryEnabled(manualOnly, PersistedOutputMarkCategory::Zoom));

    // The family follows the profile kind: Recording gave Recording above, and Broadcast gives
    // Broadcasting.
    profile.kind = static_cast<std::int32_t>(OutputProfileKind::Broadcast);
    EXPECT_EQ(OutputMarkingConfigFromProfile(L"s2", profile, L"lay", L"HD").family,
              PersistedOutputMarkFamily::Broadcasting);
}

} // namespace
} // namespace Orvex::Native::Output
