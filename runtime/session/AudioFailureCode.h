#pragma once

// The status code of a failure of the audio graph: arguments or formats it refused are
// the caller's, a graph in the wrong state may be tried again, the rest failed.

#include "runtime/audio/AudioException.h"
#include "runtime/session/RuntimeResult.h"

namespace Orvex::Native::Runtime
{

inline RuntimeCode AudioFailureCode(const Audio::AudioException& failure) noexcept
{
    switch (failure.Code())
    {
    case Audio::AudioErrorCode::InvalidArgument:
    case Audio::AudioErrorCode::UnsupportedFormat:
        return RuntimeCode::InvalidArgument;
    case Audio::AudioErrorCode::InvalidState:
        return RuntimeCode::TimedOut;
    default:
        return RuntimeCode::Failed;
    }
}

} // namespace Orvex::Native::Runtime
