/*
 * Holds the lookup rules for pixel formats and encoders, the choice of frame kind per destination,
 * the health rating and the frame pacing. The pixel-format functions all read one table through
 * FindPixelFormat, so a word's capture format, FFmpeg input and FFmpeg output stay in step. The
 * rest work only on their arguments, apart from SleepUntilNextOutputFrame, which reads the clock
 * and blocks the calling thread.
 */
#include "runtime/output/OutputFormatRules.h"

#include "runtime/output/OutputText.h"

#include <array>
#include <thread>

namespace Orvex::Native::Output
{
namespace
{

struct PixelFormatRule
{
    std::wstring_view word;
    // True in exactly the rows whose packed format is 10 or 11.
    bool highPrecision;
    OrvexRuntimePixelFormat packed;
    // Names the byte layout of `packed` for FFmpeg, so the two must change together: 1 goes with
    // bgra, 2 with bgr0, 3 with rgba, 10 with x2bgr10le and 11 with rgba64le.
    std::wstring_view rawInput;
    std::wstring_view output; // empty: the caller's word unchanged
};

// Several words may share one row's result, as p010 and p010le do. The array size is part of the
// type: a new row needs the count raised, and a count raised without a row leaves an empty word
// that matches empty input.
constexpr std::array<PixelFormatRule, 21> PixelFormatRules = {{
    {L"bgra", false, 1, L"bgra", {}},
    {L"bgr0", false, 2, L"bgr0", {}},
    {L"bgrx", false, 2, L"bgr0", L"bgr0"},
    {L"rgba", false, 3, L"rgba", {}},
    {L"rgba64", true, 11, L"rgba64le", L"rgba64le"},
    {L"rgba64le", true, 11, L"rgba64le", L"rgba64le"},
    {L"rgba16", true, 11, L"rgba64le", L"rgba64le"},
    {L"rgba16_unorm", true, 11, L"rgba64le", L"rgba64le"},
    {L"yuv420p", false, 1, L"bgra", {}},
    {L"yuvj420p", false, 1, L"bgra", L"yuv420p"},
    {L"nv12", false, 1, L"bgra", {}},
    {L"yuv420p10le", true, 10, L"x2bgr10le", {}},
    {L"p010", true, 10, L"x2bgr10le", L"p010le"},
    {L"p010le", true, 10, L"x2bgr10le", L"p010le"},
    {L"p016", true, 11, L"rgba64le", L"p016le"},
    {L"p016le", true, 11, L"rgba64le", L"p016le"},
    {L"yuv422p10le", true, 10, L"x2bgr10le", {}},
    {L"r10g10b10a2", true, 10, L"x2bgr10le", L"x2bgr10le"},
    {L"r10g10b10a2_unorm", true, 10, L"x2bgr10le", L"x2bgr10le"},
    {L"x2bgr10le", true, 10, L"x2bgr10le", L"x2bgr10le"},
    {L"x2rgb10le", true, 10, L"x2bgr10le", L"x2bgr10le"},
}};

// The pointer refers into the constant table and stays valid for the whole run; null means an
// unknown word.
const PixelFormatRule* FindPixelFormat(std::wstring_view word)
{
    for (const PixelFormatRule& rule : PixelFormatRules)
    {
        if (WideEqualsInsensitive(word, rule.word))
        {
            return &rule;
        }
    }
    return nullptr;
}

} // namespace

bool IsSupportedOutputVideoPixelFormat(std::wstring_view word)
{
    return FindPixelFormat(word) != nullptr;
}

bool IsHighPrecisionOutputVideoPixelFormat(std::wstring_view word)
{
    const PixelFormatRule* rule = FindPixelFormat(word);
    return rule != nullptr && rule->highPrecision;
}

OrvexRuntimePixelFormat ResolvePackedOutputCapturePixelFormat(std::wstring_view word)
{
    const PixelFormatRule* rule = FindPixelFormat(word);
    // An unknown word falls back to BGRA8 here and to "bgra" in ResolveFfmpegRawInputPixelFormat,
    // so the captured bytes and the declared input still agree.
    return rule != nullptr ? rule->packed : ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
}

std::uint32_t PackedOutputCaptureBytesPerPixel(OrvexRuntimePixelFormat format) noexcept
{
    switch (format)
    {
    case 1:
    case 2:
    case 3:
    case 10:
        return 4;
    case 11:
    case 12:
        return 8;
    case 13:
        return 16;
    default:
        return 0;
    }
}

std::wstring ResolveFfmpegRawInputPixelFormat(std::wstring_view word)
{
    const PixelFormatRule* rule = FindPixelFormat(word);
    return std::wstring(rule != nullptr ? rule->rawInput : L"bgra");
}

std::wstring ResolveFfmpegOutputPixelFormat(std::wstring_view word)
{
    if (word.empty())
    {
        return L"bgra";
    }
    // Unlike the input side, an unknown word is passed on as it is, just like a known one with an
    // empty `output`. So "nv12" stays "nv12", while "yuvj420p" becomes "yuv420p".
    const PixelFormatRule* rule = FindPixelFormat(word);
    return std::wstring(rule != nullptr && !rule->output.empty() ? rule->output : word);
}

bool IsKnownHardwareOutputVideoEncoder(std::wstring_view word)
{
    return WideEqualsInsensitive(word, L"h264_hardware") || WideEqualsInsensitive(word, L"hevc_hardware");
}

bool IsSupportedOutputVideoEncoder(std::wstring_view word)
{
    return IsKnownHardwareOutputVideoEncoder(word);
}

OutputCpuVideoBoundaryKind OutputSessionCpuVideoBoundaryKind(OutputDestinationKind kind) noexcept
{
    switch (kind)
    {
    case OutputDestinationKind::Ndi:
    case OutputDestinationKind::DeckLink:
    case OutputDestinationKind::Omt:
        return OutputCpuVideoBoundaryKind::CpuOnly;
    default:
        return OutputCpuVideoBoundaryKind::AnyFrame;
    }
}

bool OutputSessionSupportsGpuSurfaceSubmission(OutputDestinationKind kind) noexcept
{
    switch (kind)
    {
    case OutputDestinationKind::Recording:
    case OutputDestinationKind::Streaming:
    case OutputDestinationKind::Srt:
    case OutputDestinationKind::ExternalMonitor:
    case OutputDestinationKind::Rist:
    case OutputDestinationKind::UdpMpegTs:
    case OutputDestinationKind::TcpMpegTs:
    case OutputDestinationKind::RtpMpegTs:
        return true;
    default:
        return false;
    }
}

// The tests run from worst to best and the first match wins, so their order is part of the rule. A
// failed session that also dropped frames is Critical, not Poor.
OutputSessionHealth ResolveOutputSessionHealth(const OutputSessionSnapshot& s) noexcept
{
    using State = OutputSessionState;
    if (s.state == State::Failed || s.primaryLost)
    {
        return OutputSessionHealth::Critical;
    }
    // This comes before the Poor test, so a session that is reconnecting without a connection
    // shows as Starting.
    if (!s.connected && (s.state == State::Starting || s.state == State::Running || s.state == State::Reconnecting))
    {
        return OutputSessionHealth::Starting;
    }
    // Overflows and give-ups are tested as counts, so one occurrence keeps the rating at Poor for
    // as long as the count is not zero.
    if (s.state == State::Reconnecting || s.degraded || s.delayBufferOverflowed || s.delayBufferDisturbed ||
        s.broadcastBackupFailed || s.queueOverflows != 0 || s.reconnectGiveUps != 0)
    {
        return OutputSessionHealth::Poor;
    }
    if (s.state != State::Running && s.state != State::Paused)
    {
        // Only a session that is already connected can still be Starting at this point; the others
        // returned above.
        return s.state == State::Starting ? OutputSessionHealth::Starting : OutputSessionHealth::Idle;
    }
    const long double submitted = static_cast<long double>(s.videoFramesSubmitted);
    const long double dropped = static_cast<long double>(s.droppedVideoFrames);
    // Dropped frames as a percentage of all frames, with 0 when there were none yet, which avoids
    // dividing by zero. 95 submitted and 5 dropped give 5 and rate Poor; 99 and 1 give 1 and rate
    // Fair.
    const long double ratio = (submitted + dropped) == 0 ? 0.0L : dropped * 100.0L / (submitted + dropped);
    if (ratio >= 5.0L)
    {
        return OutputSessionHealth::Poor;
    }
    if (ratio >= 1.0L || s.reconnectAttempts != 0 || s.reconnectAttemptTotal != 0 || s.delayBufferOverflows != 0 ||
        s.peakEncoderQueue >= 8)
    {
        return OutputSessionHealth::Fair;
    }
    return OutputSessionHealth::Good;
}

OutputClock::time_point NextOutputFrameDeadline(OutputClock::time_point previous, std::chrono::nanoseconds interval,
                                                OutputClock::time_point now) noexcept
{
    if (interval.count() > 0 && previous + interval > now)
    {
        return previous + interval;
    }
    return now;
}

void SleepUntilNextOutputFrame(OutputClock::time_point& deadline, std::chrono::nanoseconds interval)
{
    // Without an interval there is nothing to pace; yielding lets other threads run between the
    // caller's iterations.
    if (interval.count() <= 0)
    {
        deadline = OutputClock::now();
        std::this_thread::yield();
        return;
    }
    const OutputClock::time_point next = deadline + interval;
    const OutputClock::time_point now = OutputClock::now();
    // The new deadline builds on the old one and not on the wake-up time, so small oversleeps do
    // not add up. With a deadline of 100 ms, an interval of 20 ms and a current time of 150 ms, it
    // becomes 150 and no sleep follows.
    deadline = next > now ? next : now;
    const auto remaining = deadline - OutputClock::now();
    if (remaining.count() > 0)
    {
        std::this_thread::sleep_for(remaining);
    }
}

} // namespace Orvex::Native::Output
