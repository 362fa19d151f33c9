// The global audio inputs the settings ask for: which slots exist, on which endpoint,
// with which ids and names, and what counts as "not configured".

#include "runtime/session/GlobalAudioRuntimePlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Orvex::Native::Runtime::Lifecycle;
using Orvex::Native::Core::SettingSnapshot;
using Orvex::Native::Core::SettingValue;

namespace
{

// Stores the value with the Text type whatever it spells, so Text(key, L"true") is not a Boolean
// setting. The table below relies on that difference.
SettingSnapshot Text(std::wstring key, std::wstring value)
{
    return {std::move(key), SettingValue::Text(std::move(value))};
}

// The Boolean counterpart of Text, the one type that can turn on the sfx and transition slots.
SettingSnapshot Flag(std::wstring key, bool value)
{
    return {std::move(key), SettingValue::Boolean(value)};
}

// Flattens a plan to one "sourceId=endpointId" string per slot, in plan order, so that a single
// comparison checks presence, order and endpoint together. Kind, index and display name are left
// out here; the last test compares whole slots instead.
std::vector<std::wstring> Ids(const std::vector<GlobalAudioSlotPlan>& plan)
{
    std::vector<std::wstring> ids;
    for (const GlobalAudioSlotPlan& slot : plan)
    {
        // A slot without an endpoint ends in a bare equals sign, as in
        // "runtime.global-audio.sfx=".
        ids.push_back(slot.sourceId + L"=" + slot.endpointId);
    }
    return ids;
}

} // namespace

TEST(GlobalAudioPlan, OneDisplayWithoutSettingsRunsItsDesktopAudioOnTheDefaultDevice)
{
    const auto plan = BuildGlobalAudioRuntimePlan({}, 1);
    // Has to end the test on failure, because the next line reads plan[0].
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0], (GlobalAudioSlotPlan{GlobalAudioSlotKind::Desktop, 0, L"runtime.global-audio.desktop.1",
                                            L"Desktop Audio", L"default"}));
    // The fallback to the default device needs a display: with none, the same empty settings give
    // no slot.
    EXPECT_TRUE(BuildGlobalAudioRuntimePlan({}, 0).empty());
}

// Desktop 1 falls back to "default" when its text is missing or blank. Later desktops and the
// microphones have no fallback and need a usable text of their own.
TEST(GlobalAudioPlan, EndpointTextsDecideEachSlot)
{
    struct Case
    {
        const char* name;
        std::vector<SettingSnapshot> settings;
        // The number of displays limits the desktop slots only; several rows plan microphones with
        // 0 displays.
        std::uint32_t displays;
        std::vector<std::wstring> expected;
    };
    // Endpoint texts are trimmed, and the words "default" and "disabled" are matched without
    // regard to case: L" DEFAULT " becomes "default", while a device id such as L" Hw:CARD=USB "
    // loses its blanks but keeps its capitals. In the first row desktop 3 has a display but no
    // setting, so it is absent. The ordering row lists its settings nearly back to front, which
    // shows that the plan sets the order and not the settings.
    const std::vector<Case> cases = {
        {"a blank default on desktop 2",
         {Text(L"audio.global.desktop.2.endpointId", L" DEFAULT ")},
         3,
         {L"runtime.global-audio.desktop.1=default", L"runtime.global-audio.desktop.2=default"}},
        {"Disabled removes the first display", {Text(L"audio.global.desktop.1.endpointId", L"Disabled")}, 1, {}},
        {"disabled with a trailing blank", {Text(L"audio.global.desktop.1.endpointId", L"disabled\t")}, 1, {}},
        {"a blank text takes the fallback",
         {Text(L"audio.global.desktop.1.endpointId", L"   ")},
         1,
         {L"runtime.global-audio.desktop.1=default"}},
        {"a number counts as missing",
         {{L"audio.global.desktop.1.endpointId", SettingValue::Int64(3)}},
         1,
         {L"runtime.global-audio.desktop.1=default"}},
        {"a secret reference counts as missing",
         {{L"audio.global.mic.1.endpointId", SettingValue::SecretReference(L"hw:1")}},
         0,
         {}},
        {"keys are matched with their case", {Text(L"Audio.global.mic.1.endpointId", L"hw:1")}, 0, {}},
        {"a device on microphone 3 keeps its id as given",
         {Text(L"audio.global.mic.3.endpointId", L" Hw:CARD=USB ")},
         0,
         {L"runtime.global-audio.mic.3=Hw:CARD=USB"}},
        {"the first of two equal keys counts",
         {Text(L"audio.global.mic.1.endpointId", L"disabled"), Text(L"audio.global.mic.1.endpointId", L"hw:2")},
         0,
         {}},
        {"40 displays read only 16 desktop settings",
         {Text(L"audio.global.desktop.16.endpointId", L"default"),
          Text(L"audio.global.desktop.17.endpointId", L"default")},
         40,
         {L"runtime.global-audio.desktop.1=default", L"runtime.global-audio.desktop.16=default"}},
        {"the order is desktop, microphones, sound effects, transition",
         {Flag(L"audio.global.transition.enabled", true), Flag(L"audio.global.sfx.enabled", true),
          Text(L"audio.global.mic.6.endpointId", L"hw:6"), Text(L"audio.global.mic.1.endpointId", L"default")},
         1,
         {L"runtime.global-audio.desktop.1=default", L"runtime.global-audio.mic.1=default",
          L"runtime.global-audio.mic.6=hw:6", L"runtime.global-audio.sfx=", L"runtime.global-audio.transition="}},
        {"the sound channels need a Boolean true",
         {Text(L"audio.global.sfx.enabled", L"true"), Flag(L"audio.global.transition.enabled", false)},
         0,
         {}},
    };
    for (const Case& c : cases)
    {
        // EXPECT lets the remaining rows run after a mismatch, and the row's name tells which one
        // failed.
        EXPECT_EQ(Ids(BuildGlobalAudioRuntimePlan(c.settings, c.displays)), c.expected) << c.name;
    }
}

TEST(GlobalAudioPlan, SlotsAfterTheFirstAreNumberedInTheirNames)
{
    const std::vector<SettingSnapshot> settings = {
        Text(L"audio.global.desktop.2.endpointId", L"default"), Text(L"audio.global.mic.1.endpointId", L"hw:0"),
        Text(L"audio.global.mic.3.endpointId", L"hw:3"), Flag(L"audio.global.sfx.enabled", true),
        Flag(L"audio.global.transition.enabled", true)};
    // Microphone 2 has no setting. The gap stays, and microphone 3 is not moved up to take its
    // place.
    const auto plan = BuildGlobalAudioRuntimePlan(settings, 2);
    const std::vector<GlobalAudioSlotPlan> expected = {
        {GlobalAudioSlotKind::Desktop, 0, L"runtime.global-audio.desktop.1", L"Desktop Audio", L"default"},
        {GlobalAudioSlotKind::Desktop, 1, L"runtime.global-audio.desktop.2", L"Desktop Audio 2", L"default"},
        {GlobalAudioSlotKind::MicAux, 0, L"runtime.global-audio.mic.1", L"Mic/Auxiliary Audio", L"hw:0"},
        {GlobalAudioSlotKind::MicAux, 2, L"runtime.global-audio.mic.3", L"Mic/Auxiliary Audio 3", L"hw:3"},
        {GlobalAudioSlotKind::Sfx, 0, L"runtime.global-audio.sfx", L"SFX", L""},
        {GlobalAudioSlotKind::Transition, 0, L"runtime.global-audio.transition", L"Transition", L""},
    };
    EXPECT_EQ(plan, expected);
}
