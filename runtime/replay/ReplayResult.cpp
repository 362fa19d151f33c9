/*
 * Builds the result values that replay code hands back, filtering the text a user may see.
 * MakeReplayResult is the central step: it swaps a message containing a listed fragment for the
 * generic sentence, or otherwise tidies its wording. MakeLocalizedReplayResult looks up the
 * English text for a key and sends it through that same filter, then attaches the key only if the
 * text came out unchanged. No state is shared between calls.
 */
#include "runtime/replay/ReplayResult.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/Ascii.h"

#include <array>
#include <stdexcept>

namespace Orvex::Native::Replay
{
namespace
{

// Fragments that betray paths, components or platform internals. A plain substring
// test of the lowered message: "abi" also matches inside "capability", on purpose.
constexpr std::array<std::wstring_view, 21> kTechnicalFragments = {
    L":\\",     L"\\\\",   L"://",     L"exception", L"getlasterror", L"hresult", L"win32",
    L"wayland", L"vulkan", L"metal",   L"pipewire",  L"dbus",         L"/home/",  L"/library/application support/",
    L".so",     L".dylib", L"sha-256", L"dpapi",     L"abi",          L"schema",  L"payload",
};

bool HasTechnicalWording(std::wstring_view message)
{
    // The fragments are written in lower case, so without this step "HRESULT" would slip past the
    // search.
    const std::wstring lowered = Core::Text::AsciiLowered(message);
    for (const std::wstring_view fragment : kTechnicalFragments)
    {
        if (lowered.find(fragment) != std::wstring::npos)
        {
            return true;
        }
    }
    return false;
}

// `from` must not be empty: an empty search text matches at every position and the loop would not
// end.
void ReplaceAll(std::wstring& text, std::wstring_view from, std::wstring_view to)
{
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::wstring::npos)
    {
        text.replace(at, from.size(), to);
        // Stepping over the inserted text keeps it from being searched again.
        at += to.size();
    }
}

} // namespace

ReplayResult OkReplayResult()
{
    return ReplayResult{};
}

ReplayResult MakeReplayResult(ReplayErrorCode code, std::wstring message, std::wstring, std::uint32_t)
{
    ReplayResult result;
    result.code = code;
    // An empty message gives a result with the code alone, without text or key.
    if (message.empty())
    {
        return result;
    }
    if (HasTechnicalWording(message))
    {
        message = std::wstring(kReplayGenericMessage);
    }
    else
    {
        // "The native file was atomically committed" becomes "The file was saved".
        ReplaceAll(message, L"Native ", L"");
        ReplaceAll(message, L"native ", L"");
        ReplaceAll(message, L"atomically committed", L"saved");
        ReplaceAll(message, L"atomically replaced", L"saved");
    }
    // Comparing the text covers both the substitution above and a caller that passed the generic
    // sentence itself.
    if (message == kReplayGenericMessage)
    {
        result.message_key = std::wstring(kReplayGenericMessageKey);
    }
    result.message = std::move(message);
    return result;
}

ReplayResult MakeLocalizedReplayResult(ReplayErrorCode code, std::wstring_view key, std::wstring, std::uint32_t)
{
    std::wstring english;
    try
    {
        english = Core::Localization::Text(L"en-US", key);
    }
    catch (const std::runtime_error&)
    {
        // This fallback passes the wording rule unchanged, so the result still carries the
        // requested key.
        english = L"Application text is unavailable.";
    }
    ReplayResult result = MakeReplayResult(code, english);
    if (result.message == english)
    {
        result.message_key = std::wstring(key);
    }
    return result;
}

} // namespace Orvex::Native::Replay
