/*
 * Checks the small decision functions behind source syncing, mostly with tables of inputs and
 * expected answers and without opening a session. They decide which sources count as network
 * sources, which opened media stays open when nothing refers to it, which ids are program
 * duplicates, when a refused update means a reopen, when audio is wanted and which failures are
 * reported. The retain rule has a cheaper test by type alone in front of it, and one case runs
 * both over many combinations to keep them in step. Many rows differ from an accepted one in a
 * single detail, so a failure points at the condition that moved.
 */
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/media/ndi/NdiInputSourceSettings.h"
#include "runtime/media/providers/SceneItemVisibility.h"
#include "runtime/media/sources/playback/NetworkPlaybackSourceTable.h"
#include "runtime/session/ApplicationSessionSourceBindings.h"

#include "tests/session/support/session_test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native;
using Core::SettingValue;
using Core::SourceType;
namespace Ops = Orvex::Native::Runtime::Ops;

// Source records hold the type as a plain number, so the enum values are converted once here to
// keep the tables readable.
constexpr std::uint32_t Type(SourceType type)
{
    return static_cast<std::uint32_t>(type);
}

// Type and key must both fit, and the key is compared with its case. The Srt type with the Rist
// key fails although each is valid by itself, and key HttpsInput belongs to type 47 only, so 48
// fails.
TEST(SourceSyncRules, NetworkSourcesAreTheInputTypesAndTheNetworkPlaybackRowsUnderTheirOwnKeys)
{
    struct Case
    {
        std::uint32_t type;
        const wchar_t* key;
        bool network;
    };
    const Case cases[] = {
        {Type(SourceType::NdiInput), L"NdiInput", true},
        {Type(SourceType::SrtInput), L"SrtInput", true},
        {Type(SourceType::OmtInput), L"OmtInput", true},
        {Type(SourceType::RistInput), L"RistInput", true},
        {Type(SourceType::NdiInput), L"ndiinput", false},
        {Type(SourceType::SrtInput), L"RistInput", false},
        {47, L"HttpsInput", true},
        {47, L"httpsinput", false},
        {48, L"HttpsInput", false},
        {Type(SourceType::Video), L"Video", false},
        {Type(SourceType::Video), L"HttpsInput", false},
        {Type(SourceType::Image), L"Image", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Runtime::Lifecycle::IsNetworkSourceProvider(c.type, c.key), c.network) << c.type << " " << c.key;
    }
}

// Separators such as dots, underscores, hyphens and spaces do not count when a behaviour name is
// compared, and lower case is accepted. The remaining name must still match as a whole:
// KeepConnected is refused although it starts with Keep.
TEST(SourceSyncRules, NdiInputsRetainTheirConnectionForTheKeepBehaviours)
{
    using Media::Sources::Ndi::NdiInputRetainsConnectionWhenHidden;
    EXPECT_TRUE(NdiInputRetainsConnectionWhenHidden(L"Keep.Active"));
    EXPECT_TRUE(NdiInputRetainsConnectionWhenHidden(L" pause_throttle-when hidden "));
    EXPECT_FALSE(NdiInputRetainsConnectionWhenHidden(L"KeepConnected"));
    EXPECT_FALSE(NdiInputRetainsConnectionWhenHidden(L""));
}

// One row of the retain table. The order of the settings matters, because a key may occur twice
// and the later value decides; the name is printed when a row fails.
struct RetainCase
{
    const char* name;
    std::uint32_t type;
    const wchar_t* key;
    std::vector<Core::SourceSettingRecord> settings;
    bool retained;
};

// Defaults differ by kind. Browser, NDI and network playback sources stay open unless a setting
// says otherwise, while local files and dynamic media stay open only when both the restart and the
// close setting are present and false. Srt ignores the close setting altogether.
TEST(SourceSyncRules, OpenedMediaIsRetainedOnlyAsItsKindAndSettingsAllow)
{
    const auto flag = [](const wchar_t* key, bool value) {
        return Core::SourceSettingRecord{key, SettingValue::Boolean(value)};
    };
    const auto text = [](const wchar_t* key, const wchar_t* value) {
        return Core::SourceSettingRecord{key, SettingValue::Text(value)};
    };
    // For example, the local file with one setting has closeFileWhenInactive at false but no
    // restart setting, so it is closed; adding the restart setting at false keeps it. With close
    // given as true and then false, the later false wins and the file is kept.
    const std::vector<RetainCase> cases = {
        {"browser", Type(SourceType::Browser), L"Browser", {}, true},
        {"browser shut down when hidden",
         Type(SourceType::Browser),
         L"Browser",
         {flag(L"shutdownWhenNotVisible", true)},
         false},
        {"browser refreshed on activation",
         Type(SourceType::Browser),
         L"Browser",
         {flag(L"refreshWhenSceneBecomesActive", true)},
         false},
        {"browser with both off",
         Type(SourceType::Browser),
         L"Browser",
         {flag(L"shutdownWhenNotVisible", false), flag(L"refreshWhenSceneBecomesActive", false)},
         true},
        {"srt", Type(SourceType::SrtInput), L"SrtInput", {flag(L"closeFileWhenInactive", true)}, true},
        {"omt", Type(SourceType::OmtInput), L"OmtInput", {}, true},
        {"ndi default", Type(SourceType::NdiInput), L"NdiInput", {}, true},
        {"ndi stops", Type(SourceType::NdiInput), L"NdiInput", {text(L"behavior", L"StopWhenHidden")}, false},
        {"ndi last behaviour wins",
         Type(SourceType::NdiInput),
         L"NdiInput",
         {text(L"behavior", L"StopWhenHidden"), text(L"behavior", L"KeepActive")},
         true},
        {"network playback", 47, L"HttpsInput", {}, true},
        {"network playback restarted", 47, L"HttpsInput", {flag(L"restartPlaybackWhenActive", true)}, false},
        {"local file without settings", Type(SourceType::Video), L"Video", {}, false},
        {"local file with one setting",
         Type(SourceType::Video),
         L"Video",
         {flag(L"closeFileWhenInactive", false)},
         false},
        {"local file told neither",
         Type(SourceType::Video),
         L"Video",
         {flag(L"restartPlaybackWhenActive", false), flag(L"closeFileWhenInactive", false)},
         true},
        {"last occurrence wins",
         Type(SourceType::Video),
         L"Video",
         {flag(L"restartPlaybackWhenActive", false), flag(L"closeFileWhenInactive", true),
          flag(L"closeFileWhenInactive", false)},
         true},
        {"dynamic media",
         Type(SourceType::DynamicMedia),
         L"DynamicMedia",
         {flag(L"restartPlaybackWhenActive", false), flag(L"closeFileWhenInactive", false)},
         true},
        {"video under another key",
         Type(SourceType::Video),
         L"Playlist",
         {flag(L"restartPlaybackWhenActive", false), flag(L"closeFileWhenInactive", false)},
         false},
        {"image",
         Type(SourceType::Image),
         L"Image",
         {flag(L"restartPlaybackWhenActive", false), flag(L"closeFileWhenInactive", false)},
         false},
    };
    // An active collection whose id matches the layout's meets the outer conditions of the rule,
    // so each row's answer depends on the source alone.
    Core::CollectionRecord collection;
    collection.id = L"col";
    collection.is_active = true;
    Core::LayoutRecord layout;
    layout.id = L"L1";
    layout.collection_id = L"col";
    for (const RetainCase& c : cases)
    {
        Core::SourceDefinitionRecord source;
        source.id = L"s";
        source.source_type_value = c.type;
        source.provider_key = c.key;
        source.settings = c.settings;
        EXPECT_EQ(Runtime::Lifecycle::RetainOpenedMediaSourceWhenUnreferenced(source, layout, &collection), c.retained)
            << c.name;
    }
}

// The type test must accept at least everything the full rule can keep. If it left out a type, the
// pass would not ask about that source and it would be closed although the rule wants it open.
TEST(SourceSyncRules, OnlyTheTypesTheRetainRuleCanKeepAreAskedAbout)
{
    // Every type with every key the rule knows, told to stay open in every way the rule
    // reads: whatever the rule keeps, its type must be one the pass asks about.
    std::vector<std::wstring> keys = {L"Browser", L"SrtInput", L"RistInput", L"OmtInput", L"NdiInput",
                                      L"DynamicMedia", L"Video", L"Solid", L""};
    // The playback keys are read from the table itself, so a new row is covered here without
    // editing the list above.
    for (const Media::Sources::Playback::NetworkPlaybackSourceSpec& row :
         Media::Sources::Playback::NetworkPlaybackSourceRows())
    {
        keys.emplace_back(row.providerKey);
    }
    Core::CollectionRecord collection;
    collection.id = L"col";
    collection.is_active = true;
    Core::LayoutRecord layout;
    layout.collection_id = L"col";
    int retained = 0;
    for (std::uint32_t type = 0; type < 256; ++type)
    {
        for (const std::wstring& key : keys)
        {
            Core::SourceDefinitionRecord source;
            source.source_type_value = type;
            source.provider_key = key;
            // One set of settings satisfies the kinds together: both flags false for local files,
            // dynamic media and playback, and KeepActive for NDI. The browser needs nothing, as
            // its own two flags are absent.
            source.settings = {{L"restartPlaybackWhenActive", SettingValue::Boolean(false)},
                               {L"closeFileWhenInactive", SettingValue::Boolean(false)},
                               {L"behavior", SettingValue::Text(L"KeepActive")}};
            // Most pairs of type and key do not belong together and are not kept, so only the kept
            // ones are checked against the type test.
            if (Runtime::Lifecycle::RetainOpenedMediaSourceWhenUnreferenced(source, layout, &collection))
            {
                ++retained;
                EXPECT_TRUE(Runtime::Lifecycle::MayRetainOpenedMediaSourceOfType(type)) << type << " " << key;
            }
        }
    }
    // Browser, the four network inputs, local and dynamic media, and every playback row.
    EXPECT_EQ(retained, 7 + static_cast<int>(Media::Sources::Playback::NetworkPlaybackSourceRows().size()));
    // The other direction: a type test that accepted everything would pass the loop above, so some
    // types that are never kept must be turned away.
    for (const SourceType type : {SourceType::Solid, SourceType::Image, SourceType::Camera})
    {
        EXPECT_FALSE(Runtime::Lifecycle::MayRetainOpenedMediaSourceOfType(Type(type))) << Type(type);
    }
}

// Starts from a browser source, which is kept by default, and breaks one outer condition at a
// time: an inactive collection, no collection, and a layout that belongs to a different one. A
// null collection is valid input and means not retained.
TEST(SourceSyncRules, NothingIsRetainedOutsideTheActiveCollection)
{
    Core::SourceDefinitionRecord browser;
    browser.source_type_value = Type(SourceType::Browser);
    browser.provider_key = L"Browser";
    Core::CollectionRecord collection;
    collection.id = L"col";
    Core::LayoutRecord layout;
    layout.collection_id = L"col";

    EXPECT_FALSE(Runtime::Lifecycle::RetainOpenedMediaSourceWhenUnreferenced(browser, layout, &collection));
    collection.is_active = true;
    EXPECT_TRUE(Runtime::Lifecycle::RetainOpenedMediaSourceWhenUnreferenced(browser, layout, &collection));
    EXPECT_FALSE(Runtime::Lifecycle::RetainOpenedMediaSourceWhenUnreferenced(browser, layout, nullptr));
    layout.collection_id = L"other";
    EXPECT_FALSE(Runtime::Lifecycle::RetainOpenedMediaSourceWhenUnreferenced(browser, layout, &collection));
}

// The colon is part of the prefix, and nothing needs to follow it. The comparison respects case
// and does not trim, so a leading space is enough to make an id an ordinary one.
TEST(SourceSyncRules, OnlyTheWholePrefixMakesAProgramDuplicate)
{
    struct Case
    {
        const wchar_t* id;
        bool duplicate;
    };
    const Case cases[] = {{L"orvex-studio-program:", true},         {L"orvex-studio-program:camera", true},
                          {L"orvex-studio-program", false},         {L"ORVEX-STUDIO-PROGRAM:camera", false},
                          {L" orvex-studio-program:camera", false}, {L"", false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(Runtime::IsProgramDuplicateSourceId(c.id), c.duplicate) << c.id;
    }
}

// The sentence serves as a signal between provider and session, so it is matched to the letter and
// only together with code 1. Changing its wording on one side would turn a reopen into a plain
// failure.
TEST(SourceSyncRules, OnlyTheExactReopenSentenceWithCodeOneAsksForAReopen)
{
    struct Case
    {
        std::uint32_t code;
        const wchar_t* message;
        bool reopen;
    };
    const Case cases[] = {{1, L"Source must be reopened before settings can change.", true},
                          {1, L"Source must be reopened before settings can change. ", false},
                          {1, L"source must be reopened before settings can change.", false},
                          {8, L"Source must be reopened before settings can change.", false}};
    for (const Case& c : cases)
    {
        Runtime::Providers::SourceProviderResult result;
        result.code = c.code;
        result.message = c.message;
        EXPECT_EQ(Runtime::SourceProviderSettingsUpdateUnsupported(result), c.reopen) << c.code << c.message;
    }
}

TEST(SourceSyncRules, AudioIsDemandedForAudioSourcesOfTheActiveLayoutButNotForGuestMediaOrDuplicates)
{
    Runtime::SourceDemandSnapshot demand;
    // The duplicate's id is listed as well, so its refusal below comes from the prefix and not
    // from being absent from the layout.
    demand.activeLayoutSourceIds = {L"mic", L"orvex-studio-program:mic"};
    struct Case
    {
        const wchar_t* id;
        std::uint32_t capabilities;
        const wchar_t* key;
        bool wanted;
    };
    // Audio needs bit 2 in the capabilities, so 2 and 3 pass and 1 does not. The guest media key
    // is recognised regardless of case and surrounding spaces, unlike the exact keys of the
    // network rule.
    const Case cases[] = {
        {L"mic", 2, L"AudioInput", true},       {L"mic", 3, L"AudioInput", true},
        {L"mic", 1, L"AudioInput", false},      {L"mic", 2, L"guestmedia", false},
        {L"mic", 2, L"  GuestMedia ", false},   {L"orvex-studio-program:mic", 2, L"AudioInput", false},
        {L"elsewhere", 2, L"AudioInput", false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(Runtime::SourceAudioDemanded(demand, c.id, c.capabilities, c.key), c.wanted) << c.id << c.key;
    }
}

TEST(SourceSyncRules, OnlyAFailureWithDiagnosticTextIsReported)
{
    // The capture has to exist before the first report is made, since the test reads what was
    // reported from it.
    OrvexSessionTest::ScopedCapture capture;
    Runtime::Providers::SourceProviderResult quiet;
    quiet.code = 8;
    quiet.message = L"Failed.";
    Runtime::ReportSourceProviderFailure(quiet);
    // The code is left at its default, which stands for success, so the diagnostic text alone must
    // not produce a report.
    Runtime::Providers::SourceProviderResult succeeded;
    succeeded.diagnostic = L"detail";
    Runtime::ReportSourceProviderFailure(succeeded);
    EXPECT_TRUE(capture->Reports().empty());

    // The same failure now has a diagnostic, which makes it the only one of the three calls that
    // is reported.
    quiet.diagnostic = L"provider detail";
    Runtime::ReportSourceProviderFailure(quiet);
    // Stops the test when there is no report, because front() on an empty list is undefined.
    ASSERT_EQ(capture->Reports().size(), 1u);
    const Ops::CrashDiagnosticRecord report = capture->Reports().front();
    EXPECT_EQ(report.category, L"Source");
    EXPECT_EQ(report.component, L"Source lifecycle");
    EXPECT_EQ(report.message, L"Failed.");
    // The two texts stay apart: the message remains the message of the report, and the provider's
    // diagnostic goes into the technical details.
    EXPECT_EQ(report.technicalDetails, L"provider detail");
    EXPECT_EQ(report.severity, 3u);
    EXPECT_EQ(report.recoverability, 2u);
    EXPECT_FALSE(report.fatal);
}

} // namespace
