/*
 * Compares chosen rows of the settings catalog with literal expectations, so a changed label,
 * default, bound or option in one of them shows up as a test failure. Rows are found by key
 * through one lookup helper that turns a missing key into a reported failure instead of a null
 * pointer. Two tests walk tables, one for labels, categories, defaults and bounds and one for
 * ordered option lists; the last handles rows whose texts are too long or too special for a table.
 * Rows not named here are not compared, so a new row needs its own entry to be covered.
 */
#include "foundation/core/SettingValue.h"
#include "runtime/core/settings/CoreSettingsCatalog.h"
#include "runtime/core/settings/SettingKeys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;

// Looks up a row and returns a reference in any case, so callers need no null check. For an
// unknown key it records a failure and hands back a blank descriptor; the test then goes on to the
// remaining cases, and the comparisons that follow may add mismatches for the same key. Read the
// "no row" message first when several failures appear together.
const SettingDescriptor& Row(std::wstring_view key)
{
    const SettingDescriptor* row = FindCoreSettingDescriptor(key);
    if (row == nullptr)
    {
        // ADD_FAILURE records the failure without leaving the function. The ASSERT macros cannot
        // be used here, because they return without a value and this function must return a
        // reference.
        ADD_FAILURE() << "no row " << std::wstring(key);
        // The object is static because the returned reference has to stay valid after the call; a
        // plain local would be gone by then.
        static const SettingDescriptor missing;
        return missing;
    }
    return *row;
}

// Rows whose fields the areas reading them rely on, one per line: label, category and
// default as stored, with the bounds of the row's kind.
struct RowCase
{
    // The three views own no text. They point at string literals and key constants, which outlive
    // the table; a view of a temporary std::wstring would dangle before the loop reads it.
    std::wstring_view key;
    std::wstring_view label;
    std::wstring_view category;
    // Also supplies the expected kind of the row, so the table has no separate column for it.
    SettingValue defaultValue;
    // An empty bound is an expectation too: the row must then have no bound of that type. An
    // integer row that also carried number bounds would fail, and so would a text row with any
    // bound.
    std::optional<std::int64_t> minimumInteger;
    std::optional<std::int64_t> maximumInteger;
    std::optional<double> minimumNumber;
    std::optional<double> maximumNumber;
};

// The four helpers below fill in the bounds that fit their kind and leave the others empty. They
// keep the table short and rule out a case such as a Boolean with a minimum.
RowCase Boolean(std::wstring_view key, std::wstring_view label, std::wstring_view category, bool value)
{
    return {key, label, category, SettingValue::Boolean(value), {}, {}, {}, {}};
}
// The order of the last three arguments is default, minimum, maximum. They share one type, so
// swapped values still compile and only show up as failed comparisons.
RowCase Integer(std::wstring_view key, std::wstring_view label, std::wstring_view category, std::int64_t value,
                std::int64_t minimum, std::int64_t maximum)
{
    return {key, label, category, SettingValue::Int64(value), minimum, maximum, {}, {}};
}
// Takes doubles where Integer takes 64-bit integers, and fills the other pair of bounds. Using the
// wrong helper for a row fails on the kind as well as on the bounds.
RowCase Number(std::wstring_view key, std::wstring_view label, std::wstring_view category, double value, double minimum,
               double maximum)
{
    return {key, label, category, SettingValue::Double(value), {}, {}, minimum, maximum};
}
// Takes the value as its own string so that it can be moved into the setting value, unlike the
// label and category, which stay views.
RowCase Text(std::wstring_view key, std::wstring_view label, std::wstring_view category, std::wstring value)
{
    return {key, label, category, SettingValue::Text(std::move(value)), {}, {}, {}, {}};
}

// Several entries come in pairs to catch rows that look alike but start differently. Desktop audio
// 1 starts on the default endpoint while desktop 2 and mic 1 start disabled, the Master send of
// desktop 3 is on while its A send is off, and monitor 0 is enabled while monitor 1 is not. Rows
// produced from one pattern with a single shared default would fail here.
TEST(SettingsRows, SelectedRowsHoldTheirFields)
{
    // The integer bounds go up to 9223372036854775807, the largest signed 64-bit value, and the
    // colorArgb rows reach 4294967295, so a 32-bit signed type could not hold them. Some defaults
    // sit exactly on a bound, such as the maximum font size of 500 in a range of 1 to 500, which
    // means bounds are inclusive. The PDF highlight color starts at -1, one below the 0 to
    // 16777215 that 24 bits can hold, so its minimum has to be -1 as well.
    const RowCase cases[] = {
        Text(L"soundEffects.collection", L"Sound pads and favourites", L"Sound Effects", L""),
        Text(L"oBrowser.session", L"OBrowser tabs", L"Workspace", L"{\"tabs\":[],\"active\":0}"),
        Boolean(L"browser.shareCookiesWithOBrowser", L"Browser Sources share cookies with OBrowser", L"General", true),
        Number(L"guest.returnAudio.gainDb", L"Return audio gain", L"Guest", 0.0, -20.0, 20.0),
        Integer(L"guest.info.autoShowIntervalMinutes", L"Guest info auto-show interval", L"Guest", 5, 1, 1440),
        Number(L"guest.infoTemplate.placement.maximumFontSize", L"Guest info graphic maximum font size", L"Guest",
               500.0, 1.0, 500.0),
        Text(L"guest.returnFeed.coordinator.audioBusId", L"Coordinator return audio bus", L"Guest", L"master"),
        Integer(L"guest.recording.chunkDurationMinutes", L"Guest recording chunk duration", L"Guest/Recording", 5, 1,
                30),
        Integer(L"platformChat.broadcast.showSeconds", L"Message show time", L"Platform Chat", 5, 5, 600),
        Integer(L"automation.remote.websocket.port", L"WebSocket server port", L"Automation/Remote Control", 4455, 1,
                65535),
        Text(L"automation.remote.webController.username", L"Web Controller username", L"Automation/Remote Control",
             L"admin"),
        Number(L"workspace.snapping.sensitivity", L"Snap sensitivity", L"Workspace/Snapping", 10.0, 1.0, 100.0),
        Text(L"workspace.preview.programAreaColor", L"Program area color", L"Workspace/Preview", L"#FF9A3412"),
        Integer(L"dynamicContent.notes.fontSize", L"Dynamic content notes font size", L"Workspace/Dynamic Content", 14,
                12, 72),
        Integer(kStudioTransitionDurationSettingKey, L"Studio transition duration (ms)", L"Studio Mode", 0, 0, 600000),
        Integer(L"imageEditor.highlight.colorArgb", L"Fill color", L"Image Editor/highlight", 4294967040, 0,
                4294967295),
        Integer(L"imageEditor.highlight.opacityPercent", L"Fill opacity", L"Image Editor/highlight", 50, 0, 100),
        Integer(L"imageEditor.pencil.colorArgb", L"Fill color", L"Image Editor/pencil", 4294286859, 0, 4294967295),
        Integer(L"imageEditor.image.thickness", L"Stroke size", L"Image Editor/image", 0, 0, 96),
        Text(L"imageEditor.text.fontFamily", L"Font family", L"Image Editor/text", L"Segoe UI"),
        Integer(L"pdfEditor.highlight.colorRgb", L"Highlight color", L"PDF Editor", -1, -1, 16777215),
        Boolean(L"workspace.compactCards.underlayAssets", L"underlayAssets compact cards", L"Workspace/Compact Cards",
                false),
        Number(L"platformChat.fontSize", L"Chat font size", L"Platform Chat", 13.0, 11.0, 28.0),
        Integer(L"appearance.fontScalePercent", L"Font scale", L"Core/Appearance", 100, 80, 200),
        Boolean(L"studioMode.swapPreviewProgramScenesAfterTransition",
                L"Swap Preview and Program scenes after transition", L"Core/Studio Mode", true),
        Integer(L"updates.remindAfter", L"Release reminder time", L"Core/Updates", 0, 0, 253402300799),
        Integer(L"maintenance.cacheLastCleanupUtc", L"Last cache cleanup", L"Runtime/Maintenance", 0, 0,
                9223372036854775807),
        Integer(L"memory.pressurePercent", L"Memory information high-use level", L"Runtime/Memory", 90, 2, 99),
        Text(L"output.confirmation.external.color", L"External Output confirmation color", L"Output/Confirmation Timer",
             L"#FF60A5FA"),
        Boolean(L"output.confirmation.external.enabled", L"Use confirmation time for External Output",
                L"Output/Confirmation Timer", false),
        Boolean(L"output.confirm.stopRecording", L"Confirm before stopping recording", L"Output/Behavior", false),
        Integer(L"output.reconnect.maximumRetries", L"Reconnect maximum retries", L"Output/Reconnect", 25, 1, 1000),
        Text(L"preview.guides.grid-10.color", L"Grid 10 guide color", L"Graphics/Preview Guides", L"#66818CF8"),
        Boolean(L"preview.guides.grid-64.enabled", L"GRID 64 guide enabled", L"Graphics/Preview Guides", false),
        Text(L"replay.session.name", L"Replay session name", L"Replay", L"Darara Didir Session 1"),
        Integer(L"replay.recording.fpsDenominator", L"Replay recording frame rate denominator", L"Replay", 1001, 1,
                1001),
        Text(L"replay.input.h.audioSourceId", L"Replay input H audio source id", L"Replay", L""),
        Number(L"replay.music.volumePercent", L"Replay music volume", L"Replay", 75.0, 0.0, 100.0),
        Text(L"audio.global.desktop.1.endpointId", L"Global Desktop Audio 1 endpoint", L"Audio", L"default"),
        Text(L"audio.global.desktop.2.endpointId", L"Global Desktop Audio 2 endpoint", L"Audio", L"disabled"),
        Text(L"audio.global.mic.1.endpointId", L"Global Mic/Auxiliary Audio 1 endpoint", L"Audio", L"disabled"),
        Integer(L"audio.global.desktop.16.syncOffsetFrames", L"Global Desktop Audio 16 synchronization offset",
                L"Audio", 0, -45600, 960000),
        Number(L"audio.global.mic.6.route.bus.H.rightGain", L"Global Mic/Auxiliary Audio 6 H send right gain", L"Audio",
               1.0, 0.0, 4.0),
        Boolean(L"audio.global.mic.2.route.monitor.0.muted", L"Global Mic/Auxiliary Audio 2 Monitor 0 send muted",
                L"Audio", true),
        Boolean(L"audio.global.desktop.3.route.bus.Master.enabled", L"Global Desktop Audio 3 Master send enabled",
                L"Audio", true),
        Boolean(L"audio.global.desktop.3.route.bus.A.enabled", L"Global Desktop Audio 3 A send enabled", L"Audio",
                false),
        Boolean(L"audio.global.desktop.1.fade.useIn", L"Global Desktop Audio 1 fade.useIn", L"Audio", false),
        Integer(L"audio.global.sfx.1.channelMode", L"SFX channel mode", L"Audio", 1, 1, 2),
        Number(L"audio.global.sfx.1.route.monitor.7.balance", L"SFX Monitor 7 send balance", L"Audio", 0.0, -1.0, 1.0),
        Boolean(L"audio.global.transition.1.route.bus.Master.enabled", L"Transition Master send enabled", L"Audio",
                true),
        Boolean(L"audio.global.transition.1.monitoringInitialized", L"Transition monitoring initialized", L"Audio",
                false),
        Boolean(SoundEffects::kSfxEnabledSetting, L"Use SFX audio", L"Audio", false),
        Text(L"audio.meter.peakType", L"Audio meter peak type", L"Audio", L"Sample"),
        Boolean(L"audio.mixer.keepHiddenSourcesToRight", L"Keep hidden audio sources to the right", L"Audio", true),
        Number(L"audio.master.gain", L"Master audio gain", L"Audio", 1.0, 0.0, 4.0),
        Text(L"audio.bus.C.displayCode", L"Audio Bus C display code", L"Audio", L"C"),
        Text(L"audio.bus.H.name", L"Audio Bus H name", L"Audio", L"Bus H"),
        Boolean(L"audio.bus.A.routeToMaster", L"Audio Bus A routed to Master", L"Audio", false),
        Boolean(L"audio.bus.B.route.monitor.3.enabled", L"Audio Bus B extra Monitor 3 route enabled", L"Audio", false),
        Boolean(L"audio.bus.B.route.monitor.3.muted", L"Audio Bus B Monitor 3 send muted", L"Audio", true),
        Number(L"audio.bus.G.route.monitor.5.balance", L"Audio Bus G Monitor 5 balance", L"Audio", 0.0, -1.0, 1.0),
        Text(L"audio.monitor.5.name", L"Audio Monitor 5 name", L"Audio", L"Channel 5"),
        Text(L"audio.monitor.5.displayCode", L"Audio Monitor 5 display code", L"Audio", L"5"),
        Boolean(L"audio.monitor.0.enabled", L"Audio Monitor 0 enabled", L"Audio", true),
        Boolean(L"audio.monitor.1.enabled", L"Audio Monitor 1 enabled", L"Audio", false),
        Text(L"audio.monitor.7.outputDeviceId", L"Audio Monitor 7 output device", L"Audio", L"default"),
        Text(L"virtualCamera.8.targetId", L"Virtual Camera 8 target", L"Virtual Camera", L""),
        Boolean(L"virtualCamera.1.requireStopConfirmation", L"Virtual Camera 1 stop confirmation", L"Virtual Camera",
                false),
    };
    for (const RowCase& test : cases)
    {
        // Puts the key into any failure message of this pass, since the comparisons below would
        // otherwise not tell which row they belong to.
        SCOPED_TRACE(std::wstring(test.key));
        const SettingDescriptor& row = Row(test.key);
        EXPECT_EQ(row.label, test.label);
        EXPECT_EQ(row.category, test.category);
        // Checked apart from the value, so a row whose declared kind disagrees with the kind of
        // its default is noticed.
        EXPECT_EQ(row.kind, test.defaultValue.kind);
        EXPECT_TRUE(row.defaultValue.Equals(test.defaultValue));
        // Comparing two optionals checks presence first and the value second: two empty ones are
        // equal, and an empty one never equals a bound of 0.
        EXPECT_EQ(row.minimumInteger, test.minimumInteger);
        EXPECT_EQ(row.maximumInteger, test.maximumInteger);
        // The doubles are compared exactly, without a tolerance. That works because a bound is
        // only stored and read back, not calculated, so the same literal gives the same value.
        EXPECT_EQ(row.minimumNumber, test.minimumNumber);
        EXPECT_EQ(row.maximumNumber, test.maximumNumber);
    }
}

TEST(SettingsRows, OptionListsAreStoredInTheirOrder)
{
    struct Case
    {
        std::wstring_view key;
        std::wstring_view defaultValue;
        // Holds real strings in a vector so that it can be compared directly with the options of
        // the row. The comparison covers length and order, so moving an option fails just like
        // removing one.
        std::vector<std::wstring> options;
    };
    // The default is one of the options in each of these cases, but often not the first: the scene
    // panel starts on List, the third entry. The panel views do not share one list. The source
    // panel has eleven options, the background panel has the same without GridNormal, the scene
    // panel has eight, and the underlay panel only four. Spelling matters too, as in Below Normal
    // with a space and return_scene with an underscore.
    const Case cases[] = {
        {L"guest.infoTemplate.placement.horizontalAnchor", L"center", {L"left", L"center", L"right"}},
        {L"guest.infoTemplate.placement.verticalAnchor", L"bottom", {L"top", L"center", L"bottom"}},
        {L"guest.returnFeed.onScreen.videoFeedMode",
         L"program",
         {L"none", L"program", L"preview", L"camera", L"return_scene"}},
        {L"guest.recording.segmentationMode", L"continuous", {L"continuous", L"chunked"}},
        {L"runtime.processPriority", L"Normal", {L"Idle", L"Below Normal", L"Normal", L"Above Normal", L"High"}},
        {L"designer.frameType", L"Progressive", {L"Progressive"}},
        {L"workspace.panelView.scene",
         L"List",
         {L"Default", L"ListNormal", L"List", L"Details", L"Grid", L"PreviewCard", L"ActionCard", L"GridNormal"}},
        {L"workspace.panelView.source",
         L"List",
         {L"Default", L"ListNormal", L"List", L"Details", L"Grid", L"PreviewCard", L"ActionCard", L"QuickAction",
          L"CompactAction", L"CompactActionPreview", L"GridNormal"}},
        {L"workspace.panelView.background",
         L"QuickAction",
         {L"Default", L"ListNormal", L"List", L"Details", L"Grid", L"PreviewCard", L"ActionCard", L"QuickAction",
          L"CompactAction", L"CompactActionPreview"}},
        {L"workspace.panelView.underlay", L"Details", {L"ListNormal", L"List", L"Details", L"Grid"}},
        {L"diagnostics.logLevel", L"Info", {L"Info", L"Warning", L"Error", L"Debug", L"Trace"}},
        {L"appearance.theme",
         L"dark",
         {L"orvex", L"dark", L"light", L"apple-glass", L"mattel", L"darcula", L"high-contrast", L"windows-native",
          L"apple-native", L"linux-native"}},
        {L"output.confirmation.recording.fontStyle", L"Normal", {L"Normal", L"Italic", L"Oblique"}},
        {L"replay.playback.audioSource",
         L"Master",
         {L"Input:1", L"Input:2", L"Input:3", L"Input:4", L"Input:5", L"Input:6", L"Input:7", L"Input:8", L"Master",
          L"Follow"}},
        {L"sourcePreview.type.0.background", L"black", {L"black", L"checkerboard"}},
        {L"audio.meter.decayRate", L"Fast", {L"Fast", L"Medium", L"Slow"}},
        {L"audio.bus.D.monitorId", L"none", {L"none", L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7"}},
        {L"virtualCamera.4.outputType",
         L"Program",
         {L"Program", L"Preview", L"Scene", L"Source", L"ReplayChannelA", L"ReplayChannelB"}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::wstring(test.key));
        const SettingDescriptor& row = Row(test.key);
        EXPECT_EQ(row.kind, SettingValueKind::Text);
        // Reads the text directly instead of calling Equals, so a mismatch prints both texts. The
        // kind of the row was checked just before.
        EXPECT_EQ(row.defaultValue.textValue, test.defaultValue);
        EXPECT_EQ(row.options, test.options);
    }
}

TEST(SettingsRows, RowsWithComputedOrSpecialTexts)
{
    const SettingDescriptor& language = Row(L"ui.language");
    // Has to stop the test on a mismatch, because front(), back() and index 1 below are undefined
    // on a list that is too short.
    ASSERT_EQ(language.options.size(), 81u);
    EXPECT_EQ(language.options.front(), L"system");
    EXPECT_EQ(language.options[1], L"en-US");
    EXPECT_EQ(language.options.back(), L"zh-TW");
    // The default is the second option, not system, which comes first in the list.
    EXPECT_EQ(language.defaultValue.textValue, L"en-US");
    EXPECT_TRUE(language.requiresRestart);

    // Keeps a reference to text inside the row, which works only while the descriptor outlives
    // this statement. Row must therefore go on returning a reference and not a copy.
    const std::wstring& preferences = Row(L"oBrowser.preferences").defaultValue.textValue;
    // The length, the beginning and the end are compared instead of the full text. A change in the
    // middle that keeps the length at 174 would pass unnoticed.
    EXPECT_EQ(preferences.size(), 174u);
    EXPECT_TRUE(preferences.starts_with(L"{\"searchEngine\":\"google\",\"newTabUrl\":\"about:blank\","));
    EXPECT_TRUE(preferences.ends_with(L"\"autoDenyNotifications\":true}"));
    EXPECT_EQ(Row(L"oBrowser.state").defaultValue.textValue, L"{\"bookmarks\":[],\"history\":[]}");

    // The line break at the end is part of the stored default, so trimming the text would fail
    // here.
    EXPECT_EQ(Row(L"automation.scriptSignal.documents").defaultValue.textValue, L"ORVEX_SCRIPT_SIGNAL_CURRENT_V2\n");

    const SettingDescriptor& vault = Row(L"oBrowser.credentialsSecretId");
    // The row kind, the secret flag and the kind of the default are three separate fields, and
    // they have to agree. A default stored as plain Text would fail even though its text is empty
    // too.
    EXPECT_EQ(vault.kind, SettingValueKind::SecretReference);
    EXPECT_TRUE(vault.isSecret);
    EXPECT_EQ(vault.defaultValue.kind, SettingValueKind::SecretReference);
    EXPECT_TRUE(vault.defaultValue.textValue.empty());

    // The first rows take their keys from the sound effect constants.
    const auto rows = CoreSettingsCatalog();
    // These two checks depend on position, unlike the lookups by key above. A row inserted at the
    // front of the catalog breaks them even if nothing else changes.
    EXPECT_EQ(rows[0].key, SoundEffects::kLibrarySetting);
    EXPECT_EQ(rows[1].key, SoundEffects::kCollectionSetting);
    // Looking the row up through the constant also shows that the constant names a row that
    // exists.
    EXPECT_EQ(Row(kActionCardFoldedIdsSettingKey).category, L"Workspace/Panels");
}

} // namespace
