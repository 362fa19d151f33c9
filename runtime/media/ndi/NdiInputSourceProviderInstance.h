#pragma once

#include "runtime/media/ndi/NdiBridgeRuntime.h"
#include "runtime/media/ndi/NdiInputSourceSettings.h"
#include "runtime/media/ndi/ReceiverInputInstanceBase.h"

#include <cstdint>
#include <filesystem>

// One running NDI input: it keeps the parsed settings and the verified bridge paths,
// decides when a settings change restarts the receiver, and owns the worker that
// receives (NdiInputReceiveWorker.cpp). Seen from outside only through the provider
// interface.
namespace Orvex::Native::Media::Sources::Ndi
{

class NdiInputSourceProviderInstance final : public ReceiverInputInstanceBase
{
public:
    explicit NdiInputSourceProviderInstance(const Runtime::Providers::SourceProviderCreateContext& context);
    ~NdiInputSourceProviderInstance() override;

    Runtime::Providers::SourceProviderResult Show() override;
    Runtime::Providers::SourceProviderResult Hide() override;
    Runtime::Providers::SourceProviderResult
    UpdateSettings(const Runtime::Providers::SourceProviderSettings& settings,
                   const Runtime::Providers::SourceProviderRuntimeRenderContext& context) override;
    Runtime::Providers::SourceProviderResult
    ExecuteCommand(const Runtime::Providers::SourceProviderCommand& command) override;
    bool TryGetPlaybackSnapshot(Runtime::Providers::SourceProviderPlaybackSnapshot& out) const override;
    Runtime::Providers::SourceProviderResult Destroy() override;

private:
    Runtime::Providers::SourceProviderResult StartWorker() override;
    void RecordBridgeStats(const NdiBridgeReceiverStatsSnapshot& snapshot);
    void RefreshNdiDetailLocked();

    // The worker body and its audio step (NdiInputReceiveWorker.cpp).
    void RunNdiInput() noexcept;
    void DeliverAudio(const NdiInputSourceSettings& settings, const NdiBridgeCaptureResult& captured);

    NdiInputSourceSettings settings_;
    std::filesystem::path bridgePath_;
    std::filesystem::path runtimePath_;
    NdiBridgeReceiverStatsSnapshot bridgeStats_;
    std::uint64_t statusChanges_ = 0;
    std::int32_t lastVideoWidth_ = 0;
    std::int32_t lastVideoHeight_ = 0;
};

} // namespace Orvex::Native::Media::Sources::Ndi
