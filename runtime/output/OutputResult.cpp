/*
 * Builds the results that output code reports and screens their messages for technical wording. A
 * localized result starts from the English text of a key and passes it to MakeOutputResult, which
 * can print a diagnostic line, screens the message and sets the generic key when the text was
 * hidden. Separately, the capture counters add up recorded events and copy the totals into a
 * session snapshot.
 */
#include "runtime/output/OutputResult.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/platform/EnvironmentFacts.h"
#include "foundation/text/CodePointCase.h"
#include "runtime/output/OutputSessionRecords.h"

#include <array>
#include <cstdio>

namespace Orvex::Native::Output
{
namespace
{

// Words that betray an implementation detail; any of them anywhere in the lower-cased
// message, also inside longer words, hides the whole message.
constexpr std::array<std::wstring_view, 47> TechnicalMarkers = {
    L":\\",      L"\\\\",       L"://",           L" path",
    L"path ",    L"exception",  L"getlasterror",  L"hresult",
    L"win32",    L"wayland",    L"vulkan",        L"metal",
    L"pipewire", L"dbus",       L"/home/",        L"/library/application support/",
    L".so",      L".dylib",     L"sha-256",       L"dpapi",
    L"abi",      L"schema",     L"payload",       L"manifest",
    L"admitted", L"atomically", L"hash",          L"url",
    L"http",     L"ffmpeg",     L"d3d",           L"runtime",
    L"bridge",   L"dll",        L"export",        L"locked",
    L"provider", L"producer",   L" tap",          L"tap ",
    L"encoder",  L"decoder",    L"codec context", L"packet",
    L"cursor",   L"driver",     L"sdk",
};

// The word must not be empty, as the search would then find it at the same position forever.
// Matches come from the original text, so pieces that join up after a removal are not searched
// again.
void RemoveAll(std::wstring& text, std::wstring_view word)
{
    std::wstring out;
    out.reserve(text.size());
    std::size_t position = 0;
    while (true)
    {
        const std::size_t found = text.find(word, position);
        if (found == std::wstring::npos)
        {
            out.append(text, position, std::wstring::npos);
            break;
        }
        out.append(text, position, found - position);
        position = found + word.size();
    }
    text = std::move(out);
}

void PrintDiagnostics(OutputErrorCode code, std::wstring_view message, std::uint32_t nativeError)
{
    const auto value = Platform::Foundation::ReadEnvironmentVariable(L"ORVEX_BROADCAST_DIAGNOSTICS");
    if (!value || *value != L"1")
    {
        return;
    }
    // Only the code, a hash of the message and the native number are printed, so the raw text,
    // which may hold a path, stays out of this line.
    std::fprintf(stderr, "[output-failure] code=%u message_id=%016llx native=%u\n", static_cast<unsigned>(code),
                 static_cast<unsigned long long>(OutputMessageId(message)), static_cast<unsigned>(nativeError));
}

} // namespace

OutputResult OkOutputResult()
{
    return {};
}

std::uint64_t OutputMessageId(std::wstring_view message) noexcept
{
    // This is 64-bit FNV-1a fed with whole characters instead of bytes, so ids cannot be compared
    // with a byte-wise hash of the same text. An empty message gives the start value.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const wchar_t c : message)
    {
        hash ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(c));
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::wstring SanitizeOutputMessage(std::wstring_view message)
{
    const std::wstring lowered = Core::Text::LowerCodePoints(message);
    for (const std::wstring_view marker : TechnicalMarkers)
    {
        if (lowered.find(marker) != std::wstring::npos)
        {
            return std::wstring(GenericOutputFailureMessage);
        }
    }
    // The word goes only in these two spellings and together with its space: "Native capture
    // failed" becomes "capture failed".
    std::wstring kept(message);
    RemoveAll(kept, L"Native ");
    RemoveAll(kept, L"native ");
    return kept;
}

OutputResult MakeOutputResult(OutputErrorCode code, std::wstring message, std::wstring, std::uint32_t nativeError)
{
    OutputResult result;
    // This runs before the screening, so the printed id belongs to the message as given;
    // afterwards all hidden messages would share one text and one id.
    if (code != OutputErrorCode::None)
    {
        PrintDiagnostics(code, message, nativeError);
    }
    result.code = code;
    if (!message.empty())
    {
        result.message = SanitizeOutputMessage(message);
    }
    if (result.message == GenericOutputFailureMessage)
    {
        result.localizationKey = std::wstring(GenericOutputFailureKey);
    }
    return result;
}

OutputResult MakeLocalizedOutputResult(OutputErrorCode code, std::wstring_view key, std::wstring detail,
                                       std::uint32_t nativeError)
{
    std::wstring english = Core::Localization::Text(L"en-US", key);
    OutputResult result = MakeOutputResult(code, english, std::move(detail), nativeError);
    // The key is kept only for a message that came through unchanged. If the text was hidden, its
    // own key would let a translation bring the details back, so the generic key stays.
    if (result.message == english)
    {
        result.localizationKey = std::wstring(key);
    }
    return result;
}

void OutputVideoCaptureCounters::RecordSharedTextureCapture() noexcept
{
    sharedTextureCaptures.fetch_add(1);
}

void OutputVideoCaptureCounters::RecordRenderThreadCpuReadback(unsigned long long bytes) noexcept
{
    // Count and bytes are two separate additions, so a copy taken in between can show the readback
    // without its bytes.
    renderThreadCpuReadbacks.fetch_add(1);
    renderThreadCpuReadbackBytes.fetch_add(bytes);
}

void OutputVideoCaptureCounters::RecordWorkerGpuReadback(unsigned long long bytes) noexcept
{
    workerGpuReadbacks.fetch_add(1);
    workerGpuReadbackBytes.fetch_add(bytes);
}

void OutputVideoCaptureCounters::RecordWorkerGpuReadbackTimeout() noexcept
{
    workerGpuReadbackTimeouts.fetch_add(1);
}

void OutputVideoCaptureCounters::CopyTo(OutputSessionSnapshot& snapshot) const noexcept
{
    snapshot.sharedTextureCaptures = sharedTextureCaptures.load();
    snapshot.renderThreadCpuReadbacks = renderThreadCpuReadbacks.load();
    snapshot.renderThreadCpuReadbackBytes = renderThreadCpuReadbackBytes.load();
    snapshot.workerGpuReadbacks = workerGpuReadbacks.load();
    snapshot.workerGpuReadbackBytes = workerGpuReadbackBytes.load();
    snapshot.workerGpuReadbackTimeouts = workerGpuReadbackTimeouts.load();
}

} // namespace Orvex::Native::Output
