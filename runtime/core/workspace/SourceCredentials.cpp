// The credential families of network input sources and the secret ids sources refer to.
#include "runtime/core/workspace/SourceCredentials.h"

#include "foundation/text/CodePointCase.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/WorkspaceSession.h"

#include <algorithm>
#include <array>

namespace Orvex::Native::Core
{
namespace
{

// Source type values as stored in a source definition. RIST sits directly below the range of the
// other network inputs, so it needs its own test: 45 is outside, 46 and 74 are inside.
constexpr std::uint32_t kSrtInputType = 32;
constexpr std::uint32_t kRistInputType = 45;
constexpr std::uint32_t kFirstNetworkInputType = 46;
constexpr std::uint32_t kLastNetworkInputType = 74;

// The functions below hand out pointers to these constants and views of their keys, which stay
// valid for the whole run.
constexpr SourceCredentialFamily kSrtInput{L"passphrase", L"passphraseSecretId", L"srt.input.passphrase",
                                           L"SRT input passphrase"};
constexpr SourceCredentialFamily kRistInput{L"secret", L"secretSecretId", L"rist.input.secret",
                                            L"RIST input secret"};
constexpr SourceCredentialFamily kNetworkInput{L"authenticationSecret", L"authenticationSecretId",
                                               L"network.input.authentication-secret", L"network input credential"};

constexpr std::array<std::wstring_view, 3> kPurposes{kSrtInput.purpose, kRistInput.purpose, kNetworkInput.purpose};

bool IsNetworkInputType(std::uint32_t value) noexcept
{
    return value >= kFirstNetworkInputType && value <= kLastNetworkInputType;
}

} // namespace

const SourceCredentialFamily* FindSourceCredentialFamily(std::wstring_view providerKey)
{
    const std::wstring lowered = Text::LowerCodePoints(providerKey);
    if (lowered == L"srtinput")
    {
        return &kSrtInput;
    }
    if (lowered == L"ristinput")
    {
        return &kRistInput;
    }
    // The family covers 29 consecutive type values, each compared by its lowered registry name; a
    // value without a registry entry is skipped.
    for (std::uint32_t value = kFirstNetworkInputType; value <= kLastNetworkInputType; ++value)
    {
        const SourceTypeMetadataRecord* type = SourceTypeRegistry::FindByValue(value);
        if (type != nullptr && Text::LowerCodePoints(type->name) == lowered)
        {
            return &kNetworkInput;
        }
    }
    return nullptr;
}

std::wstring_view SourceCredentialIdKey(std::uint32_t sourceTypeValue) noexcept
{
    if (sourceTypeValue == kSrtInputType)
    {
        return kSrtInput.idKey;
    }
    if (sourceTypeValue == kRistInputType)
    {
        return kRistInput.idKey;
    }
    return IsNetworkInputType(sourceTypeValue) ? kNetworkInput.idKey : std::wstring_view();
}

std::span<const std::wstring_view> SourceInputSecretPurposes() noexcept
{
    // The returned span refers to the constant array above, so callers own nothing and may keep
    // it.
    return kPurposes;
}

// Ids are added behind what the vector already holds, and a secret used by two sources is added
// twice.
void AppendSourceInputSecretIds(const DomainSnapshot& snapshot, std::vector<std::wstring>& ids)
{
    for (const SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        const std::wstring_view idKey = SourceCredentialIdKey(source.source_type_value);
        for (const SourceSettingRecord& setting : source.settings)
        {
            // A secret reference counts under whatever key it is stored and for sources of any
            // type.
            const bool reference = setting.value.kind == SettingValueKind::SecretReference;
            // Without the test for an empty idKey, a text setting with an empty key would match in
            // a source whose type has no credentials.
            const bool idText =
                !idKey.empty() && setting.value.kind == SettingValueKind::Text && setting.key == idKey;
            if ((reference || idText) && !setting.value.textValue.empty())
            {
                ids.push_back(setting.value.textValue);
            }
        }
    }
}

std::vector<std::wstring> WorkspaceSession::SourceInputSecretIds(bool includeHistory) const
{
    return CollectSecretIds(includeHistory, AppendSourceInputSecretIds);
}

} // namespace Orvex::Native::Core
