/*
 * Builds a preset page's runtime id: preset p1 appearing gives "preset:p1:in".
 */
#include "runtime/session/BrowserPresetContentTransition.h"


namespace Orvex::Native::Runtime
{

std::wstring BrowserPresetRuntimeId(const std::wstring& presetId, bool appearing)
{
    return L"preset:" + presetId + (appearing ? L":in" : L":out");
}
} // namespace Orvex::Native::Runtime
