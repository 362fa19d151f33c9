/*
 * Drives guest source factories and the instances they create through settings checks, lifecycle
 * calls and catalog registration. Text and Context build the settings that reach ValidateSettings
 * or CreateProvider. A created source must be shown before it can be activated, and Destroy is
 * final. The factories are constructed on a GuestSession, so attaching or detaching a sink on a
 * source can be observed as a step in that session's revision.
 */
#include "runtime/guest/GuestSourceProvider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace
{

using namespace Orvex::Native::Guest;
namespace Providers = Orvex::Native::Runtime::Providers;
namespace Av = Orvex::Native::Runtime::Av;

// The lifecycle test needs a sink only to attach and detach it, so the value-initialised
// admissions are enough.
struct Video final : Av::IRuntimeVideoSink
{
    std::atomic<int> frames{0};
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView&,
                                                const Orvex::Native::Core::MediaFrameOrigin*) override
    {
        return {};
    }
    OrvexRuntimeQueueAdmission SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&,
                                                     const Orvex::Native::Core::MediaFrameOrigin*, std::shared_ptr<void>,
                                                     std::shared_ptr<const Av::VideoFrameLayout>) override
    {
        return {};
    }
    OrvexRuntimeQueueAdmission SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&,
                                                             const Orvex::Native::Core::MediaFrameOrigin*,
                                                             const Av::GpuFrameRegion&,
                                                             std::shared_ptr<const Av::VideoFrameLayout>) override
    {
        ++frames;
        return {};
    }
};

// Kind and textValue have to go together: a setting under the right key but of another kind is
// treated as absent, as the numeric room below shows.
Providers::SourceProviderSetting Text(std::wstring key, std::wstring value)
{
    Providers::SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = Providers::SourceProviderSettingKind::Text;
    setting.textValue = std::move(value);
    return setting;
}

// The source type stays 16 even when the context goes to the screen factory, which was built with
// 84 and still accepts it.
Providers::SourceProviderCreateContext Context(Providers::SourceProviderSettings settings)
{
    Providers::SourceProviderCreateContext context;
    context.source.id = L"guest-source-1";
    context.source.source_type_value = 16;
    context.settings = std::move(settings);
    return context;
}

TEST(GuestSourceProvider, SettingsAndScreenIdentifiers)
{
    GuestSession session;
    GuestSourceProviderFactory media(session, L"GuestMedia", L"Guest Media", 16, 3);
    // The key is right but the kind is Int64, so the room counts as missing although 7 is a value.
    Providers::SourceProviderSetting numeric;
    numeric.key = L"guestRoomId";
    numeric.kind = Providers::SourceProviderSettingKind::Int64;
    numeric.intValue = 7;
    EXPECT_EQ(media.ValidateSettings(Context({numeric, Text(L"guestParticipantId", L"p")})).message,
              L"Select a guest room.");
    // A participant made only of a space and a tab counts as empty. The room is checked first, so
    // this message also shows that the room passed.
    EXPECT_EQ(media.ValidateSettings(Context({Text(L"guestRoomId", L"r"), Text(L"guestParticipantId", L" \t")})).message,
              L"Select a guest participant.");
    EXPECT_TRUE(media.ValidateSettings(Context({Text(L"guestRoomId", L"r"), Text(L"guestParticipantId", L"p")})).Succeeded());
    GuestSourceProviderFactory screen(session, L"DynamicGuestScreen", L"Dynamic Guest Screen", 84, 1);
    // The screen kind needs no binding, which is why empty settings pass here and its default
    // settings are empty too.
    EXPECT_TRUE(screen.ValidateSettings(Context({})).Succeeded());
    EXPECT_EQ(media.DescribeProvider().defaultSettings.size(), 2u);
    EXPECT_TRUE(screen.DescribeProvider().defaultSettings.empty());
    EXPECT_EQ(screen.DescribeProvider().audioDeliveryFlags, 0u);

    struct Case
    {
        std::wstring text;
        std::uint64_t value;
    };
    // The whole text must be decimal digits that fit 64 bits; anything else gives 0. The value one
    // above the maximum gives 0 instead of wrapping, and a leading space is not trimmed, unlike in
    // room and participant ids.
    for (const Case& c : {Case{L"00042", 42}, Case{L"4a", 0}, Case{L"", 0}, Case{L"18446744073709551615", UINT64_MAX},
                          Case{L"18446744073709551616", 0}, Case{L" 1", 0}})
    {
        EXPECT_EQ(GuestScreenIdentifier({Text(L"guestScreenPeer", c.text)}, L"guestScreenPeer"), c.value);
    }

    // White space is cut from both ends of the ids, and of two settings with the same key the
    // first wins: the room is "room-a", not "x".
    auto instance = media.CreateProvider(
        Context({Text(L"guestRoomId", L" \troom-a "), Text(L"guestParticipantId", L" p1\n"), Text(L"guestRoomId", L"x")}));
    auto* guest = dynamic_cast<GuestSourceProviderInstance*>(instance.get());
    ASSERT_NE(guest, nullptr);
    EXPECT_EQ(guest->RoomId(), L"room-a");
    EXPECT_EQ(guest->ParticipantId(), L"p1");
    // A screen instance ignores a room binding even when the settings carry one.
    auto inScene = screen.CreateProvider(Context({Text(L"guestRoomId", L"r"), Text(L"guestParticipantId", L"p")}));
    EXPECT_TRUE(dynamic_cast<GuestSourceProviderInstance*>(inScene.get())->RoomId().empty());
}

TEST(GuestSourceProvider, LifecycleAndRouting)
{
    GuestSession session;
    ASSERT_TRUE(session.ReplaceConfiguration(L"c", {}, {}, {}, true, true, 100.0).Succeeded());
    GuestSourceProviderFactory media(session, L"GuestMedia", L"Guest Media", 16, 3);
    auto source = media.CreateProvider(Context({Text(L"guestRoomId", L"room"), Text(L"guestParticipantId", L"p1")}));
    EXPECT_EQ(source->Health().messageKey, L"status.dc96d1084cbc0723");
    // Activation depends on Show having come first; before that it is refused with a message.
    EXPECT_EQ(source->Activate().message, L"Guest source must be shown before activation.");
    ASSERT_TRUE(source->Show().Succeeded());
    // Hide is reversible, so the source can be shown again and then activated.
    ASSERT_TRUE(source->Hide().Succeeded());
    ASSERT_TRUE(source->Show().Succeeded());
    // Activation succeeds without a connected participant; the wait is reported through Health
    // instead of as an error.
    ASSERT_TRUE(source->Activate().Succeeded());
    EXPECT_EQ(source->Health().statusText, L"Guest participant is not connected yet.");
    // Deactivate goes back one step, to shown, not to hidden.
    ASSERT_TRUE(source->Deactivate().Succeeded());
    EXPECT_EQ(source->Health().statusText, L"Guest source shown.");

    // Read after the lifecycle calls, so that the two differences below come from the sink alone:
    // one step for attaching, one for detaching.
    const std::uint64_t revision = session.Snapshot().revision;
    Video video;
    source->AttachVideoSink(video); // registered with the session
    EXPECT_EQ(session.Snapshot().revision, revision + 1);
    source->DetachSinks();
    EXPECT_EQ(session.Snapshot().revision, revision + 2);

    ASSERT_TRUE(source->Destroy().Succeeded());
    EXPECT_EQ(source->Health().statusText, L"Guest source closed.");
    // A destroyed source still answers calls: Health gives the closed text, and Show returns a
    // closing status instead of throwing.
    const Providers::SourceProviderResult shown = source->Show();
    EXPECT_EQ(shown.code, ORVEX_RUNTIME_STATUS_CLOSING);
    EXPECT_EQ(shown.message, L"Guest source is closed.");
    // Attaching reports failure by exception, not by a result. The explicit try block lets the
    // test compare the text as well as the type.
    try
    {
        source->AttachVideoSink(video);
        ADD_FAILURE() << "attaching after Destroy must throw";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Guest media routing is unavailable.");
    }

    // The factory is a temporary that is gone after this statement, so the instance has to work
    // without it. The missing binding stops neither creation nor Show, only Activate.
    auto unbound = GuestSourceProviderFactory(session, L"GuestMedia", L"Guest Media", 16, 3).CreateProvider(Context({}));
    ASSERT_TRUE(unbound->Show().Succeeded());
    EXPECT_EQ(unbound->Activate().message, L"Guest source requires a room and participant binding.");
}

TEST(GuestSourceProvider, RegistersBothKinds)
{
    // Declared before the catalog so that it is destroyed after it.
    GuestSession session;
    Providers::SourceProviderCatalog catalog;
    ASSERT_TRUE(RegisterGuestSourceProviders(catalog, session).Succeeded());
    EXPECT_TRUE(RegisterGuestSourceProviders(catalog, session).Failed()); // keys are taken
}

} // namespace
