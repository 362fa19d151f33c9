#pragma once

// The GPU form of a software-decoded frame: its CPU planes copied into a planar
// surface that the renderer and other processes import like a hardware decoder's
// surface. Used where a GPU texture frame is required and no hardware decoder runs.

#include "runtime/av/GpuContextLease.h"
#include "runtime/media/MediaResult.h"
#include "runtime/media/ffmpeg/FfmpegDecodedVideoFrame.h"

namespace Orvex::Native::Media
{

class SoftwareFrameSurfacePool;

// Copies the frame's planes (or its packed pixels) into a new surface on the lease's
// device and describes it in the frame's GPU texture: the resource names the surface
// id, the synchronization point is the surface's published use, the texture owner
// holds the surface and the picture word is its id. The CPU planes are dropped. A
// frame that already has a GPU texture is left as it is. Fails with InvalidArgument
// and changes nothing when the lease is not usable or the frame has no pixels.
MediaResult ExportSoftwareFrameToSurface(const Core::GpuContextLease& lease, FfmpegDecodedVideoFrame& frame);
// The same with a surface of the pool (one no holder uses) instead of a new one; the
// synchronization point's wait value is the surface's publication of this picture.
MediaResult ExportSoftwareFrameToSurface(const Core::GpuContextLease& lease, FfmpegDecodedVideoFrame& frame,
                                         SoftwareFrameSurfacePool& pool);

} // namespace Orvex::Native::Media
