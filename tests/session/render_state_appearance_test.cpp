/*
 * Checks how stored settings become the appearance fields of a render state: theme and canvas
 * colour, preview guides, area colours and source backgrounds. Each test puts the few values it
 * cares about into a StoredSettings, hands its reader to ApplyRenderStateAppearanceSettings and
 * compares the state afterwards; one test passes a reader that always fails. The reader also notes
 * the keys it was asked for, which shows what was skipped and where the step stopped. The tests
 * draw a line between two kinds of bad input: a colour text that does not parse falls back to its
 * default, while a value of the wrong kind ends the step with a failure.
 */
#include "foundation/core/CoreResult.h"
#include "foundation/core/SettingValue.h"
#include "runtime/core/settings/CoreSettingsCatalog.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"
#include "runtime/session/RenderStateAppearance.h"

#include "tests/session/support/session_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native;
using Runtime::ApplyRenderStateAppearanceSettings;
using Runtime::RuntimeCode;

// Settings as a saved file holds them: the values given, the catalog defaults for
// the rest, with every key that was read remembered.
class StoredSettings
{
public:
    // The transparent comparison lets the reader look up a string view without building a string
    // for it.
    std::map<std::wstring, Core::SettingValue, std::less<>> values;
    // Keeps the order of the reads, so the last entry is the key at which a failed step stopped.
    std::vector<std::wstring> reads;

    // The returned function keeps a pointer to this object, so the object has to outlive it.
    // Copies of the function share the same values and the same list of reads.
    Runtime::RenderStateSettingReader Reader()
    {
        return [this](std::wstring_view key, Core::SettingValue& value)
        {
            // Noted before the lookup, so a key whose read fails is in the list as well.
            reads.emplace_back(key);
            if (const auto found = values.find(key); found != values.end())
            {
                value = found->second;
                return Core::CoreOk();
            }
            // A key the catalog does not know fails, so a misspelled key in the step shows up as a
            // failed test and not as a silent default.
            const Core::SettingDescriptor* descriptor = Core::FindCoreSettingDescriptor(key);
            if (descriptor == nullptr)
            {
                return Core::CoreFailure(Core::CoreErrorCode::NotFound, L"Unknown setting.", std::wstring(key), 0);
            }
            value = descriptor->defaultValue;
            return Core::CoreOk();
        };
    }

    bool WasRead(std::wstring_view key) const
    {
        for (const std::wstring& read : reads)
        {
            if (read == key)
            {
                return true;
            }
        }
        return false;
    }
};

// The names are matched with their case: orvex gets its own colour, while Orvex gets 0xFF1F2937,
// the same as dark and as a name nobody knows.
TEST(RenderStateAppearance, ThemeNamesSelectTheirPaletteExactly)
{
    struct ThemeCase
    {
        const wchar_t* theme;
        std::uint32_t color;
    };
    const ThemeCase cases[] = {
        {L"orvex", 0xFFF7F7F4u},         {L"high-contrast", 0xFF000000u}, {L"light", 0xFFE8EEF6u},
        {L"Orvex", 0xFF1F2937u},         {L"dark", 0xFF1F2937u},          {L"no-such-theme", 0xFF1F2937u},
        {L"windows-native", 0xFFF3F3F3u},
    };
    for (const ThemeCase& c : cases)
    {
        StoredSettings settings;
        settings.values[L"appearance.theme"] = Core::SettingValue::Text(c.theme);
        Graphics::SceneRenderState state;
        // A colour that no case expects, so a step that leaves the field alone cannot pass.
        state.canvasColor = 0x12345678u;
        ASSERT_TRUE(ApplyRenderStateAppearanceSettings(settings.Reader(), state).Succeeded());
        // The name is kept as it was stored, even where the palette fell back: no-such-theme stays
        // in the state next to the dark colour.
        EXPECT_EQ(state.appearanceTheme, c.theme);
        EXPECT_EQ(state.canvasColor, c.color) << std::wstring(c.theme).size();
    }
}

// Sets five values and leaves the rest to the catalog, so one run checks the defaults, their order
// and that a stored value changes its own field only.
TEST(RenderStateAppearance, DefaultsGiveEverySixteenGuidesInTableOrderAndTheCatalogColours)
{
    StoredSettings settings;
    settings.values[L"preview.guides.grid-3.enabled"] = Core::SettingValue::Boolean(true);
    // Eight digits carry the alpha first, and lower case is accepted: #80ff0000 becomes
    // 0x80FF0000. The six digits of #123456 below get full alpha and become 0xFF123456.
    settings.values[L"preview.guides.grid-3.color"] = Core::SettingValue::Text(L"#80ff0000");
    settings.values[L"workspace.preview.hideOverflow"] = Core::SettingValue::Boolean(true);
    settings.values[L"workspace.preview.programAreaColor"] = Core::SettingValue::Text(L"#123456");
    settings.values[L"workspace.multiview.drawSafeAreas"] = Core::SettingValue::Boolean(false);
    Graphics::SceneRenderState state;
    // The list has to be replaced and not extended: appending to these three would give 19 guides.
    state.previewGuides.resize(3); // left over from an earlier refresh
    ASSERT_TRUE(ApplyRenderStateAppearanceSettings(settings.Reader(), state).Succeeded());

    const std::pair<const wchar_t*, std::uint32_t> expected[] = {
        {L"action-safe", 0x99F59E0Bu},      {L"title-safe", 0x9922C55Eu},        {L"smpte-ebu", 0x9906B6D4u},
        {L"smpte-ebu-4-3", 0x99A855F7u},    {L"ninety-eighty", 0x99F97316u},     {L"ninety-eighty-4-3", 0x99EC4899u},
        {L"horizontal-center", 0x99EF4444u}, {L"vertical-center", 0x993B82F6u},  {L"square-1-1", 0x9984CC16u},
        {L"vertical-9-16", 0x99F43F5Eu},    {L"grid-10", 0x66818CF8u},           {L"grid-3", 0x80FF0000u},
        {L"grid-4", 0x662DD4BFu},           {L"grid-16", 0x66C084FCu},           {L"grid-32", 0x66FB923Cu},
        {L"grid-64", 0x6694A3B8u},
    };
    // Stops the test on a wrong size, so the loop never reads past the end of the list.
    ASSERT_EQ(state.previewGuides.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(state.previewGuides[i].kind, expected[i].first) << i;
        EXPECT_EQ(state.previewGuides[i].color, expected[i].second) << i;
        // Index 11 is grid-3, the one guide switched on above.
        EXPECT_EQ(state.previewGuides[i].enabled, i == 11) << i;
    }
    EXPECT_EQ(state.previewAreaColor, 0xFF166534u);
    EXPECT_EQ(state.programAreaColor, 0xFF123456u);
    EXPECT_TRUE(state.hideOverflow);
    EXPECT_FALSE(state.overflowAlwaysVisible);
    // Still on, although the multiview setting of the same name was switched off: the two are
    // separate.
    EXPECT_TRUE(state.drawSafeAreas);
    EXPECT_TRUE(state.multiviewShowSceneNames);
    EXPECT_FALSE(state.multiviewDrawSafeAreas);
}

// Stores one bad colour at a time. The step has to succeed, use the default of that key and report
// exactly one event that names it.
TEST(RenderStateAppearance, AStoredColourThatDoesNotParseTakesItsDefaultWithOneDiagnostic)
{
    struct BadCase
    {
        const wchar_t* key;
        // A pointer to a member lets one table cover both area colours; the guide colour sits in a
        // list and cannot be named that way.
        std::uint32_t Graphics::SceneRenderState::*area; // null for the guide
        std::uint32_t fallback;
    };
    const BadCase cases[] = {
        {L"preview.guides.grid-10.color", nullptr, 0x66818CF8u},
        {L"workspace.preview.previewAreaColor", &Graphics::SceneRenderState::previewAreaColor, 0xFF166534u},
        {L"workspace.preview.programAreaColor", &Graphics::SceneRenderState::programAreaColor, 0xFF9A3412u},
    };
    for (const BadCase& c : cases)
    {
        // New for each case, so the event counts start from nothing.
        OrvexSessionTest::ScopedCapture capture;
        StoredSettings settings;
        // The short three-digit form is not accepted as a colour. For grid-10 the result is its
        // default 0x66818CF8.
        settings.values[c.key] = Core::SettingValue::Text(L"#F00");
        Graphics::SceneRenderState state;
        // A value that is no default, so the fallback has to be written and not merely left in
        // place.
        state.previewAreaColor = 1;
        state.programAreaColor = 1;
        ASSERT_TRUE(ApplyRenderStateAppearanceSettings(settings.Reader(), state).Succeeded());
        ASSERT_EQ(state.previewGuides.size(), 16u);
        if (c.area == nullptr)
        {
            // Index 10 is grid-10 in the table order.
            EXPECT_EQ(state.previewGuides[10].color, c.fallback);
        }
        else
        {
            EXPECT_EQ(state.*c.area, c.fallback);
        }
        const auto events = capture->Events(L"RenderState");
        ASSERT_EQ(events.size(), 1u);
        EXPECT_NE(events[0].message.find(c.key), std::wstring::npos);
        // Counts the events of all sources, so an extra report under another name would be
        // noticed.
        EXPECT_EQ(capture->Events().size(), 1u);
    }
}

// The same type setting is stored in both halves. It is ignored while one background serves all
// types and takes effect once that is switched off.
TEST(RenderStateAppearance, PerTypeBackgroundsAreReadOnlyWhenNotSharedByAllTypes)
{
    const std::wstring firstTypeKey = L"sourcePreview.type.1.background";
    {
        StoredSettings settings;
        // With a capital letter the value is not recognized, so the checkerboard stays off. The
        // shared background is on by default, as the check below shows.
        settings.values[L"sourcePreview.defaultBackground"] = Core::SettingValue::Text(L"Checkerboard");
        settings.values[firstTypeKey] = Core::SettingValue::Text(L"checkerboard");
        Graphics::SceneRenderState state;
        ASSERT_TRUE(ApplyRenderStateAppearanceSettings(settings.Reader(), state).Succeeded());
        EXPECT_FALSE(state.previewBackgroundCheckerboard);
        EXPECT_TRUE(state.previewBackgroundForAllTypes);
        EXPECT_TRUE(state.checkerboardSourceTypes.empty());
        // The result alone could hide a needless read, so the list of reads is checked too.
        EXPECT_FALSE(settings.WasRead(firstTypeKey));
    }
    {
        StoredSettings settings;
        settings.values[L"sourcePreview.defaultBackground"] = Core::SettingValue::Text(L"checkerboard");
        settings.values[L"sourcePreview.useForAllTypes"] = Core::SettingValue::Boolean(false);
        settings.values[firstTypeKey] = Core::SettingValue::Text(L"checkerboard");
        Graphics::SceneRenderState state;
        // Left over from an earlier refresh; the step has to drop it.
        state.checkerboardSourceTypes = {77};
        ASSERT_TRUE(ApplyRenderStateAppearanceSettings(settings.Reader(), state).Succeeded());
        EXPECT_TRUE(state.previewBackgroundCheckerboard);
        EXPECT_FALSE(state.previewBackgroundForAllTypes);
        // Holds type 1 alone, although the default background is the checkerboard as well: a type
        // is listed for its own setting and not for the default.
        EXPECT_EQ(state.checkerboardSourceTypes, std::vector<std::uint32_t>{1u});
        EXPECT_TRUE(settings.WasRead(firstTypeKey));
    }
}

// Unlike a colour text that does not parse, a value of the wrong kind is not replaced by a
// default, and no later setting is read.
TEST(RenderStateAppearance, ASettingOfTheWrongKindOrAFailedReadStopsTheStep)
{
    struct StopCase
    {
        const wchar_t* key;
        Core::SettingValue value;
    };
    // Nothing is converted: the text yes is no boolean, the number 3 is no colour and 1.0 is no
    // boolean. The cases are spread over theme, guide, preview and multiview settings.
    const StopCase cases[] = {
        {L"appearance.theme", Core::SettingValue::Boolean(true)},
        {L"preview.guides.grid-64.color", Core::SettingValue::Int64(3)},
        {L"workspace.preview.drawSafeAreas", Core::SettingValue::Text(L"yes")},
        {L"workspace.multiview.drawSafeAreas", Core::SettingValue::Double(1.0)},
    };
    for (const StopCase& c : cases)
    {
        StoredSettings settings;
        settings.values[c.key] = c.value;
        Graphics::SceneRenderState state;
        const Runtime::RuntimeResult result = ApplyRenderStateAppearanceSettings(settings.Reader(), state);
        EXPECT_EQ(result.code, RuntimeCode::Failed);
        // The faulty key was the last one asked for, so the step ended right there.
        EXPECT_EQ(settings.reads.back(), c.key);
    }
    Graphics::SceneRenderState state;
    // This reader fails on the first key and never writes a value. The step has to pass the
    // failure on, and the state still names the dark theme.
    const Runtime::RuntimeResult failed = ApplyRenderStateAppearanceSettings(
        [](std::wstring_view, Core::SettingValue&)
        { return Core::CoreFailure(Core::CoreErrorCode::NotOpen, L"Closed.", L"", 0); },
        state);
    EXPECT_TRUE(failed.Failed());
    EXPECT_EQ(state.appearanceTheme, L"dark");
}

} // namespace
