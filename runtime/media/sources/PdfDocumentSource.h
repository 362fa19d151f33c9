#pragma once

#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/media/sources/ImageProviderSupport.h"
#include "runtime/media/sources/PdfDocument.h"

#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

// The PDF document source: one page of a PDF file, with highlights and an optional
// zoom onto a focused highlight. Each placed source has a worker thread that
// rasterizes the page through the PDF services and submits it as a BGRA frame.
namespace Orvex::Native::Media::Sources::PdfDocument
{

inline constexpr std::uint32_t kPdfDocumentSourceType = 89;

// The page to draw: "filePath", "pdfHighlights", "pdfFocusedHighlight" and "pdfPage"
// (clamped to 0 to 10000); later settings of a key replace earlier ones.
Draft ReadDraft(const Runtime::Providers::SourceProviderSettings& settings);

// The longest side a source renders at: the largest layout side, at least 1920 and at
// most 4096.
std::uint32_t RenderSizeOf(const Runtime::Providers::SourceProviderRuntimeRenderContext& context);

class PdfProvider final : public Runtime::Providers::ISourceProviderInstance
{
public:
    PdfProvider(const Runtime::Providers::SourceProviderCreateContext& context, PdfServices& services);
    ~PdfProvider() override;

    Runtime::Providers::SourceProviderDescriptor DescribeSourceProvider() const override;
    void AttachVideoSink(Runtime::Av::IRuntimeVideoSink& sink) override;
    void AttachAudioSink(Runtime::Av::IRuntimeAudioSink&) override {}
    void DetachSinks() noexcept override;
    Runtime::Providers::SourceProviderHealthSnapshot Health() const override;
    Runtime::Providers::SourceProviderResult Show() override;
    Runtime::Providers::SourceProviderResult Hide() override;
    Runtime::Providers::SourceProviderResult Activate() override;
    Runtime::Providers::SourceProviderResult Deactivate() override;
    Runtime::Providers::SourceProviderResult
    UpdateSettings(const Runtime::Providers::SourceProviderSettings& settings,
                   const Runtime::Providers::SourceProviderRuntimeRenderContext& context) override;
    Runtime::Providers::SourceProviderResult Destroy() override;

    // Stops and joins the worker; safe to call more than once.
    void Stop() noexcept;

private:
    void Wake();
    bool PendingLocked() const;
    void Worker(std::stop_token stop);

    PdfServices& services_;
    const ProviderIdentity identity_;
    mutable std::mutex mutex_;
    std::condition_variable_any wakeUp_;
    Draft draft_;
    std::uint32_t renderSize_ = 1920;
    std::uint64_t gpuValue_ = 0;
    Runtime::Av::IRuntimeVideoSink* sink_ = nullptr;
    Runtime::Providers::SourceProviderResult lastResult_;
    bool shown_ = false;
    bool active_ = false;
    bool stopped_ = false;
    std::uint64_t requestedRevision_ = 0;
    std::uint64_t renderedRevision_ = 0;
    std::uint64_t frameNumber_ = 0;
    std::jthread worker_;
};

class PdfProviderFactory final : public Runtime::Providers::ISourceProviderFactory
{
public:
    explicit PdfProviderFactory(PdfServices& services = Cache()) : services_(services) {}
    Runtime::Providers::SourceProviderCatalogEntry DescribeProvider() const override;
    Runtime::Providers::SourceProviderResult
    ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const override;
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
    CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context) override;

private:
    PdfServices& services_;
};

Runtime::Providers::SourceProviderResult RegisterPdfDocumentSourceProvider(Runtime::Providers::SourceProviderCatalog& catalog);

} // namespace Orvex::Native::Media::Sources::PdfDocument
