#pragma once

#include "runtime/media/providers/SourceProvider.h"
#include "runtime/motion/MotionDesignerRenderRecords.h"
#include "runtime/motionsources/MotionGraphicsGpuFrameRenderer.h"
#include "runtime/motionsources/QrCodeSourceSettings.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Orvex::Native::Runtime::Providers
{
class SourceProviderCatalog;
}

// The QR Code source kind: a styled QR code drawn as one 512 × 512 motion graphics
// frame whenever its picture can have changed. No thread and no audio: it renders on
// the thread that shows it or changes its settings or render context.
namespace Orvex::Native::Motion::Sources
{

inline constexpr std::wstring_view kQrCodeSourceProviderKey = L"QrCode";
inline constexpr std::uint32_t kQrCodeSourceType = 88;
inline constexpr std::uint32_t kQrCodeFrameSide = 512;

// The frame's elements, back to front: the preview backing, background, frame, code,
// logo backdrop and logo, each only when it shows.
MotionDesignerRenderSnapshot BuildQrCodeFrame(const QrCodeSettings& settings, QrCodeArtwork artwork, bool preview);

class QrCodeSourceProviderFactory final : public Runtime::Providers::ISourceProviderFactory
{
public:
    explicit QrCodeSourceProviderFactory(IMotionGraphicsGpuFrameRenderer& renderer) : renderer_(&renderer) {}

    Runtime::Providers::SourceProviderCatalogEntry DescribeProvider() const override;
    Runtime::Providers::SourceProviderResult
    ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const override;
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
    CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context) override;

private:
    IMotionGraphicsGpuFrameRenderer* renderer_;
};

class QrCodeSourceProvider final : public Runtime::Providers::ISourceProviderInstance
{
public:
    QrCodeSourceProvider(IMotionGraphicsGpuFrameRenderer& renderer,
                         const Runtime::Providers::SourceProviderCreateContext& context);

    Runtime::Providers::SourceProviderDescriptor DescribeSourceProvider() const override;
    void AttachVideoSink(Runtime::Av::IRuntimeVideoSink& sink) override { videoSink_ = &sink; }
    void AttachAudioSink(Runtime::Av::IRuntimeAudioSink&) override {}
    void DetachSinks() noexcept override { videoSink_ = nullptr; }
    Runtime::Providers::SourceProviderHealthSnapshot Health() const override;
    Runtime::Providers::SourceProviderResult Show() override;
    Runtime::Providers::SourceProviderResult Hide() override;
    Runtime::Providers::SourceProviderResult Activate() override;
    Runtime::Providers::SourceProviderResult Deactivate() override;
    Runtime::Providers::SourceProviderResult
    UpdateSettings(const Runtime::Providers::SourceProviderSettings& settings,
                   const Runtime::Providers::SourceProviderRuntimeRenderContext& context) override;
    bool TryGetPlaybackSnapshot(Runtime::Providers::SourceProviderPlaybackSnapshot& snapshot) const override;
    Runtime::Providers::SourceProviderResult Destroy() override;

private:
    // The one place that renders: parses, decides whether the picture can have
    // changed, prepares the artwork (always, so a hidden source still refuses a bad
    // logo) and draws when due.
    Runtime::Providers::SourceProviderResult Apply(const Runtime::Providers::SourceProviderSettings& settings,
                                                   std::uint64_t stamp, bool preview, bool forced);
    void SetHealth(Runtime::Providers::SourceProviderHealthState state, std::wstring_view key);
    Runtime::Providers::SourceProviderHealthState RestingState() const;

    IMotionGraphicsGpuFrameRenderer* renderer_;
    std::wstring sourceId_;
    std::u16string sourceIdText_;
    std::u16string providerKeyText_;
    Runtime::Providers::SourceProviderSettings settings_;
    std::optional<QrCodeSettings> appliedSettings_;
    Runtime::Av::IRuntimeVideoSink* videoSink_ = nullptr;
    std::uint64_t frameNumber_ = 0;
    std::uint64_t renderStamp_ = 0;
    bool previewRender_ = false;
    bool shown_ = false;
    bool active_ = false;
    bool closed_ = false;
    mutable std::mutex healthMutex_;
    Runtime::Providers::SourceProviderHealthSnapshot health_;
};

// Registers one shared factory over the renderer under "QrCode".
Runtime::Providers::SourceProviderResult
RegisterQrCodeSourceProvider(Runtime::Providers::SourceProviderCatalog& catalog,
                             IMotionGraphicsGpuFrameRenderer& renderer);

} // namespace Orvex::Native::Motion::Sources
