/*
 * Checks how the two Replay source factories judge settings, how an instance moves between health
 * states, and how both kinds enter a provider catalog. Small builders make the settings and the
 * create context, which then go to a factory; the factory first compares type and key and then
 * looks at the settings. The channel factory accepts one narrow form of settings, while the
 * instant replay factory checks several settings in a fixed order and reports the first that
 * fails. Created instances follow show, activate, hide and deactivate calls until they are
 * destroyed, after which they stay closed.
 */
#include "runtime/replay/ReplaySourceProvider.h"

#include <gtest/gtest.h>

namespace Orvex::Native::Replay::Source
{
namespace
{

using Runtime::Providers::SourceProviderCreateContext;
using Runtime::Providers::SourceProviderHealthState;
using Runtime::Providers::SourceProviderSetting;
using Runtime::Providers::SourceProviderSettingKind;
using Runtime::Providers::SourceProviderSettings;

// Fills the text value and the kind together, since a setting carries separate value fields and
// its kind tells which one applies.
SourceProviderSetting Text(std::wstring key, std::wstring value)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Text;
    setting.textValue = std::move(value);
    return setting;
}

SourceProviderSetting Number(std::wstring key, double value)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Double;
    setting.doubleValue = value;
    return setting;
}

// The type goes both into the raw number of the source and into the typed field, so the two agree
// in each test. Key and settings are taken by value and moved in, which leaves the caller's table
// entries unchanged.
SourceProviderCreateContext Context(std::uint32_t type, std::wstring key, SourceProviderSettings settings)
{
    SourceProviderCreateContext context;
    context.source.id = L"source-1";
    context.source.source_type_value = type;
    context.source.provider_key = std::move(key);
    context.sourceType.value = static_cast<Core::SourceType>(type);
    context.settings = std::move(settings);
    return context;
}

// Built without arguments, this factory answers to type 21 and the key "Replay", as the channel
// test shows. Both constants are shared by the tests and are used just for const calls.
const ReplaySourceProviderFactory kChannel;
const ReplaySourceProviderFactory kInstant(L"InstantReplay", L"Instant Replay", 33);

TEST(ReplaySourceProvider, AReplayChannelTakesOnlyAChannelFeed)
{
    const std::wstring managed = L"Replay Channel is managed by Darara Didir and cannot be configured directly.";
    struct Case
    {
        SourceProviderSettings settings;
        bool valid;
    };
    // Right key and right value under another kind, so a refusal can come from the kind alone.
    SourceProviderSetting asPath = Text(L"sourceFrameId", L"__orvex_replay_channel_b");
    asPath.kind = SourceProviderSettingKind::Path;
    // Valid settings are exactly one text setting naming channel a or b. One extra setting, the
    // program feed or no setting at all is refused with the same message.
    const Case cases[] = {
        {{Text(L"sourceFrameId", L"__orvex_replay_channel_b")}, true},
        {{Text(L"sourceFrameId", L"__orvex_replay_channel_a")}, true},
        {{Text(L"sourceFrameId", L"__orvex_replay_channel_b"), Text(L"stretch", L"fill")}, false},
        {{Text(L"sourceFrameId", L"__orvex_replay_program")}, false},
        {{asPath}, false},
        {{}, false},
    };
    for (const Case& entry : cases)
    {
        const auto result = kChannel.ValidateSettings(Context(21, L"Replay", entry.settings));
        EXPECT_EQ(result.Succeeded(), entry.valid);
        if (!entry.valid)
        {
            EXPECT_EQ(result.message, managed);
            EXPECT_EQ(result.messageKey, L"native.dc48981e655313c5");
        }
    }
    // The empty settings would be refused as well, but with the other message; getting this one
    // shows that type and key are compared before the settings.
    EXPECT_EQ(kChannel.ValidateSettings(Context(33, L"Replay", {})).message,
              L"Replay Channel source type is not recognized.");
    // The provider key is compared with its case: "replay" is not "Replay".
    EXPECT_EQ(kChannel.ValidateSettings(Context(21, L"replay", {})).message,
              L"Replay Channel source type is not recognized.");
}

TEST(ReplaySourceProvider, InstantReplaySettingsAreCheckedInOrder)
{
    struct Case
    {
        SourceProviderSettings settings;
        std::wstring message;
    };
    // A width of Boolean kind has no number to check and passes validation.
    SourceProviderSetting booleanWidth;
    booleanWidth.key = L"width";
    booleanWidth.kind = SourceProviderSettingKind::Boolean;
    // An empty message means that the settings are accepted. The limit 8192 is allowed and 8192.5
    // is not, so the number must not be truncated before the comparison. Stretch names may have
    // outer spaces and any case, while a feed name in capitals is refused. With both stretch and
    // feed wrong, the feed is reported although stretch comes first in the list: the order belongs
    // to the checks, not to the settings.
    const Case cases[] = {
        {{}, L""},
        {{Text(L"stretch", L"  Uniform To FILL ")}, L""},
        {{Number(L"width", 8192.0)}, L""},
        {{booleanWidth}, L""},
        {{Text(L"sourceFrameId", L"__orvex_replay_channel_a"), Text(L"aspectRatio", L"Nine By Sixteen")}, L""},
        {{Number(L"width", 8192.5)}, L"Instant Replay source dimensions are outside the approved range."},
        {{Number(L"height", 0)}, L"Instant Replay source dimensions are outside the approved range."},
        {{Text(L"sourceFrameId", L"__ORVEX_REPLAY_PROGRAM")},
         L"Instant Replay source references an unavailable Replay feed."},
        {{Text(L"stretch", L"zoom"), Text(L"sourceFrameId", L"elsewhere")},
         L"Instant Replay source references an unavailable Replay feed."},
        {{Text(L"stretch", L"zoom")}, L"Instant Replay source stretch setting is not recognized."},
        {{Text(L"fixedPoint", L"middle")}, L"Instant Replay source fixed-point setting is not recognized."},
        {{Text(L"aspectRatio", L"4:3")}, L"Instant Replay source aspect-ratio setting is not recognized."},
        {{Text(L"yuvColorRange", L"studio")}, L"Instant Replay source YUV range setting is not recognized."},
    };
    for (const Case& entry : cases)
    {
        const auto result = kInstant.ValidateSettings(Context(33, L"InstantReplay", entry.settings));
        EXPECT_EQ(result.Succeeded(), entry.message.empty()) << entry.message << " / " << result.message;
        EXPECT_EQ(result.message, entry.message);
    }
    EXPECT_EQ(kInstant.DescribeProvider().defaultSettings.size(), 11u);
    EXPECT_TRUE(kChannel.DescribeProvider().defaultSettings.empty());
    // The defaults a factory describes must pass its own validation, so a new default needs a
    // value the checks accept.
    EXPECT_TRUE(kInstant.ValidateSettings(Context(33, L"InstantReplay", kInstant.DescribeProvider().defaultSettings))
                    .Succeeded());
}

TEST(ReplaySourceProvider, InstancesFollowShowActivateAndDestroy)
{
    ReplaySourceProviderFactory factory(L"InstantReplay", L"Instant Replay", 33);
    // No settings are given, and the instance is routed to the program feed.
    const auto instance = factory.CreateProvider(Context(33, L"InstantReplay", {}));
    ASSERT_NE(instance, nullptr);
    // Asks for the health anew on each call, so every step below sees the state left by the one
    // before.
    const auto expect = [&](SourceProviderHealthState state, std::wstring_view text)
    {
        const auto health = instance->Health();
        EXPECT_EQ(health.state, state);
        EXPECT_EQ(health.statusText, text);
    };
    expect(SourceProviderHealthState::Ready, L"Instant Replay source routed to Replay Program feed.");
    ASSERT_TRUE(instance->Show().Succeeded());
    expect(SourceProviderHealthState::Visible, L"Instant Replay source is showing the Replay Program feed.");
    ASSERT_TRUE(instance->Activate().Succeeded());
    expect(SourceProviderHealthState::Live, L"Instant Replay source is active on the Replay Program feed.");
    // Hiding an active instance takes it from Live to Ready at once: being active does not count
    // while it is not shown. The later Deactivate therefore changes nothing visible.
    ASSERT_TRUE(instance->Hide().Succeeded());
    expect(SourceProviderHealthState::Ready, L"Instant Replay source routed to Replay Program feed.");
    ASSERT_TRUE(instance->Deactivate().Succeeded());
    expect(SourceProviderHealthState::Ready, L"Instant Replay source routed to Replay Program feed.");

    ASSERT_TRUE(instance->Destroy().Succeeded());
    expect(SourceProviderHealthState::Closed, L"Instant Replay source is unavailable.");
    const auto shown = instance->Show();
    EXPECT_EQ(shown.code, ORVEX_RUNTIME_STATUS_CLOSING);
    EXPECT_EQ(shown.message, L"Replay source is unavailable.");
    EXPECT_EQ(instance->Activate().message, L"Replay source is unavailable.");
    // Hide and Deactivate still succeed after Destroy, unlike Show and Activate, so a caller can
    // wind down in either order without handling errors.
    EXPECT_TRUE(instance->Hide().Succeeded());
    EXPECT_TRUE(instance->Deactivate().Succeeded());
    expect(SourceProviderHealthState::Closed, L"Instant Replay source is unavailable.");

    // The descriptor can still be read from a destroyed instance.
    const auto descriptor = instance->DescribeSourceProvider();
    EXPECT_EQ(descriptor.sourceTypeValue, 33u);
    EXPECT_EQ(descriptor.capabilities, 9u);
    EXPECT_EQ(descriptor.videoDeliveryFlags, 1u);
}

TEST(ReplaySourceProvider, RegistrationAddsBothKindsOrStopsAtTheFirstFailure)
{
    Runtime::Providers::SourceProviderCatalog catalog(false);
    ASSERT_TRUE(RegisterReplaySourceProvider(catalog).Succeeded());
    // The keys are collected and searched, so the test does not depend on the order of
    // registration.
    std::vector<std::wstring> keys;
    for (const auto& entry : catalog.RegisteredProviders())
    {
        keys.push_back(entry.providerKey);
    }
    EXPECT_NE(std::find(keys.begin(), keys.end(), L"Replay"), keys.end());
    EXPECT_NE(std::find(keys.begin(), keys.end(), L"InstantReplay"), keys.end());

    Runtime::Providers::SourceProviderCatalog taken(false);
    // Takes the key "Replay" in advance, so the first of the two registrations fails. The count of
    // one afterwards shows that the second kind was not added.
    ASSERT_TRUE(taken.RegisterProvider(std::make_shared<ReplaySourceProviderFactory>()).Succeeded());
    EXPECT_TRUE(RegisterReplaySourceProvider(taken).Failed());
    EXPECT_EQ(taken.RegisteredProviders().size(), 1u);
}

} // namespace
} // namespace Orvex::Native::Replay::Source
