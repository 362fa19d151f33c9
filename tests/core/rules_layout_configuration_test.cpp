/*
 * Checks ValidateLayoutConfiguration against the preset catalog from BuildLayoutPresetCatalog, and
 * LayoutNameExists against a small workspace. The layout cases start from a default LayoutRecord,
 * which the first test shows to be valid, so a later refusal comes from what that test changed.
 * Two kinds of refusal are kept apart: a broken, unknown or mismatched field gives
 * InvalidArgument, while a video preset whose scope lies beyond layouts gives InvalidState with
 * its own message key.
 */
#include "runtime/core/workspace/rules/LayoutConfiguration.h"

#include "tests/core/support/N_SessionAssertions.h"
#include "tests/core/support/N_WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

class LayoutConfiguration : public testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so no test sees another's catalog, and
    // iterators into it stay valid for the whole test body.
    std::vector<LayoutPresetOptionRecord> catalog_ = BuildLayoutPresetCatalog();
};

TEST_F(LayoutConfiguration, TheDefaultLayoutHolds)
{
    EXPECT_TRUE(Succeeds(ValidateLayoutConfiguration(LayoutRecord{}, catalog_)));
}

TEST_F(LayoutConfiguration, EveryBrokenPartIsRefused)
{
    const struct
    {
        const char* name;
        // Damages a valid layout in place. Each entry touches one field, so a check that stopped
        // working cannot hide behind the refusal of another field.
        std::function<void(LayoutRecord&)> breakIt;
    } cases[] = {
        {"type 6", [](LayoutRecord& layout) { layout.layout_type = 6; }},
        {"type -1", [](LayoutRecord& layout) { layout.layout_type = -1; }},
        {"zero width", [](LayoutRecord& layout) { layout.width = 0; }},
        {"zero height", [](LayoutRecord& layout) { layout.height = 0; }},
        {"zero rate", [](LayoutRecord& layout) { layout.frame_rate_num = 0; }},
        {"zero divisor", [](LayoutRecord& layout) { layout.frame_rate_den = 0; }},
        {"blank video", [](LayoutRecord& layout) { layout.video_preset_id = L" "; }},
        {"blank audio", [](LayoutRecord& layout) { layout.audio_preset_id = L""; }},
        {"blank codec", [](LayoutRecord& layout) { layout.codec_profile_id = L"\t"; }},
        {"blank colour", [](LayoutRecord& layout) { layout.video_color_profile_id = L""; }},
        {"blank resize", [](LayoutRecord& layout) { layout.resize_policy_id = L""; }},
        {"unknown video", [](LayoutRecord& layout) { layout.video_preset_id = L"video-none"; }},
        {"unknown audio", [](LayoutRecord& layout) { layout.audio_preset_id = L"audio-none"; }},
        {"unknown codec", [](LayoutRecord& layout) { layout.codec_profile_id = L"codec-none"; }},
        {"unknown colour", [](LayoutRecord& layout) { layout.video_color_profile_id = L"color-none"; }},
        {"unknown resize", [](LayoutRecord& layout) { layout.resize_policy_id = L"resize-none"; }},
        {"other width", [](LayoutRecord& layout) { layout.width = 1280; }},
        {"other height", [](LayoutRecord& layout) { layout.height = 720; }},
        {"other rate", [](LayoutRecord& layout) { layout.frame_rate_num = 60; }},
        {"rate over two", [](LayoutRecord& layout) { layout.frame_rate_den = 2; }},
    };
    for (const auto& c : cases)
    {
        // A fresh record for each case keeps the damage of one row out of the next.
        LayoutRecord layout;
        c.breakIt(layout);
        EXPECT_TRUE(FailsWith(ValidateLayoutConfiguration(layout, catalog_), CoreErrorCode::InvalidArgument,
                              Generic(CoreErrorCode::InvalidArgument)))
            << c.name;
    }
}

TEST_F(LayoutConfiguration, AVideoPresetMustBeMeantForLayouts)
{
    // Scopes are compared by their numeric value, so this finds the first video preset whose scope
    // is Designer or any later enumerator.
    const auto designer = std::find_if(catalog_.begin(), catalog_.end(),
                                       [](const LayoutPresetOptionRecord& option)
                                       {
                                           return option.kind == LayoutPresetOptionKind::VideoPreset &&
                                                  static_cast<std::uint32_t>(option.scope) >=
                                                      static_cast<std::uint32_t>(PresetScopeKind::Designer);
                                       });
    // ASSERT ends the test here, before the end iterator could be dereferenced below.
    ASSERT_NE(designer, catalog_.end());
    LayoutRecord layout;
    layout.video_preset_id = designer->id;
    // Size and rate follow the chosen preset. If they kept the defaults, a mismatch could be
    // refused as InvalidArgument and the test would not reach the scope rule alone.
    layout.width = designer->width;
    layout.height = designer->height;
    layout.frame_rate_num = static_cast<std::int32_t>(designer->frameRate);
    EXPECT_TRUE(FailsWith(ValidateLayoutConfiguration(layout, catalog_), CoreErrorCode::InvalidState,
                          L"native.4003fe3fb00ca3ed"));
}

TEST_F(LayoutConfiguration, EveryVideoPresetScopeBeyondLayoutsIsRefusedBeforeTheOtherPresets)
{
    for (const PresetScopeKind scope : {PresetScopeKind::Designer, PresetScopeKind::Recording, PresetScopeKind::Output,
                                        PresetScopeKind::BroadcastProvider})
    {
        SCOPED_TRACE(static_cast<int>(scope));
        const auto preset =
            std::find_if(catalog_.begin(), catalog_.end(),
                         [&](const LayoutPresetOptionRecord& option)
                         { return option.kind == LayoutPresetOptionKind::VideoPreset && option.scope == scope; });
        // The catalog must hold at least one video preset of each listed scope, or the test stops
        // here.
        ASSERT_NE(preset, catalog_.end());
        LayoutRecord layout;
        layout.video_preset_id = preset->id;
        layout.width = preset->width;
        layout.height = preset->height;
        layout.frame_rate_num = static_cast<std::int32_t>(preset->frameRate);
        EXPECT_TRUE(FailsWith(ValidateLayoutConfiguration(layout, catalog_), CoreErrorCode::InvalidState,
                              L"native.4003fe3fb00ca3ed"));
        // The video preset is judged first, and its size does not matter to that.
        layout.audio_preset_id = L"audio-none";
        layout.width = 1;
        // An unknown audio preset or a width that differs from the preset gives InvalidArgument on
        // its own, as the table of broken parts shows. Getting InvalidState here proves that the
        // scope is judged before both.
        EXPECT_TRUE(FailsWith(ValidateLayoutConfiguration(layout, catalog_), CoreErrorCode::InvalidState,
                              L"native.4003fe3fb00ca3ed"));
    }
}

TEST_F(LayoutConfiguration, TheCustomTypeIsTheLastKnownType)
{
    LayoutRecord layout;
    // Together with the refused 6 in the table of broken parts, this pins the upper end of the
    // accepted range at 5.
    layout.layout_type = 5;
    EXPECT_TRUE(Succeeds(ValidateLayoutConfiguration(layout, catalog_)));
}

TEST_F(LayoutConfiguration, LayoutNamesCompareIgnoringCaseWithinTheCollection)
{
    DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    // The last argument is the id of a layout to leave out of the search. Leaving out lay_main
    // frees "HD", so a layout can keep its own name when it is edited, while leaving out lay_other
    // changes nothing. Names are not trimmed: " HD" counts as a different name.
    EXPECT_TRUE(LayoutNameExists(snapshot, L"col_main", L"hd", L""));
    EXPECT_TRUE(LayoutNameExists(snapshot, L"col_main", L"HD", L"lay_other"));
    EXPECT_FALSE(LayoutNameExists(snapshot, L"col_main", L"HD", L"lay_main"));
    EXPECT_FALSE(LayoutNameExists(snapshot, L"col_main", L" HD", L""));
    EXPECT_FALSE(LayoutNameExists(snapshot, L"col_other", L"HD", L""));
}

} // namespace
} // namespace Orvex::Native::Core
