#pragma once

#include "runtime/media/providers/SourceProvider.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motionsources/MotionGraphicsGpuFrameRenderer.h"
#include "runtime/motionsources/MotionGraphicsProviderKind.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Orvex::Native::Runtime::Providers
{
class SourceProviderCatalog;
}

// The four motion graphics source kinds offered to the source provider catalog.
namespace Orvex::Native::Motion::Sources
{

// The clock every "now" of a source's playback comes from (monotonic nanoseconds).
using MotionGraphicsClock = std::function<std::uint64_t()>;
MotionGraphicsClock DefaultMotionGraphicsClock();

class MotionGraphicsSourceProviderFactory final : public Runtime::Providers::ISourceProviderFactory
{
public:
    MotionGraphicsSourceProviderFactory(MotionGraphicsProviderKind kind, MotionSession* session,
                                        IMotionGraphicsGpuFrameRenderer* renderer,
                                        MotionGraphicsClock clock = DefaultMotionGraphicsClock());

    Runtime::Providers::SourceProviderCatalogEntry DescribeProvider() const override;
    Runtime::Providers::SourceProviderResult
    ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const override;
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
    CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context) override;

    // The catalog entry with the kind's defaults; without a session the defaults that
    // depend on the template library take a 1920 × 1080 canvas and no options.
    static Runtime::Providers::SourceProviderCatalogEntry EntryForKind(MotionGraphicsProviderKind kind,
                                                                       MotionSession* session);

private:
    MotionGraphicsProviderKind kind_;
    MotionSession* session_;
    IMotionGraphicsGpuFrameRenderer* renderer_;
    MotionGraphicsClock clock_;
};

// One factory per kind, registered in the order motion template, widget, subtitle,
// dynamic camera grid; the first refused registration ends it and is returned.
Runtime::Providers::SourceProviderResult
RegisterMotionGraphicsSourceProviders(Runtime::Providers::SourceProviderCatalog& catalog, MotionSession& session,
                                      IMotionGraphicsGpuFrameRenderer& renderer,
                                      MotionGraphicsClock clock = DefaultMotionGraphicsClock());

} // namespace Orvex::Native::Motion::Sources
