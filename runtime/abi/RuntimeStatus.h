#pragma once

// The status record and the owned values that cross the exported interface, built
// and taken apart on the runtime's side, and the conversion of the session's
// results and texts into them.

#include "orvex/runtime/types.h"
#include "runtime/session/RuntimeResult.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Runtime
{

// The storage behind an OrvexRuntimeOwnedString: the UTF-16 text, always followed
// by a zero code unit.
struct OwnedWideString
{
    std::u16string text;
};

// The storage behind an OrvexRuntimeOwnedBuffer.
struct OwnedBuffer
{
    std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
};

// The owner of an OrvexRuntimeOwnedList, and the record a value of kind 6 or 7
// owns: a heap record whose first field is the heap array it frees.
struct OwnedArrayOwner
{
    std::unique_ptr<std::byte[]> array;
};

// A value of kind 5 owns its text as an OwnedWideString.

inline constexpr std::uint32_t RuntimeStatusSize = sizeof(OrvexRuntimeStatus);
inline constexpr std::uint32_t OwnedStringSize = sizeof(OrvexRuntimeOwnedString);
inline constexpr std::uint32_t OwnedBufferSize = sizeof(OrvexRuntimeOwnedBuffer);
inline constexpr std::uint32_t OwnedListSize = sizeof(OrvexRuntimeOwnedList);
inline constexpr std::uint32_t RuntimeValueSize = sizeof(OrvexRuntimeValue);
inline constexpr std::uint32_t TextViewSize = sizeof(OrvexRuntimeTextView);

// Passing this category asks MakeStatus to derive it from the code.
inline constexpr OrvexRuntimeErrorCategory DeriveStatusCategory = ORVEX_RUNTIME_CATEGORY_UNCLASSIFIED;

// The status record of a result: its code, classification and texts, stamped with
// the calling thread, the time and a fresh correlation id. A bare success
// (RuntimeOk) gives OkStatus. Throws only when memory runs out or a text is not
// valid Unicode; nothing it allocated is left behind then.
OrvexRuntimeStatus ToStatus(const RuntimeResult& result);

// ToStatus(MakeResult(...)) for the exports, which speak the interface's codes. The
// technical detail and the native error are accepted for the callers' sake and
// stored nowhere.
OrvexRuntimeStatus
MakeStatus(OrvexRuntimeStatusCode code, std::wstring message, std::wstring technicalDetails = {},
           std::uint32_t nativeError = 0, OrvexRuntimeErrorCategory category = DeriveStatusCategory,
           OrvexRuntimeErrorSeverity severity = ORVEX_RUNTIME_SEVERITY_ERROR,
           OrvexRuntimeErrorRecoverability recoverability = ORVEX_RUNTIME_RECOVERABILITY_ABANDON_OPERATION,
           std::wstring component = {}, std::wstring operation = {});

// A success without any text: no allocation, correlation id 0.
OrvexRuntimeStatus OkStatus() noexcept;

// The four owned texts freed; the record zeroed with size 184.
void DisposeRuntimeStatus(OrvexRuntimeStatus& status) noexcept;

// Empty text gives the empty owned string (nothing allocated). Throws
// std::invalid_argument for text that is not valid Unicode.
OrvexRuntimeOwnedString MakeOwnedString(std::wstring_view text);
OrvexRuntimeOwnedBuffer MakeOwnedBuffer(const std::vector<std::byte>& bytes);
OrvexRuntimeOwnedBuffer MakeOwnedBuffer(const std::vector<std::uint8_t>& bytes);

inline OrvexRuntimeOwnedString EmptyOwnedString() noexcept
{
    OrvexRuntimeOwnedString value{};
    value.size = OwnedStringSize;
    return value;
}

inline OrvexRuntimeOwnedBuffer EmptyOwnedBuffer() noexcept
{
    OrvexRuntimeOwnedBuffer value{};
    value.size = OwnedBufferSize;
    return value;
}

void DisposeOwnedString(OrvexRuntimeOwnedString& value) noexcept;
void DisposeOwnedBuffer(OrvexRuntimeOwnedBuffer& value) noexcept;
void DisposeOwnedList(OrvexRuntimeOwnedList& value) noexcept;
void DisposeRuntimeValue(OrvexRuntimeValue& value) noexcept;


} // namespace Orvex::Native::Runtime

namespace Orvex::Native::Abi
{

// UTF-32 wide text to interface UTF-16. Throws std::invalid_argument("Invalid
// Unicode text.") for a surrogate or a value above U+10FFFF.
std::u16string ToAbiText(std::wstring_view text);

// Interface UTF-16 to UTF-32 wide text. Throws std::invalid_argument("Invalid
// UTF-16 text.") for an unpaired surrogate.
std::wstring FromAbiText(std::u16string_view text);

// A zero-terminated interface text; null reads as empty.
std::wstring FromAbiText(const char16_t* text);

} // namespace Orvex::Native::Abi
