// The SRT address splitter of the host's SRT output editor: a pasted host name or
// "srt://" URL comes back as its separate fields in one compact JSON object. It needs
// no runtime and changes nothing.

#include "orvex/runtime/output.h"

#include "foundation/core/Export.h"
#include "foundation/json/JsonWriter.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/core/registries/SrtAddress.h"
#include "runtime/session/UiLocalization.h"

#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

namespace Orvex::Native::Runtime
{
namespace
{

// Converts one wide field to the UTF-8 the JSON writer takes. Text that cannot be converted throws
// instead of yielding a partial string, and the throw leaves ParseSrtAddressImplementation before
// it has written its result.
std::string Utf8(std::wstring_view text)
{
    std::string utf8;
    if (!Core::Text::TryWideToUtf8(text, utf8))
    {
        throw std::invalid_argument("Invalid address text");
    }
    return utf8;
}

// An empty optional writes no key at all, so the host can tell a field missing from the address
// from one that is present but empty, which is written as "".
void WriteText(Core::Security::JsonWriter& json, std::string_view name, const std::optional<std::wstring>& value)
{
    if (value)
    {
        json.Key(name).String(Utf8(*value));
    }
}

// Follows the same rule as WriteText: without a port there is no "Port" key, while a value of 0
// that is present is written as 0.
void WriteNumber(Core::Security::JsonWriter& json, std::string_view name, const std::optional<std::uint32_t>& value)
{
    if (value)
    {
        json.Key(name).Integer(*value);
    }
}

OrvexRuntimeStatus ParseSrtAddressImplementation(const OrvexRuntimeChar16* address, std::uint32_t currentKeyLength,
                                                 OrvexRuntimeOwnedString* out)
{
    // The record is cleared before the arguments are checked, so a null address or a failed parse
    // still leaves the host a zeroed string.
    if (out != nullptr)
    {
        std::memset(out, 0, sizeof(*out));
    }
    if (out == nullptr || address == nullptr)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(L"srt.address.request.invalid"));
    }
    Core::SrtAddress parsed;
    // A parse failure reports the localized text when the result carries a message key, and its
    // plain message otherwise.
    if (const Core::CoreResult result = Core::ParseSrtAddress(Abi::FromAbiText(address), parsed); result.Failed())
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                          result.messageKey.empty() ? result.message : UiMessage(result.messageKey));
    }
    std::string object;
    {
        // The writer has its own block so that it is gone before the text it fills is converted
        // and overwritten.
        Core::Security::JsonWriter json(object);
        json.BeginObject();
        json.Key("Host").String(Utf8(parsed.host));
        WriteNumber(json, "Port", parsed.port);
        WriteNumber(json, "Mode", parsed.mode);
        WriteText(json, "StreamId", parsed.streamId);
        WriteText(json, "Passphrase", parsed.passphrase);
        // Like "Host", this key is written for every parsed address, since the length is resolved
        // from the address together with the editor's current one.
        json.Key("EncryptionKeyLength").Integer(Core::ResolveSrtAddressEncryption(parsed, currentKeyLength));
        WriteNumber(json, "LatencyMilliseconds", parsed.latencyMilliseconds);
        WriteNumber(json, "PeerLatencyMilliseconds", parsed.peerLatencyMilliseconds);
        WriteText(json, "ExtraArguments", parsed.extraArguments);
        json.EndObject();
    }
    std::wstring wide;
    const bool converted = Core::Text::TryUtf8ToWide(object, wide);
    // The object may hold the passphrase: no copy outlives the call but the one handed out.
    std::fill(object.begin(), object.end(), '\0');
    // Checked only after the fill above, so a failed conversion clears the UTF-8 text too.
    if (!converted)
    {
        throw std::invalid_argument("Invalid address text");
    }
    *out = MakeOwnedString(wide);
    std::fill(wide.begin(), wide.end(), L'\0');
    return OkStatus();
}

} // namespace
} // namespace Orvex::Native::Runtime

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_output_parse_srt_address(const OrvexRuntimeChar16* address,
                                                                                  uint32_t current_key_length,
                                                                                  OrvexRuntimeOwnedString* out)
{
    using namespace Orvex::Native::Runtime;
    return GuardStatusExport([&] { return ParseSrtAddressImplementation(address, current_key_length, out); });
}
