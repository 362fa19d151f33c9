#pragma once

// The application session's record of one running source: what its provider session
// was opened with, and the sinks and service adapters the provider borrows for its whole
// life (so the record must outlive the session). Also the small rules the source
// synchronization shares.

#include "runtime/core/domain/SceneRecords.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceProviderGuestServices.h"
#include "runtime/media/providers/SourceProviderLiveCaptionStore.h"
#include "runtime/media/providers/SourceProviderRenderContext.h"
#include "runtime/media/providers/SourceProviderResult.h"
#include "runtime/session/SourceDemand.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Orvex::Native::Runtime::Av
{
class IRuntimeVideoSink;
class IRuntimeAudioSink;
} // namespace Orvex::Native::Runtime::Av

namespace Orvex::Native::Graphics
{
class GraphicsSession;
struct GraphicsAdapterInfo;
} // namespace Orvex::Native::Graphics

namespace Orvex::Native::Runtime
{

// Copies share the sinks and adapters; destruction releases them in reverse field order
// and calls nothing (tearing a session down is the session's job).
struct SourceProviderRuntimeBinding
{
    std::wstring sourceId;
    std::wstring providerKey;
    std::uint32_t sourceType = 0;
    // Bit 0 video, bit 1 audio.
    std::uint32_t providerCapabilities = 0;
    std::vector<Core::SourceSettingRecord> settings;
    // The settings last applied to the source's audio graph input; absent while none were.
    std::optional<std::vector<Core::SourceSettingRecord>> appliedAudioSettings;
    Providers::SourceProviderRuntimeRenderContext renderContext;
    // The shared context of the pass (SharedSourceRenderContexts) that renderContext
    // equals, when it was given one: the same pointer in a later pass means the same
    // context. Whoever changes renderContext otherwise resets it.
    std::shared_ptr<const Providers::SourceProviderRuntimeRenderContext> sharedRenderContext;
    std::shared_ptr<Av::IRuntimeVideoSink> videoSink;
    std::shared_ptr<Av::IRuntimeAudioSink> audioSink;
    std::shared_ptr<Providers::ISourceProviderVideoSinkFactory> videoSinkFactory;
    std::shared_ptr<Providers::ISourceProviderAudioMeterSource> audioMeterSource;
    std::shared_ptr<Providers::ISourceProviderVideoFrameSource> videoFrameSource;
    std::shared_ptr<Providers::ISourceProviderGuestParticipantSource> guestParticipantSource;
    std::shared_ptr<const Providers::ISourceProviderLiveCaptionSource> liveCaptionSource;
    std::shared_ptr<Providers::ISourceProviderDataSource> dataSource;
    std::shared_ptr<Providers::ISourceProviderPlatformChatSource> platformChatSource;
    // Destruction removes the audio graph input even without an audio sink.
    bool ownsAudioInput = false;
    bool audioInputRegistered = false;
    std::wstring auxText = L"default";
    double auxScale = 1.0;
    std::uint64_t auxValue = 0;
};

// The running bindings by source id. The synchronization pass sweeps every entry in id
// order on every refresh; the map's nodes lie wherever they were allocated, so the sweep
// reads a list of the entries instead, kept here and made again on first use after an
// entry came or went (node addresses never change otherwise).
class SourceProviderBindingMap
{
public:
    using Map = std::map<std::wstring, SourceProviderRuntimeBinding>;
    using iterator = Map::iterator;
    using const_iterator = Map::const_iterator;

    SourceProviderBindingMap() = default;
    SourceProviderBindingMap(const SourceProviderBindingMap& other) : map_(other.map_) {}
    SourceProviderBindingMap& operator=(const SourceProviderBindingMap& other)
    {
        map_ = other.map_;
        orderCurrent_ = false;
        return *this;
    }

    iterator begin() noexcept { return map_.begin(); }
    iterator end() noexcept { return map_.end(); }
    const_iterator begin() const noexcept { return map_.begin(); }
    const_iterator end() const noexcept { return map_.end(); }
    iterator find(const std::wstring& id) { return map_.find(id); }
    const_iterator find(const std::wstring& id) const { return map_.find(id); }
    bool contains(const std::wstring& id) const { return map_.contains(id); }
    std::size_t size() const noexcept { return map_.size(); }
    bool empty() const noexcept { return map_.empty(); }
    const Map& Entries() const noexcept { return map_; }

    template <class Binding>
    std::pair<iterator, bool> insert_or_assign(const std::wstring& id, Binding&& binding)
    {
        auto result = map_.insert_or_assign(id, std::forward<Binding>(binding));
        if (result.second)
        {
            orderCurrent_ = false;
        }
        return result;
    }
    iterator erase(const_iterator at)
    {
        orderCurrent_ = false;
        return map_.erase(at);
    }

    // Every entry, in id order; good until an entry comes or goes.
    std::span<Map::value_type* const> InIdOrder()
    {
        if (!orderCurrent_)
        {
            order_.clear();
            order_.reserve(map_.size());
            for (Map::value_type& entry : map_)
            {
                order_.push_back(&entry);
            }
            orderCurrent_ = true;
        }
        return order_;
    }

private:
    Map map_;
    std::vector<Map::value_type*> order_;
    bool orderCurrent_ = false;
};

// An existing source whose capture properties are being edited in a preview: the pass
// runs the edited source itself with the edited settings.
struct CapturePropertyEdit
{
    std::wstring editedSourceId;
    std::vector<Core::SourceSettingRecord> settings;
};

// The sinks a provider creates for the parts it composes, in the graphics session's
// source frame cache; empty results without a graphics session.
class SourceProviderVideoSinkFactory final : public Providers::ISourceProviderVideoSinkFactory
{
public:
    explicit SourceProviderVideoSinkFactory(Graphics::GraphicsSession* graphics) : graphics_(graphics) {}
    std::shared_ptr<Av::IRuntimeVideoSink> CreateVideoSink(std::wstring sourceId, std::uint64_t sinkKey) override;
    void RemoveSourceFrames(std::wstring sourceId) override;

private:
    Graphics::GraphicsSession* graphics_;
};

// The newest frame of another source as BGRA pixels; false without one.
class SourceProviderVideoFrameSource final : public Providers::ISourceProviderVideoFrameSource
{
public:
    explicit SourceProviderVideoFrameSource(Graphics::GraphicsSession* graphics) : graphics_(graphics) {}
    bool TryGetLatestBgraFrame(std::wstring sourceId, Providers::SourceProviderVideoFrameSnapshot& out) const override;

private:
    Graphics::GraphicsSession* graphics_;
};

inline constexpr std::wstring_view kProgramDuplicateSourceIdPrefix = L"orvex-studio-program:";
inline constexpr std::wstring_view kSourceMustBeReopenedMessage =
    L"Source must be reopened before settings can change.";

// Studio mode's duplicates of Program sources; they never get audio.
bool IsProgramDuplicateSourceId(std::wstring_view sourceId) noexcept;

// The provider cannot take new settings while running: the source is reopened instead.
bool SourceProviderSettingsUpdateUnsupported(const Providers::SourceProviderResult& result) noexcept;

// Audio-capable, not a Program duplicate, not a guest media source (guest audio is bound
// apart) and demanded in the active layout.
bool SourceAudioDemanded(const SourceDemandSnapshot& demand, const std::wstring& sourceId, std::uint32_t capabilities,
                         std::wstring_view providerKey);

// One diagnostic report for a failure that carries diagnostic text; nothing otherwise.
void ReportSourceProviderFailure(const Providers::SourceProviderResult& result) noexcept;

// The renderer's device as a provider's render context names it.
OrvexGpuDeviceIdentity GpuDeviceIdentityOf(const Graphics::GraphicsAdapterInfo& adapter);

} // namespace Orvex::Native::Runtime

namespace Orvex::Native::Core
{
struct StudioTransitionSnapshot;
struct SceneEditSnapshot;
} // namespace Orvex::Native::Core

namespace Orvex::Native::Runtime
{

// What one source synchronization pass works from; the pointed-to records outlive the
// pass.
struct SourceSyncPassInputs
{
    const Core::DomainSnapshot* domain = nullptr;
    const Core::StudioTransitionSnapshot* studioTransition = nullptr;
    // A source id that stands for another (a Program duplicate) to the id it stands for.
    const std::map<std::wstring, std::wstring>* sourceIdAliases = nullptr;
    const std::unordered_map<std::wstring, Core::SourcePresentationFlags>* presentationFlags = nullptr;
    OrvexGpuDeviceIdentity gpuDevice{};
    std::uint64_t gpuDeviceRevision = 0;
    std::uint64_t syncGeneration = 0;
    const Core::SceneEditSnapshot* sceneEdit = nullptr;
    const std::vector<GuestGridSpotlightRoute>* spotlightRoutes = nullptr;
};

// A display as the demand sees it: its kind, whether it demands its sources and what
// it shows.
struct SourceDemandDisplayEntry
{
    std::uint32_t displayKind = 0;
    bool demandsSources = false;
    Graphics::DisplayFeedDescriptor feed;
};

// Copies of the binding tables, for inspection.
struct SourceProviderBindingTables
{
    std::map<std::wstring, SourceProviderRuntimeBinding> running;
    std::map<std::wstring, SourceProviderRuntimeBinding> previews;
    std::map<std::wstring, SourceProviderRuntimeBinding> retiring;
    std::map<std::wstring, SourceProviderRuntimeBinding> deferred;
    SourceViewActivityMap publishedSourceViews;
    std::uint64_t sourceViewGeneration = 0;
    SourceCountMap visibleDemandCounts;
    SourceCountMap demandCounts;
};

} // namespace Orvex::Native::Runtime
