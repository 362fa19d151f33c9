#include "runtime/audio/AudioException.h"

namespace Orvex::Native::Audio
{

AudioException::AudioException(std::string message, AudioErrorCode code, int nativeError)
    : std::runtime_error(std::move(message)), code_(code), nativeError_(nativeError)
{
}

} // namespace Orvex::Native::Audio
