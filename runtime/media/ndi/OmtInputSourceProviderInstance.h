#pragma once

#include "runtime/media/ndi/OmtInputSourceSettings.h"
#include "runtime/media/ndi/OmtRuntime.h"
#include "runtime/media/ndi/ReceiverInputInstanceBase.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// One running media transport input: it keeps the parsed settings and the verified
// library paths, applies quality and preview changes to the live receiver and restarts
// it for a new address or colour option, and owns the worker that receives
// (OmtInputReceiveWorker.cpp). Seen from outside only through the provider interface.
namespace Orvex::Native::Media::Sources::Omt
{

// A new address or colour option needs a new receiver; the name, quality and preview
// mode do not.
bool RequiresReceiverRestart(const OmtInputSourceSettings& previous, const OmtInputSourceSettings& next);

class OmtInputSourceProviderInstance final : public ReceiverInputInstanceBase
{
public:
    explicit OmtInputSourceProviderInstance(const Runtime::Providers::SourceProviderCreateContext& context);
    ~OmtInputSourceProviderInstance() override;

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
    void ReleaseReceiver();
    Runtime::Providers::SourceProviderResult ApplyActiveReceiverSettings(const OmtInputSourceSettings& settings);
    void RefreshDetailLocked();

    // The worker body and its parts (OmtInputReceiveWorker.cpp).
    void RunOmtInput() noexcept;
    void RunReceiveLoops(const std::shared_ptr<OmtRuntime>& runtime, OmtReceiverHandle receiver);
    void DeliverVideo(const OmtInputSourceSettings& settings, const OmtVideoFrame& frame);
    void RunAudio(const std::shared_ptr<OmtRuntime>& runtime, OmtReceiverHandle receiver,
                  std::atomic<bool>& audioFailed) noexcept;

    // Taken before stateMutex_ when both are needed.
    std::mutex receiverMutex_;
    OmtInputSourceSettings settings_;
    OmtRuntimePaths runtimePaths_;
    // Under receiverMutex_.
    std::shared_ptr<OmtRuntime> runtime_;
    OmtReceiverHandle receiver_;
    OmtInputSourceSettings activeReceiverSettings_;
    OmtReceiverStatsSnapshot statistics_;
    std::uint32_t lastVideoWidth_ = 0;
    std::uint32_t lastVideoHeight_ = 0;
};

} // namespace Orvex::Native::Media::Sources::Omt
