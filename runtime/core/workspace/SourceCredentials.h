#pragma once

// Network inputs carry credentials (an SRT passphrase, a RIST secret, the authentication
// secret of the other network inputs). The workspace keeps none of them: a source of a
// credential family holds its value key as empty text and, under the family's id key,
// the id of the secret sealed in the protected secret store.

#include "runtime/core/domain/DomainSnapshot.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

struct SourceCredentialFamily
{
    std::wstring_view valueKey;
    std::wstring_view idKey;
    std::wstring_view purpose;
    // Names the value in the refusal of a value that is not text.
    std::wstring_view label;
};

// The family a settings write for the provider key belongs to, or null. Letter case is
// ignored; the network inputs are the registry types 46 to 74.
const SourceCredentialFamily* FindSourceCredentialFamily(std::wstring_view providerKey);

// The id key a stored source of the type keeps its secret id under; empty for a type
// without credentials.
std::wstring_view SourceCredentialIdKey(std::uint32_t sourceTypeValue) noexcept;

// The secret purposes of the three families.
std::span<const std::wstring_view> SourceInputSecretPurposes() noexcept;

// Appends the secret ids the snapshot's sources refer to: the text under each source
// type's id key and every secret reference value.
void AppendSourceInputSecretIds(const DomainSnapshot& snapshot, std::vector<std::wstring>& ids);

} // namespace Orvex::Native::Core
