/*
 * Builds provider results and filters the texts in them before they can reach a user. A message
 * given by catalog key is looked up in English and then takes the same path as a free text: a
 * technical look swaps it for the generic sentence, otherwise only product wording is replaced. A
 * message key is kept only while it still names the text actually stored. Exception texts bypass
 * the filter because they go into the diagnostic field, not the message.
 */
#include "runtime/media/providers/SourceProviderResult.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/WordingFilter.h"
#include "foundation/text/Ascii.h"
#include "runtime/media/providers/SourceProvider.h"

#include <array>

namespace Orvex::Native::Runtime::Providers
{
namespace
{

// Entries must be lower case, since they are searched for in lowered text, and they also match
// inside longer words: "pipe" hits "pipeline". The array size must equal the number of entries; a
// spare slot would be an empty word, which is found in every text and would make all messages
// technical.
constexpr std::array<std::wstring_view, 33> kTechnicalWords = {
    L"hresult",  L"win32",     L"wayland",    L"vulkan",   L"metal",       L"sha-256", L".dll",
    L".so",      L".dylib",    L".exe",       L"callback", L"canonical",   L"cef",     L"contract",
    L"database", L"dependency", L"dpapi",     L"handshake", L"header",     L"ipc",     L"manifest",
    L"nativeerror", L"pipe",   L"provider",   L"runtime",  L"abi",         L"sdk",     L"schema",
    L"secret",   L"sqlite",    L"stack",      L"token",    L"payload"};

// Expects text that is already lowered; capitals would slip past both lists.
bool LooksTechnical(std::wstring_view lowered)
{
    // These catch the shape of a text where no listed word occurs: a drive path such as c:\temp, a
    // network path, a URL or an exception name.
    for (std::wstring_view marker : {std::wstring_view(L":\\"), std::wstring_view(L"\\\\"), std::wstring_view(L"://"),
                                     std::wstring_view(L"exception")})
    {
        if (lowered.find(marker) != std::wstring_view::npos)
        {
            return true;
        }
    }
    for (std::wstring_view word : kTechnicalWords)
    {
        if (lowered.find(word) != std::wstring_view::npos)
        {
            return true;
        }
    }
    return false;
}

// The endings of the providers' own state sentences. They name the provider on purpose,
// so the word "provider" in them is no technical leak.
constexpr std::wstring_view kProviderStateEndings[] = {L" provider ready.",   L" provider target ready.",
                                                       L" provider showing.", L" provider active.",
                                                       L" provider hidden.",  L" provider destroyed."};

// "Capture provider active.", "Image Sequence source provider ready.": a state ending
// after a name that is itself free of technical wording.
bool IsProviderStateSentence(std::wstring_view text)
{
    for (std::wstring_view ending : kProviderStateEndings)
    {
        // The size must be strictly greater, so an ending with no name before it is not a state
        // sentence and goes to the ordinary filter.
        if (text.size() > ending.size() && text.ends_with(ending))
        {
            // "Capture provider active." has 24 characters and its ending 17, which leaves
            // "Capture" to be checked. "Runtime provider ready." fails, because the name itself is
            // a listed word.
            return !LooksTechnical(Core::Text::AsciiLowered(text.substr(0, text.size() - ending.size())));
        }
    }
    return false;
}

std::wstring SwapProductWording(std::wstring text)
{
    // Longer phrases come first. Were "Native Motion" replaced earlier, "Native MotionTemplate"
    // would end as "MotionTemplate"; were "Native " replaced earlier, "Native Motion" would become
    // "Orvex Motion".
    Core::Text::ReplaceEveryOccurrence(text, L"Native MotionTemplate", L"Motion Template");
    Core::Text::ReplaceEveryOccurrence(text, L"Native Motion", L"Motion");
    Core::Text::ReplaceEveryOccurrence(text, L"native Motion", L"Motion");
    Core::Text::ReplaceEveryOccurrence(text, L"native ", L"Orvex ");
    Core::Text::ReplaceEveryOccurrence(text, L"Native ", L"Orvex ");
    Core::Text::ReplaceEveryOccurrence(text, L"COM", L"system imaging");
    Core::Text::ReplaceEveryOccurrence(text, L"WIC", L"image decoder");
    return text;
}

} // namespace

SourceProviderResult OkProviderResult()
{
    return {};
}

SourceProviderResult MakeProviderResult(OrvexRuntimeStatusCode code, std::wstring message,
                                        std::wstring /*technicalDetail*/, std::uint32_t /*nativeCode*/)
{
    SourceProviderResult result;
    result.code = code;
    result.message = SanitizeProviderStatusMessage(std::move(message));
    // Also true when the caller passed the generic sentence itself. In other cases the key stays
    // empty for the caller to fill.
    if (result.message == kGenericProviderStatusMessage)
    {
        result.messageKey = kGenericProviderStatusKey;
    }
    return result;
}

SourceProviderResult MakeLocalizedProviderResult(OrvexRuntimeStatusCode code, std::wstring_view key,
                                                 std::wstring technicalDetail, std::uint32_t /*nativeCode*/)
{
    std::wstring text = Core::Localization::Text(L"en-US", key);
    // Passes a copy of the text, so that the original is still there to compare with what the
    // filter returned.
    SourceProviderResult result = MakeProviderResult(code, text, std::move(technicalDetail), 0);
    if (result.message == text)
    {
        result.messageKey = key;
    }
    return result;
}

std::wstring SanitizeProviderStatusMessage(std::wstring text)
{
    if (text.empty())
    {
        return text;
    }
    // Only the lowered copy is searched; the text that goes on keeps its capitals.
    if (LooksTechnical(Core::Text::AsciiLowered(text)))
    {
        return std::wstring(kGenericProviderStatusMessage);
    }
    return SwapProductWording(std::move(text));
}

std::wstring SanitizeProviderHealthText(std::wstring text)
{
    // Without this branch the word "provider" would turn a plain state sentence into the generic
    // one. Product wording is still swapped in it.
    if (IsProviderStateSentence(text))
    {
        return SwapProductWording(std::move(text));
    }
    return SanitizeProviderStatusMessage(std::move(text));
}

// Sets text and key together so that they cannot drift apart; the health state, detail and native
// code keep their values.
void SetProviderHealthText(SourceProviderHealthSnapshot& health, std::wstring statusText, std::wstring messageKey)
{
    health.statusText = std::move(statusText);
    health.messageKey = std::move(messageKey);
}

void SetProviderHealthMessage(SourceProviderHealthSnapshot& health, std::wstring_view key)
{
    health.statusText = Core::Localization::Text(L"en-US", key);
    health.messageKey = key;
}

SourceProviderResult ExceptionResult(std::string_view operation, const std::exception& error)
{
    SourceProviderResult result = MakeLocalizedProviderResult(8, L"native.b50c62fdaeb3fcf1");
    const char* what = error.what();
    // A string view must not be built from a null pointer, so a null text becomes an empty one.
    const std::string_view whatText = what == nullptr ? std::string_view() : std::string_view(what);
    result.diagnostic.reserve(operation.size() + 2 + whatText.size());
    // Bytes are widened one by one, without decoding. The step through unsigned char keeps byte
    // 0xE9 at 233; a signed char would turn it into a negative number first.
    for (char c : operation)
    {
        result.diagnostic.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
    result.diagnostic += L": ";
    for (char c : whatText)
    {
        result.diagnostic.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
    return result;
}

SourceProviderResult UnknownExceptionResult()
{
    return MakeLocalizedProviderResult(8, L"native.SourceProviderLifecycle.32fe5a204b14");
}

} // namespace Orvex::Native::Runtime::Providers
