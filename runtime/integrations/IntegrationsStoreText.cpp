/*
 * Escapes text for a store field, parses strict decimal numbers and decides whether application
 * data belongs to a chat context. The three functions share no state and can be called in any
 * order.
 */
#include "runtime/integrations/IntegrationsStoreText.h"

namespace Orvex::Native::Integrations
{

std::wstring EscapeField(std::wstring_view text)
{
    std::wstring escaped;
    escaped.reserve(text.size());
    for (const wchar_t c : text)
    {
        switch (c)
        {
        case L'\t':
            escaped += L"\\t";
            break;
        case L'\n':
            escaped += L"\\n";
            break;
        case L'\r':
            escaped += L"\\r";
            break;
        case L'\\':
            escaped += L"\\\\";
            break;
        default:
            escaped += c;
            break;
        }
    }
    return escaped;
}

bool TryReadStoreNumber(std::wstring_view text, std::uint32_t& value) noexcept
{
    // Ten digits at most keep the 64-bit sum below 10,000,000,000, so it cannot wrap. 4294967296
    // passes this length test and is refused by the range check after the loop.
    if (text.empty() || text.size() > 10)
    {
        return false;
    }
    std::uint64_t number = 0;
    for (const wchar_t c : text)
    {
        if (c < L'0' || c > L'9')
        {
            return false;
        }
        number = number * 10 + static_cast<std::uint64_t>(c - L'0');
    }
    if (number > UINT32_MAX)
    {
        return false;
    }
    value = static_cast<std::uint32_t>(number);
    return true;
}

bool ApplicationContextMatches(const ApplicationDataConfig& config, std::uint32_t platform,
                               const std::wstring& providerAccountId, const std::wstring& collectionId)
{
    // Platform 0 and an empty account id act as wildcards, while the collection must be set and
    // equal, so two empty collection ids do not match.
    if (config.platform != 0 && config.platform != platform)
    {
        return false;
    }
    if (!config.accountId.empty() && config.accountId != providerAccountId)
    {
        return false;
    }
    return !config.collectionId.empty() && config.collectionId == collectionId;
}

} // namespace Orvex::Native::Integrations
