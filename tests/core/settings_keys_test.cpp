/*
 * Checks the functions that build setting keys and the predicates that sort keys into classes,
 * with the settings catalog as the reference for both. Built keys are compared with literal texts,
 * and the audio ones are also looked up as catalog rows, so a spelling that differs between
 * builder and catalog fails here. The predicates are run over the whole catalog to get the exact
 * set they accept, and on hand-picked keys that include near misses. Row totals are fixed numbers,
 * so adding a row to a counted group means raising its total too.
 */
#include "runtime/core/settings/CoreSettingsCatalog.h"
#include "runtime/core/settings/SettingKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace
{

using namespace Orvex::Native::Core;

// Returns the accepted keys as a set, which makes comparisons independent of catalog order; a key
// listed twice would count once. The noexcept in the pointer type is binding since C++17: a
// predicate that drops it no longer converts and the calls stop compiling.
std::set<std::wstring> CatalogKeysWhere(bool (*predicate)(std::wstring_view) noexcept)
{
    std::set<std::wstring> keys;
    for (const SettingDescriptor& row : CoreSettingsCatalog())
    {
        if (predicate(row.key))
        {
            keys.insert(row.key);
        }
    }
    return keys;
}

TEST(SettingKeyBuilders, BuildDecimalKeysCountingSlotsFromOne)
{
    // The preview type number goes into the key unchanged, while the audio builders take an index
    // from zero and write index plus one: index 5 gives mic.6 and index 9 gives mic.10.
    EXPECT_EQ(SourcePreviewTypeBackgroundSettingKey(0), L"sourcePreview.type.0.background");
    EXPECT_EQ(SourcePreviewTypeBackgroundSettingKey(82), L"sourcePreview.type.82.background");
    EXPECT_EQ(SourcePreviewTypeBackgroundSettingKey(4294967295u), L"sourcePreview.type.4294967295.background");
    EXPECT_EQ(GlobalMicAuxAudioEndpointSettingKey(5), L"audio.global.mic.6.endpointId");
    EXPECT_EQ(GlobalDesktopAudioEndpointSettingKey(0), L"audio.global.desktop.1.endpointId");
    EXPECT_EQ(GlobalDesktopAudioControlSettingKey(0, L"route.bus.Master.gain"),
              L"audio.global.desktop.1.route.bus.Master.gain");
    EXPECT_EQ(GlobalMicAuxAudioControlSettingKey(9, L"muted"), L"audio.global.mic.10.muted");
    // The last index still counts up instead of wrapping to slot 0.
    EXPECT_EQ(GlobalDesktopAudioEndpointSettingKey(4294967295u), L"audio.global.desktop.4294967296.endpointId");
}

TEST(SettingKeyBuilders, EveryBuiltSlotKeyNamesACatalogRowAndNothingBeyond)
{
    // Indexes 0 to 15 become desktop slots 1 to 16. An endpoint key and a control key are both
    // looked up, since they come from different builders.
    for (std::uint32_t index = 0; index < 16; ++index)
    {
        EXPECT_NE(FindCoreSettingDescriptor(GlobalDesktopAudioEndpointSettingKey(index)), nullptr) << index;
        EXPECT_NE(FindCoreSettingDescriptor(GlobalDesktopAudioControlSettingKey(index, L"route.monitor.7.balance")),
                  nullptr)
            << index;
    }
    for (std::uint32_t index = 0; index < 6; ++index)
    {
        EXPECT_NE(FindCoreSettingDescriptor(GlobalMicAuxAudioEndpointSettingKey(index)), nullptr) << index;
        EXPECT_NE(FindCoreSettingDescriptor(GlobalMicAuxAudioControlSettingKey(index, L"syncOffsetFrames")), nullptr)
            << index;
    }
    // One index past the end still yields a key, desktop slot 17 or mic slot 7. The builders do
    // not check the range here; the lookup answers with null.
    EXPECT_EQ(FindCoreSettingDescriptor(GlobalDesktopAudioEndpointSettingKey(16)), nullptr);
    EXPECT_EQ(FindCoreSettingDescriptor(GlobalMicAuxAudioEndpointSettingKey(6)), nullptr);
}

TEST(SettingKeyClasses, GuestHostKeysAreTheFiftyTwoGuestHostRows)
{
    const std::set<std::wstring> guestHost = CatalogKeysWhere(IsGuestHostSettingsKey);
    EXPECT_EQ(guestHost.size(), 52u);
    for (const std::wstring& key : guestHost)
    {
        EXPECT_TRUE(key.starts_with(L"guest.")) << key;
    }
    // Every guest row but the filter bookkeeping is a guest host setting.
    const std::size_t guestRows = static_cast<std::size_t>(
        std::count_if(CoreSettingsCatalog().begin(), CoreSettingsCatalog().end(),
                      [](const SettingDescriptor& row) { return row.key.starts_with(L"guest."); }));
    // Of 53 guest rows 52 were accepted above, which leaves exactly one row outside the class as
    // long as no catalog key is repeated.
    EXPECT_EQ(guestRows, 53u);
    EXPECT_FALSE(guestHost.contains(L"guest.audioFilters.initializedInputs"));

    struct Case
    {
        std::wstring_view key;
        bool guestHost;
    };
    // Many refused keys differ from an accepted one only by an extra letter or dot at the end, an
    // unknown middle part or a changed capital. Matching is therefore exact and case sensitive,
    // and guest.audioRoute fails although an accepted key starts with it.
    const Case cases[] = {
        {L"guest.returnFeed.onScreen.layoutId", true},
        {L"guest.returnFeed.backstage.videoFeedMode", true},
        {L"guest.returnFeed.coordinator.audioBusId", true},
        {L"guest.returnFeed.onScreen.layoutIdX", false},
        {L"guest.returnFeed.onScreen.layoutId.", false},
        {L"guest.returnFeed.onScreen.", false},
        {L"guest.returnFeed.stage.layoutId", false},
        {L"guest.returnFeed.OnScreen.layoutId", false},
        {L"guest.returnFeed.onScreen.LayoutId", false},
        {L"guest.audioRoute", false},
        {L"guest.audioRoute.coordinatorBusId", true},
        {L"guest.returnAudio.gainDb", true},
        {L"guest.transition.shift.durationMilliseconds", true},
        {L"guest.audioFilters.initializedInputs", false},
        {L"Guest.returnAudio.gainDb", false},
        {L"", false},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(IsGuestHostSettingsKey(test.key), test.guestHost) << std::wstring(test.key);
    }
}

TEST(SettingKeyClasses, CollectionKeysFollowTheirRules)
{
    struct Case
    {
        std::wstring_view key;
        bool collection;
    };
    // A bus key needs one capital letter from A to H and a monitor key one digit from 0 to 7, then
    // a dot and at least one more character: audio.bus.A.x passes, audio.bus.A. does not. For
    // guest keys the bare prefix with its dot is enough. Groups such as audio.mixer and studioMode
    // are split, so their prefix alone does not decide.
    const Case cases[] = {
        {L"audio.bus.A.name", true},
        {L"audio.bus.H.route.monitor.7.balance", true},
        {L"audio.bus.A.x", true},
        {L"audio.bus.A.", false},
        {L"audio.bus.I.name", false},
        {L"audio.bus.a.name", false},
        {L"audio.bus.AB.name", false},
        {L"audio.bus.Master.name", false},
        {L"audio.monitor.7.gain", true},
        {L"audio.monitor.0.x", true},
        {L"audio.monitor.0.", false},
        {L"audio.monitor.8.gain", false},
        {L"audio.monitor.defaultOutputDeviceId", false},
        {L"audio.monitor.horizontalLayout", false},
        {L"audio.monitor.disableSystemDucking", false},
        {L"audio.master.gain", false},
        {L"audio.global.desktop.1.route.bus.A.enabled", false},
        {L"audio.mixer.useFadeIn", true},
        {L"audio.mixer.useFadeOut", true},
        {L"audio.mixer.showHiddenSources", false},
        {L"soundEffects.collection", true},
        {L"soundEffects.library", false},
        {L"guest.", true},
        {L"guest.returnAudio.gainDb", true},
        {L"guest.audioFilters.initializedInputs", true},
        {L"guest", false},
        {L"platformChat.broadcast.base", true},
        {L"platformChat.showMemberMessagesSeparately", false},
        {L"platformChat.fontSize", false},
        {L"workspace.preview.locked", true},
        {L"workspace.preview.hideOverflow", false},
        {L"studioMode.transitionDurationMs", true},
        {L"studioMode.enabled", false},
        {L"workspace.panelView.underlay", true},
        {L"workspace.actionCard.foldedIds", true},
        {L"ui.language", false},
        {L"", false},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(IsCollectionSettingKey(test.key), test.collection) << std::wstring(test.key);
    }
}

TEST(SettingKeyClasses, CollectionRowsOfTheCatalog)
{
    // The groups listed below add up as 376 + 40 + 53 + 9 + 1 + 1 + 1 + 6 + 1 + 2 = 490.
    const std::set<std::wstring> collection = CatalogKeysWhere(IsCollectionSettingKey);
    // 376 bus rows, 40 monitor rows, 53 guest rows, 9 automatic chat rows, the sound pads,
    // the preview lock, the studio transition, six panel views, folded cards, two fades.
    EXPECT_EQ(collection.size(), 490u);

    // The rows are gathered by prefix, not by the predicate, so a new broadcast row fails the
    // comparison below until it is listed, even if the predicate already accepts it.
    std::set<std::wstring> broadcastChat;
    for (const SettingDescriptor& row : CoreSettingsCatalog())
    {
        if (row.key.starts_with(L"platformChat.broadcast."))
        {
            broadcastChat.insert(row.key);
            EXPECT_TRUE(IsCollectionSettingKey(row.key)) << row.key;
        }
    }
    EXPECT_EQ(broadcastChat,
              (std::set<std::wstring>{L"platformChat.broadcast.automatic", L"platformChat.broadcast.showSeconds",
                                      L"platformChat.broadcast.messageType", L"platformChat.broadcast.platformFilters",
                                      L"platformChat.broadcast.base", L"platformChat.broadcast.paid",
                                      L"platformChat.broadcast.member", L"platformChat.broadcast.useBaseForPaid",
                                      L"platformChat.broadcast.useBaseForMember"}));
}

TEST(SettingKeyClasses, PanelViewAndFadeKeysAreExactLists)
{
    // Set equality fails on a missing key as well as on an extra one.
    EXPECT_EQ(CatalogKeysWhere(IsCollectionPanelViewSettingKey),
              (std::set<std::wstring>{L"workspace.panelView.scene", L"workspace.panelView.source",
                                      L"workspace.panelView.overlay", L"workspace.panelView.content",
                                      L"workspace.panelView.underlay", L"workspace.panelView.background"}));
    // Unlike the guest prefix, this one is refused when nothing follows it, and so is a panel name
    // outside the six.
    EXPECT_FALSE(IsCollectionPanelViewSettingKey(L"workspace.panelView."));
    EXPECT_FALSE(IsCollectionPanelViewSettingKey(L"workspace.panelView.music"));
    EXPECT_FALSE(IsCollectionPanelViewSettingKey(L"workspace.panelView.Scene"));

    EXPECT_EQ(CatalogKeysWhere(IsAudioMixerFadeSettingKey),
              (std::set<std::wstring>{L"audio.mixer.useFadeIn", L"audio.mixer.useFadeOut"}));
    EXPECT_FALSE(IsAudioMixerFadeSettingKey(L"audio.mixer.useFadeIn."));
    EXPECT_FALSE(IsAudioMixerFadeSettingKey(L"audio.global.desktop.1.fade.useIn"));
}

} // namespace
