/*
 * Builds the status and job result records that tool code hands to the user interface. A message
 * first has its line breaks turned into spaces and is trimmed, then it is searched for paths,
 * addresses and technical words, and the outcome is either the text, cut to the limit, or the
 * plain sentence of its code. Job results take the same path, with the job state first mapped to a
 * code. A localization key is attached only when it belongs to the text that came through. The
 * functions keep no state; the tables are constants.
 */
#include "tools/plan/ToolStatus.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/WideClasses.h"

#include <array>
#include <string>

namespace Orvex::Native::Tools
{
namespace
{

// Text and key must belong together, because MakeToolStatus finds the key by comparing the text.
struct DefaultSentence
{
    std::wstring_view text;
    std::wstring_view key;
};

// Indexed by code; codes above Failed use Failed's sentence.
constexpr std::array<DefaultSentence, 9> defaultSentences{{
    {L"", L""},
    {L"Check the selected options and try again.", L"status.257c98dc86fe44ca"},
    {L"The operation is already in progress.", L"status.0f26d9a5b2b183fa"},
    {L"The requested item could not be found.", L"status.be51e069e257eb16"},
    {L"The tool is busy. Try again shortly.", L"status.a7b3fe278b1ca88d"},
    {L"The operation could not continue because the app is closing.", L"status.435dda634d57ac94"},
    {L"Tool operation could not be completed.", L"status.8eeb03051baad7ed"},
    {L"Operation canceled.", L"status.314b9b153a828bdc"},
    {L"Tool operation could not be completed.", L"status.8eeb03051baad7ed"},
}};

// A code without a row of its own falls back: code 12 is past the nine rows, so row 8 is returned.
// The reference is to static data and stays valid.
const DefaultSentence& DefaultSentenceOf(ToolStatusCode code) noexcept
{
    const auto index = static_cast<std::uint32_t>(code);
    return defaultSentences[index < defaultSentences.size() ? index
                                                            : static_cast<std::uint32_t>(ToolStatusCode::Failed)];
}

// Path and address markers: a text holding one names a place on a computer or the web.
constexpr std::array<std::wstring_view, 13> unsafeMarkers{
    L":\\",           L"\\\\",    L"%localappdata%", L"%appdata%",
    L"\\appdata\\",   L"/users/", L"/home/",         L"/library/application support/",
    L"/private/var/", L"/var/",   L"/tmp/",          L"http://",
    L"https://",
};

// Fragments of diagnostics, matched even inside words.
constexpr std::array<std::wstring_view, 22> unsafeFragments{
    L"exception",   L"stack trace",   L" at ",         L".cs",       L".cpp",         L".h:",
    L".hpp",        L".dll",          L".so",          L".dylib",    L".pdb",         L".orvexdb",
    L"admitted",    L"atomically",    L"returned",     L"hresult",   L"getlasterror", L"winhttp",
    L"loadlibrary", L"createprocess", L"pixel buffer", L"exit code",
};

// Technical words, matched only as whole words.
constexpr std::array<std::wstring_view, 59> unsafeWords{
    L"abi",       L"appdata",  L"cef",        L"chromium",    L"codec",   L"codecs",   L"contract",  L"d3d",
    L"database",  L"decklink", L"descriptor", L"descriptors", L"dll",     L"driver",   L"drivers",   L"dxgi",
    L"encoder",   L"encoders", L"executable", L"ffmpeg",      L"flags",   L"gpu",      L"handle",    L"handles",
    L"hash",      L"http",     L"hwnd",       L"ice",         L"interop", L"manifest", L"metal",     L"mux",
    L"native",    L"ndi",      L"omt",        L"payload",     L"pipe",    L"process",  L"processes", L"provider",
    L"providers", L"runtime",  L"runtimes",   L"schema",      L"sdk",     L"sdp",      L"sqlite",    L"stride",
    L"texture",   L"textures", L"url",        L"urls",        L"vosk",    L"vulkan",   L"wayland",   L"websocket",
    L"webrtc",    L"whisper",  L"win32",
};

// Digits and the underscore count as part of a word, so "gpu_0" does not hold the whole word
// "gpu", while "gpu-0" does.
constexpr bool IsWordCharacter(wchar_t c) noexcept
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_';
}

bool ContainsWholeWord(std::wstring_view text, std::wstring_view word)
{
    // A hit inside a longer word does not end the search. In "pipeline pipe" the hit for "pipe" at
    // 0 fails because "l" follows; the search goes on from 1 and succeeds at 9.
    for (auto position = text.find(word); position != std::wstring_view::npos; position = text.find(word, position + 1))
    {
        const auto end = position + word.size();
        const bool startsWord = position == 0 || !IsWordCharacter(text[position - 1]);
        const bool endsWord = end == text.size() || !IsWordCharacter(text[end]);
        if (startsWord && endsWord)
        {
            return true;
        }
    }
    return false;
}

// Entries of the three tables must be lower case, since the text is lowered before it is compared;
// an entry with a capital would never match. Markers and fragments match anywhere, so a sentence
// with " at " between two words is caught, while "handle" is not found in "handlebar".
bool ContainsUnsafeUserText(std::wstring_view text)
{
    // Only the ASCII letters are lowered: the tables are ASCII, and no other
    // character may turn into one of their letters.
    std::wstring lowered(text);
    for (auto& c : lowered)
    {
        if (c >= L'A' && c <= L'Z')
        {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    for (const auto marker : unsafeMarkers)
    {
        if (lowered.find(marker) != std::wstring::npos)
        {
            return true;
        }
    }
    for (const auto fragment : unsafeFragments)
    {
        if (lowered.find(fragment) != std::wstring::npos)
        {
            return true;
        }
    }
    for (const auto word : unsafeWords)
    {
        if (ContainsWholeWord(lowered, word))
        {
            return true;
        }
    }
    return false;
}

// Runs of spaces are kept: "a\r\nb" becomes "a" and "b" with two spaces between. Doing this before
// the search matters, because a line break before "at" would otherwise hide the fragment " at ".
std::wstring NormalizeInline(std::wstring_view text)
{
    std::wstring normalized(text);
    for (auto& c : normalized)
    {
        if (c == L'\t' || c == L'\n' || c == L'\r')
        {
            c = L' ';
        }
    }
    return std::wstring(Core::Text::TrimmedView(normalized, Core::Text::IsWideSpace));
}

// The dots come on top of the limit: 500 characters stay whole, 501 become 500 plus three, so 503.
// Cutting such a result again gives the same text.
std::wstring TruncateInline(std::wstring text)
{
    if (text.size() > MaximumToolUserTextLength)
    {
        text.resize(MaximumToolUserTextLength);
        text += L"...";
    }
    return text;
}

// Queued and Running have no code of their own and also map to Failed, so callers should pass a
// state in which the job has ended.
ToolStatusCode CodeOfJobState(ToolJobState state) noexcept
{
    switch (state)
    {
    case ToolJobState::Succeeded:
        return ToolStatusCode::Ok;
    case ToolJobState::Canceled:
        return ToolStatusCode::Canceled;
    default:
        return ToolStatusCode::Failed;
    }
}

} // namespace

// The whole text is searched before it is cut, so a technical word at position 600 still replaces
// the message. An empty message gets the sentence of its code too, which for Ok is itself empty.
std::wstring SanitizeToolUserMessage(ToolStatusCode code, std::wstring_view message)
{
    auto normalized = NormalizeInline(message);
    if (normalized.empty() || ContainsUnsafeUserText(normalized))
    {
        return std::wstring(DefaultSentenceOf(code).text);
    }
    return TruncateInline(std::move(normalized));
}

// Unlike a message, an empty detail stays empty, and a rejected one gets the same sentence
// whatever the code.
std::wstring SanitizeToolUserDetail(std::wstring_view detail)
{
    auto normalized = NormalizeInline(detail);
    if (normalized.empty())
    {
        return {};
    }
    if (ContainsUnsafeUserText(normalized))
    {
        return L"Diagnostic details were captured.";
    }
    return TruncateInline(std::move(normalized));
}

// Judges the text exactly as given, without the trimming and line break handling of the sanitizing
// functions. An empty text passes.
bool IsToolUserTextSafe(std::wstring_view text)
{
    return !ContainsUnsafeUserText(text);
}

ToolStatus MakeToolStatus(ToolStatusCode code, std::wstring_view message, std::wstring_view detail)
{
    ToolStatus status;
    status.code = code;
    status.message = SanitizeToolUserMessage(code, message);
    if (!status.message.empty())
    {
        // The key follows the text, not the code: "Operation canceled." passed with Failed still
        // gets the key of that sentence. Two rows share one text, but they share the key as well,
        // so stopping at the first match is enough.
        for (const auto& sentence : defaultSentences)
        {
            if (status.message == sentence.text)
            {
                status.messageKey = sentence.key;
                break;
            }
        }
    }
    status.detail = SanitizeToolUserDetail(detail);
    return status;
}

ToolStatus MakeLocalizedToolStatus(ToolStatusCode code, std::wstring_view key, std::wstring_view detail)
{
    const auto text = Core::Localization::Text(L"en-US", key);
    auto status = MakeToolStatus(code, text, detail);
    // A catalog text that was replaced, trimmed or cut no longer matches its key. The key that
    // MakeToolStatus may have found for the replacement then stays in place.
    if (status.message == text)
    {
        status.messageKey = key;
    }
    return status;
}

bool ToolStatusSucceeded(const ToolStatus& status) noexcept
{
    return status.code == ToolStatusCode::Ok;
}

ToolJobResult MakeToolJobResult(ToolJobState state, std::wstring_view message, std::wstring_view detail)
{
    auto status = MakeToolStatus(CodeOfJobState(state), message, detail);
    // The values are given by position, so their order must follow the fields of ToolJobResult.
    return ToolJobResult{state, std::move(status.message), std::move(status.detail), std::move(status.messageKey)};
}

ToolJobResult MakeLocalizedToolJobResult(ToolJobState state, std::wstring_view key, std::wstring_view detail)
{
    return ToolJobResultFromStatus(state, MakeLocalizedToolStatus(CodeOfJobState(state), key, detail));
}

// The state alone decides the outcome; the code inside the status is not read. A Canceled state
// with an empty message therefore ends up with "Operation canceled." even if the status says Ok.
ToolJobResult ToolJobResultFromStatus(ToolJobState state, const ToolStatus& status)
{
    auto result = MakeToolJobResult(state, status.message, status.detail);
    // Text is sanitized again here and may be replaced, in which case the old key would name a
    // different sentence.
    if (result.message == status.message)
    {
        result.messageKey = status.messageKey;
    }
    return result;
}

bool IsKnownToolJobKind(ToolJobKind kind) noexcept
{
    const auto value = static_cast<std::uint32_t>(kind);
    // The enum has no member for 5, so a number cast to the type is refused there, as are 0 and
    // 11. The reserved kinds 2 and 3 count as known.
    return value >= 1 && value <= 10 && value != 5;
}

bool IsTerminalToolJobState(ToolJobState state) noexcept
{
    const auto value = static_cast<std::uint32_t>(state);
    // Depends on Succeeded, Failed and Canceled staying next to each other as 3 to 5; a new state
    // placed elsewhere needs a change here.
    return value >= 3 && value <= 5;
}

} // namespace Orvex::Native::Tools
