// The graphics session's output frame exporter and output frame capture.
#include "runtime/graphics/GraphicsSession.h"

namespace Orvex::Native::Graphics
{

void GraphicsSession::FrameExporterDelete::operator()(GraphicsFrameExporter*) const noexcept {}

void GraphicsSession::CreateFrameExporter() {}

void GraphicsSession::ResetFrameExporter() noexcept {}

void GraphicsSession::ResetCachedOutputFrame() noexcept {}

} // namespace Orvex::Native::Graphics
