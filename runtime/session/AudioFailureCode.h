#pragma once

// The status code of a failure of the audio graph: arguments or formats it refused are
// the caller's, a graph in the wrong state may be tried again, the rest failed.

#include "runtime/audio/AudioException.h"
#include "runtime/session/RuntimeResult.h"

#include <string>
#include <string_view>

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

// An audio failure as a status: the graph's own text (its messages are written for
// the user), the code from the audio error code.
inline RuntimeResult AudioFailureStatus(const Audio::AudioException& failure)
{
    const std::string_view text = failure.what();
    return MakeResult(AudioFailureCode(failure), std::wstring(text.begin(), text.end()), DeriveCategory,
                      ErrorSeverity::Error, ErrorRecoverability::AbandonOperation);
}

} // namespace Orvex::Native::Runtime
