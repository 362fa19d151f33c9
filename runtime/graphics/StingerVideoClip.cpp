/*
 * Chooses a stinger's frames from whichever backing the clip holds, with decoded frames taking
 * precedence over a playback. A prepared clip passes through CreateGraphicsStingerPlaybackClip
 * first, and the clip returned there is the one to ask for frames by progress. A template clip, or
 * one with a source but no playback, can report that it has frames and still hand out an empty
 * lease.
 */
#include "runtime/graphics/StingerVideoClip.h"

#include "runtime/graphics/GraphicsContracts.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Graphics
{

bool GraphicsStingerVideoClip::HasFrames() const
{
    if (TemplateStinger || !Frames.empty())
    {
        return true;
    }
    if (Playback)
    {
        return Playback->HasFrame();
    }
    return Source && Source->HasFrame();
}

std::uint64_t GraphicsStingerVideoClip::EstimatedFrameCount() const
{
    if (!Frames.empty())
    {
        return Frames.size();
    }
    return Source ? Source->EstimatedFrameCount() : 0;
}

GraphicsStingerVideoFrameLease GraphicsStingerVideoClip::AcquireFrame(double progress) const
{
    if (!Frames.empty())
    {
        // With 4 frames, progress 0.5 gives index 2, while 1.0 gives 4 and is held at 3. A
        // non-finite progress shows the first frame.
        const double clamped = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
        const double count = static_cast<double>(Frames.size());
        const std::size_t index =
            std::min(Frames.size() - 1, static_cast<std::size_t>(std::floor(count * clamped)));
        // The lease has no owner and points into Frames, so it is valid only while the clip lives.
        return GraphicsStingerVideoFrameLease(&Frames[index], nullptr);
    }
    if (Playback)
    {
        if (Playback->Failed())
        {
            throw GraphicsException("Graphics Stinger transition media playback failed.");
        }
        return Playback->AcquireFrame(progress);
    }
    return {};
}

std::shared_ptr<const GraphicsStingerVideoClip>
CreateGraphicsStingerPlaybackClip(const std::shared_ptr<const GraphicsStingerVideoClip>& clip)
{
    if (!clip)
    {
        return {};
    }
    if (clip->TemplateStinger || !clip->Frames.empty())
    {
        return clip;
    }
    const bool ready = clip->Playback ? clip->Playback->HasFrame() : (clip->Source && clip->Source->HasFrame());
    if (!ready)
    {
        return {};
    }
    if (!clip->Source)
    {
        // Playback only: it cannot be restarted, so it is shared while it still decodes.
        return clip->Playback->Failed() ? nullptr : clip;
    }
    std::shared_ptr<IGraphicsStingerVideoPlayback> playback = clip->Source->CreatePlayback();
    if (!playback || playback->Failed() || !playback->HasFrame())
    {
        throw GraphicsException("Graphics Stinger transition media playback could not start.");
    }
    // The template and Frames need no copying: a clip that has either was returned as it is above.
    auto playing = std::make_shared<GraphicsStingerVideoClip>();
    playing->TrackMatteEnabled = clip->TrackMatteEnabled;
    playing->LumaMatte = clip->LumaMatte;
    playing->MatteOnly = clip->MatteOnly;
    playing->MatteLayout = clip->MatteLayout;
    playing->Source = clip->Source;
    playing->Playback = std::move(playback);
    return playing;
}

} // namespace Orvex::Native::Graphics
