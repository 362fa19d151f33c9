/*
 * Turns an exception from the shared path resolver into an empty path, which callers can test
 * instead of catching anything.
 */
#include "tools/src/speech/SpeechStoragePaths.h"

#include "foundation/text/Paths.h"

namespace Orvex::Native::Tools::Speech
{

std::filesystem::path ResolveSpeechDataPath(std::initializer_list<std::wstring_view> segments) noexcept
{
    try
    {
        return Core::Paths::ResolveApplicationDataPath(segments);
    }
    catch (...)
    {
        return {};
    }
}

} // namespace Orvex::Native::Tools::Speech
