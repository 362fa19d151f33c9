#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/OutputProfileRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Orvex::Native::Core
{

// An SRT destination as the user typed it: a bare host (with an optional port) or a
// whole "srt://" URL with options. Every field but the host is set only when the text
// carried it.
struct SrtAddress
{
    std::wstring host;
    std::optional<std::uint32_t> port;
    std::optional<std::uint32_t> mode; // 1 caller, 2 listener, 3 rendezvous
    std::optional<std::wstring> streamId;
    std::optional<std::wstring> passphrase;
    std::optional<std::uint32_t> encryptionKeyLength; // 0, 16, 24 or 32
    std::optional<std::uint32_t> latencyMilliseconds;
    std::optional<std::uint32_t> peerLatencyMilliseconds;
    // The pass-through options, each as "-key value", joined by single spaces.
    std::optional<std::wstring> extraArguments;

    bool operator==(const SrtAddress&) const = default;
};

// Reads `text` into `address` (reset first). Fails with code 1 and a "srt.address."
// key; on failure `address` holds whatever was read before the fault.
ORVEX_EXPORT CoreResult ParseSrtAddress(std::wstring_view text, SrtAddress& address);

// The key length an address implies: its own "pbkeylen", else 16 for a passphrase when
// no length is configured yet, else the current length.
ORVEX_EXPORT std::uint32_t ResolveSrtAddressEncryption(const SrtAddress& address,
                                                       std::uint32_t currentKeyLength) noexcept;

// Writes the address into the profile's SRT columns; the passphrase is never written.
ORVEX_EXPORT void ApplySrtAddress(const SrtAddress& address, OutputProfileRecord& profile);

} // namespace Orvex::Native::Core
