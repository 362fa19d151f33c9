// The lifecycle of the one instance behind every renderer-drawn source: which health
// each operation leaves, what a refusal keeps, what is published, and the natural
// size each kind reports.
#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/media/providers/SourceProviderResult.h"
#include "runtime/media/sources/BasicSourceDescriptors.h"
#include "runtime/media/sources/RendererGeneratedSource.h"

#include "tests/media/support/ImageFixtures.h"
#include "tests/media/support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Media::Sources;
using namespace Orvex::Tests::Media;
using Runtime::Providers::SourceProviderCreateContext;
using Runtime::Providers::SourceProviderHealthState;
using Runtime::Providers::SourceProviderPlaybackSnapshot;
using Runtime::Providers::SourceProviderSettings;
namespace Providers = Runtime::Providers;

// Every publication with its republish flag.
struct Publications
{
    // Shared so that the closures handed to a source instance and the test look at the same list.
    std::shared_ptr<std::vector<std::pair<std::uint32_t, bool>>> seen =
        std::make_shared<std::vector<std::pair<std::uint32_t, bool>>>();
    // Counts how often a publisher was requested, which shows when an instance asks anew and when
    // it uses the one it keeps.
    std::shared_ptr<int> suppliers = std::make_shared<int>(0);
    // The pointers are copied into locals and captured by value. Capturing the object instead
    // would tie the config to this object's lifetime.
    Providers::SourceProviderPlaybackObserverConfig Config() const
    {
        auto shared = seen;
        auto count = suppliers;
        Providers::SourceProviderPlaybackObserverConfig config;
        // Two stages: the outer function counts a request and returns the inner one, which records
        // a state with its republish flag.
        config.makePublisher = [shared, count] {
            ++*count;
            return [shared](std::uint32_t state, bool republish) { shared->emplace_back(state, republish); };
        };
        return config;
    }
};

// Builds the creation context with a fixed id and key. The source type is set here separately from
// the descriptor, so tests can combine the two freely. Without an observer argument the config
// stays at its defaults.
SourceProviderCreateContext Context(Core::SourceType type, SourceProviderSettings settings,
                                    Providers::SourceProviderPlaybackObserverConfig observer = {})
{
    SourceProviderCreateContext context;
    context.source.id = L"generated";
    context.source.provider_key = L"Key";
    context.source.source_type_value = static_cast<std::uint32_t>(type);
    context.settings = std::move(settings);
    context.playbackObserver = std::move(observer);
    return context;
}

// Checks the whole health record, not just the state. The text is compared with the catalog entry
// for the same key, so a key and a sentence that drift apart fail here.
void ExpectHealth(const Providers::ISourceProviderInstance& instance, SourceProviderHealthState state,
                  const wchar_t* key)
{
    const auto health = instance.Health();
    EXPECT_EQ(health.state, state) << Core::Localization::Text(L"en-US", key).size();
    EXPECT_EQ(health.messageKey, key);
    EXPECT_EQ(health.statusText, Core::Localization::Text(L"en-US", key));
    EXPECT_TRUE(health.detail.empty());
    EXPECT_EQ(health.nativeCode, 0u);
}

// Takes one instance through its life from creation to beyond Destroy. The steps depend on each
// other: each starts in the state the previous one left, so moving or adding a step changes the
// publications expected at the end.
TEST(GeneratedSourceInstanceTest, HealthOfEachOperation)
{
    Publications published;
    RendererGeneratedSourceProviderInstance instance(Context(Core::SourceType::Gradient, {}, published.Config()),
                                                     BuildGradientSourceDescriptor());
    auto health = instance.Health();
    // A new instance is ready before any operation, with a fixed sentence and no message key.
    // Later states carry a key.
    EXPECT_EQ(health.state, SourceProviderHealthState::Ready);
    EXPECT_EQ(health.statusText, L"Renderer-generated media source provider ready.");
    EXPECT_TRUE(health.messageKey.empty());
    // The session shows the provider's own ready sentence as it stands.
    EXPECT_EQ(Providers::SanitizeProviderHealthText(health.statusText), health.statusText);

    // Deactivating and updating a source that was never shown.
    ASSERT_TRUE(instance.Deactivate().Succeeded());
    ExpectHealth(instance, SourceProviderHealthState::Ready, L"status.BasicSourceProviders.8cba58e379ef");
    // Settings can be updated while the source is hidden. The state stays Ready but the key
    // differs from the one for an update while visible, checked further down.
    ASSERT_TRUE(instance.UpdateSettings({IntProviderSetting(L"width", 800)}, {}).Succeeded());
    ExpectHealth(instance, SourceProviderHealthState::Ready, L"status.BasicSourceProviders.495ed0fb7ff9");
    EXPECT_TRUE(published.seen->empty()); // still Stopped

    ASSERT_TRUE(instance.Show().Succeeded());
    ExpectHealth(instance, SourceProviderHealthState::Visible, L"status.43e1f0ca8244e003");
    // An update keeps the source visible and publishes nothing, as the list at the end shows.
    ASSERT_TRUE(instance.UpdateSettings({IntProviderSetting(L"width", 640)}, {}).Succeeded());
    ExpectHealth(instance, SourceProviderHealthState::Visible, L"status.BasicSourceProviders.acd28074629b");
    ASSERT_TRUE(instance.Activate().Succeeded());
    ExpectHealth(instance, SourceProviderHealthState::Live, L"status.60b5c6b660268eb7");
    // Goes from Live straight to Ready, without a Deactivate in between, and adds a single
    // publication.
    ASSERT_TRUE(instance.Hide().Succeeded());
    ExpectHealth(instance, SourceProviderHealthState::Ready, L"status.e2afd2aad738fee0");
    // Hiding also deactivates: activating again needs a new Show.
    EXPECT_EQ(instance.Activate().code, 1u);
    ASSERT_TRUE(instance.Destroy().Succeeded());
    ExpectHealth(instance, SourceProviderHealthState::Closed, L"status.a3170a26b151da7f");
    // A second Destroy succeeds and leaves the same health; it adds no publication either.
    ASSERT_TRUE(instance.Destroy().Succeeded());
    ExpectHealth(instance, SourceProviderHealthState::Closed, L"status.a3170a26b151da7f");
    // Hide and Deactivate leave a destroyed source's health alone.
    ASSERT_TRUE(instance.Hide().Succeeded());
    ASSERT_TRUE(instance.Deactivate().Succeeded());
    ExpectHealth(instance, SourceProviderHealthState::Closed, L"status.a3170a26b151da7f");

    // Refused with code 7, while activating a hidden source gives code 1, so a caller can tell a
    // destroyed source from a call made in the wrong order.
    const auto destroyed = instance.Show();
    EXPECT_EQ(destroyed.code, 7u);
    // The sentence names the provider, so the framework shows its generic one.
    EXPECT_EQ(destroyed.message, L"Source status could not be updated.");
    EXPECT_EQ(destroyed.messageKey, L"status.SourceProviderLifecycle.230bbef90ce2");
    EXPECT_TRUE(destroyed.technicalDetail.empty());
    EXPECT_EQ(destroyed.nativeCode, 0u);

    // In order these come from Show, Activate, Hide and the first Destroy. The updates, the
    // refused Activate and the calls after Destroy add nothing, because they leave the playback
    // state as it was.
    const std::vector<std::pair<std::uint32_t, bool>> expected = {
        {Providers::kPlaybackReady, false}, {Providers::kPlaybackPlaying, false},
        {Providers::kPlaybackStopped, false}, {Providers::kPlaybackUnavailable, false}};
    EXPECT_EQ(*published.seen, expected);
    // State-changing operations refresh the observer; every publication above asked anew.
    EXPECT_EQ(*published.suppliers, 4);

    // Sends the current state again although it has not changed, and marks it with true so that an
    // observer can tell a repeat from a change.
    instance.PublishPlaybackState();
    EXPECT_EQ(published.seen->back(), (std::pair<std::uint32_t, bool>{Providers::kPlaybackUnavailable, true}));
    EXPECT_EQ(*published.suppliers, 4); // republishing keeps the cached observer
}

// Follows settings that fail validation through Show, updates and Destroy.
TEST(GeneratedSourceInstanceTest, RefusedSettings)
{
    Publications published;
    // The constructor accepts the bad layer count without complaint; the refusal comes at Show.
    RendererGeneratedSourceProviderInstance instance(
        Context(Core::SourceType::Noise, {IntProviderSetting(L"layers", 10)}, published.Config()),
        BuildNoiseSourceDescriptor());
    const auto refused = instance.Show();
    EXPECT_EQ(refused.code, 1u);
    EXPECT_EQ(refused.messageKey, L"native.ee136edf7b39d62a");
    const auto health = instance.Health();
    EXPECT_EQ(health.state, SourceProviderHealthState::Failed);
    EXPECT_EQ(health.messageKey, L"native.ee136edf7b39d62a");
    EXPECT_EQ(health.statusText, L"A noise source value is outside the allowed range.");
    // Unlike a refused call on a destroyed source, this refusal changes the playback state, so it
    // is published.
    EXPECT_EQ(*published.seen, (std::vector<std::pair<std::uint32_t, bool>>{{Providers::kPlaybackFailed, false}}));
    EXPECT_EQ(instance.Activate().code, 1u); // not shown

    SourceProviderPlaybackSnapshot snapshot;
    ASSERT_TRUE(instance.TryGetPlaybackSnapshot(snapshot));
    // A failed source still yields a snapshot, marked available and carrying the same sentence and
    // key as its health.
    EXPECT_TRUE(snapshot.available);
    EXPECT_EQ(snapshot.state, Providers::kPlaybackFailed);
    EXPECT_EQ(snapshot.status, L"A noise source value is outside the allowed range.");
    EXPECT_EQ(snapshot.statusKey, L"native.ee136edf7b39d62a");
    EXPECT_EQ(snapshot.itemIndex, -1);

    // A refused update changes nothing, not even the failed health.
    EXPECT_EQ(instance.UpdateSettings({IntProviderSetting(L"noiseType", 9)}, {}).messageKey,
              L"native.de78aec8ed703051");
    // The earlier failure stands, and its cause is not replaced by the one from the refused
    // update.
    EXPECT_EQ(instance.Health().state, SourceProviderHealthState::Failed);
    // An accepted one clears the failure.
    ASSERT_TRUE(instance.UpdateSettings({IntProviderSetting(L"width", 300), IntProviderSetting(L"height", 200)}, {})
                    .Succeeded());
    // The accepted update names no layer count, so the bad value of 10 is gone. New settings
    // replace the old ones; merged, they would have been refused again.
    EXPECT_EQ(instance.Health().state, SourceProviderHealthState::Ready);
    ASSERT_TRUE(instance.TryGetPlaybackSnapshot(snapshot));
    EXPECT_EQ(snapshot.state, Providers::kPlaybackStopped);
    EXPECT_EQ(snapshot.naturalWidth, 300u);
    EXPECT_EQ(snapshot.naturalHeight, 200u);
    // Leaving the failed state is itself a change of playback state, so the observer hears
    // Stopped.
    EXPECT_EQ(published.seen->back().first, Providers::kPlaybackStopped);
    ASSERT_TRUE(instance.Show().Succeeded());

    // After Destroy, refused settings still answer with the validator's result, and a
    // refused Show records the failure without making the source available again.
    ASSERT_TRUE(instance.Destroy().Succeeded());
    EXPECT_EQ(instance.UpdateSettings({IntProviderSetting(L"layers", 0)}, {}).messageKey, L"native.ee136edf7b39d62a");
    // Valid settings pass the validator and then meet the destroyed state, hence code 7. Together
    // with the line above, this fixes the order: settings are checked first, the lifecycle second.
    EXPECT_EQ(instance.UpdateSettings({}, {}).code, 7u);
    ASSERT_TRUE(instance.TryGetPlaybackSnapshot(snapshot));
    EXPECT_EQ(snapshot.state, Providers::kPlaybackUnavailable);
}

TEST(GeneratedSourceInstanceTest, UnknownSourceTypeIsRefusedEverywhere)
{
    // The descriptor is a valid one for solid colour, so the refusal comes from the source type in
    // the context. Creation works; Show and UpdateSettings both refuse.
    RendererGeneratedSourceProviderInstance instance(Context(Core::SourceType::Browser, {}),
                                                     BuildSolidSourceDescriptor());
    const auto show = instance.Show();
    EXPECT_EQ(show.code, 1u);
    EXPECT_EQ(show.messageKey, L"native.68a0254a4fa53384");
    EXPECT_EQ(show.message, L"Renderer-generated media source type is not supported.");
    EXPECT_EQ(instance.UpdateSettings({}, {}).messageKey, L"native.68a0254a4fa53384");
    SourceProviderPlaybackSnapshot snapshot;
    ASSERT_TRUE(instance.TryGetPlaybackSnapshot(snapshot));
    // An unsupported type still reports a size, the 1920 by 1080 default, so the snapshot never
    // gives zero here.
    EXPECT_EQ(snapshot.naturalWidth, 1920u);
    EXPECT_EQ(snapshot.naturalHeight, 1080u);
}

// Covers both places where an observer can throw: in the publisher when it is called, and in the
// supplier before a publisher exists.
TEST(GeneratedSourceInstanceTest, ThrowingObserverNeverReachesTheCaller)
{
    // Shared by both configs, so the final count covers both runs.
    auto failures = std::make_shared<int>(0);
    Providers::SourceProviderPlaybackObserverConfig throwingPublisher;
    throwingPublisher.makePublisher = [] {
        return [](std::uint32_t, bool) { throw std::runtime_error("observer"); };
    };
    throwingPublisher.onPublishFailure = [failures] { ++*failures; };
    Providers::SourceProviderPlaybackObserverConfig throwingSupplier;
    // The return type is spelled out because the body only throws: it would be deduced as void,
    // which does not convert to a publisher.
    throwingSupplier.makePublisher = []() -> Providers::SourceProviderPlaybackPublisher {
        throw std::runtime_error("supplier");
    };
    throwingSupplier.onPublishFailure = [failures] { ++*failures; };

    for (auto* config : {&throwingPublisher, &throwingSupplier})
    {
        RendererGeneratedSourceProviderInstance instance(Context(Core::SourceType::Draw, {}, *config),
                                                         BuildDrawSourceDescriptor());
        EXPECT_TRUE(instance.Show().Succeeded());
        EXPECT_TRUE(instance.Activate().Succeeded());
        instance.PublishPlaybackState();
        // The operations reach Live as if nothing had gone wrong; a failed publication does not
        // undo the state change.
        EXPECT_EQ(instance.Health().state, SourceProviderHealthState::Live);
    }
    // Show, Activate and PublishPlaybackState each fail once per config: 3 * 2 = 6. A lower number
    // would mean that an exception was swallowed without being reported.
    EXPECT_EQ(*failures, 6);
}

TEST(GeneratedSourceInstanceTest, NaturalSizes)
{
    // Declared before the table so that the image files are there for all cases.
    ScratchFolder folder;
    WritePngHeader(folder.Path() / "wide.png", 2000, 500);
    // Three bytes that are not a PNG. The size then falls back to 1920 by 1080 and no error is
    // raised.
    WriteBytes(folder.Path() / "broken.png", {'n', 'o', 't'});
    // Each case pairs a type and its settings with the size expected. Types differ in what they
    // read: an image uses its file, solid, gradient, noise and draw use width and height, and
    // SceneZoom ignores both and stays at the default.
    const struct
    {
        Core::SourceType type;
        // An empty set asks for the type's own default, such as 1920 by 240 for TextGdi.
        SourceProviderSettings settings;
        // Fractional widths are rounded: 99.5 becomes 100. DynamicText ignores a width of 1000 and
        // stays at 320.
        std::uint32_t width;
        // For DynamicText this follows from the aspect ratio, with blanks around it accepted: "
        // 9:16 " gives 320 * 16 / 9 = 568.9, rounded to 569. Without a ratio the case expects 180,
        // which is 16:9.
        std::uint32_t height;
    } cases[] = {
        {Core::SourceType::Image, {PathProviderSetting(L"filePath", (folder.Path() / "wide.png").wstring())}, 2000, 500},
        {Core::SourceType::Image, {PathProviderSetting(L"filePath", (folder.Path() / "broken.png").wstring())}, 1920,
         1080},
        {Core::SourceType::TextGdi, {}, 1920, 240},
        {Core::SourceType::TextGdi, {DoubleProviderSetting(L"width", 99.5), IntProviderSetting(L"height", 40)}, 100, 40},
        {Core::SourceType::DynamicText, {TextProviderSetting(L"aspectRatio", L" 9:16 ")}, 320, 569},
        {Core::SourceType::DynamicText, {IntProviderSetting(L"width", 1000)}, 320, 180},
        {Core::SourceType::Solid, {IntProviderSetting(L"width", 10), IntProviderSetting(L"height", 20)}, 10, 20},
        {Core::SourceType::Gradient, {IntProviderSetting(L"width", 30), IntProviderSetting(L"height", 40)}, 30, 40},
        {Core::SourceType::Noise, {IntProviderSetting(L"width", 50), IntProviderSetting(L"height", 60)}, 50, 60},
        {Core::SourceType::Draw, {IntProviderSetting(L"width", 70), IntProviderSetting(L"height", 80)}, 70, 80},
        {Core::SourceType::SceneZoom, {IntProviderSetting(L"width", 90), IntProviderSetting(L"height", 100)}, 1920,
         1080},
    };
    for (const auto& c : cases)
    {
        // All cases use the solid descriptor, so the size can depend only on the context. Show is
        // never called: the size is known as soon as the instance exists.
        RendererGeneratedSourceProviderInstance instance(Context(c.type, c.settings), BuildSolidSourceDescriptor());
        SourceProviderPlaybackSnapshot snapshot;
        ASSERT_TRUE(instance.TryGetPlaybackSnapshot(snapshot));
        // The type number is printed because a failure inside the loop would not tell which case
        // it belongs to.
        EXPECT_EQ(snapshot.naturalWidth, c.width) << static_cast<int>(c.type);
        EXPECT_EQ(snapshot.naturalHeight, c.height) << static_cast<int>(c.type);
    }

    // The description reports the source, its type and the descriptor's queue depths.
    RendererGeneratedSourceProviderInstance text(Context(Core::SourceType::TextGdi, {}), BuildTextGdiSourceDescriptor());
    const auto description = text.DescribeSourceProvider();
    EXPECT_EQ(description.structSize, 72u);
    // The description gives text as a pointer and a length, so the string is built from both and
    // does not rely on a terminator.
    EXPECT_EQ(std::u16string(description.sourceId.data, description.sourceId.length), u"generated");
    // This is the key given in the context, so the instance reports the source's own key and not
    // one taken from the descriptor.
    EXPECT_EQ(std::u16string(description.providerKey.data, description.providerKey.length), u"Key");
    EXPECT_EQ(description.sourceTypeValue, 8u);
    EXPECT_EQ(description.capabilities, 17u);
    EXPECT_EQ(description.videoDeliveryFlags, 2u);
    EXPECT_EQ(description.audioDeliveryFlags, 0u);
}

} // namespace
