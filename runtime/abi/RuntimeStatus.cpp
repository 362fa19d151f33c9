/*
 * Builds the status records, strings and buffers that cross the exported interface and frees what
 * they own. Each string or buffer that is not empty keeps its storage in a heap object whose
 * address is the record's owner; the matching dispose function casts that address back, so both
 * sides must agree on the type. Texts pass through the converters at the top, which throw on
 * invalid input; ToStatus then frees the texts already built and rethrows. A process-wide
 * correlation counter is the only state kept between calls.
 */
#include "runtime/abi/RuntimeStatus.h"

#include "foundation/platform/ProcessIdentity.h"
#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace Orvex::Native::Abi
{

std::u16string ToAbiText(std::wstring_view text)
{
    std::u16string result;
    if (!Core::Text::TryWideToUtf16(text, result))
    {
        throw std::invalid_argument("Invalid Unicode text.");
    }
    return result;
}

std::wstring FromAbiText(std::u16string_view text)
{
    std::wstring result;
    if (!Core::Text::TryUtf16ToWide(text, result))
    {
        throw std::invalid_argument("Invalid UTF-16 text.");
    }
    return result;
}

std::wstring FromAbiText(const char16_t* text)
{
    if (text == nullptr)
    {
        return {};
    }
    return FromAbiText(std::u16string_view(text));
}

} // namespace Orvex::Native::Abi

namespace Orvex::Native::Runtime
{

namespace
{

// Starts at 1, so the first status filled in by ToStatus is told apart from those of OkStatus,
// which leave the id at 0.
std::atomic<std::uint64_t> g_statusCorrelationCounter{1};

} // namespace

OrvexRuntimeOwnedString MakeOwnedString(std::wstring_view text)
{
    OrvexRuntimeOwnedString value = EmptyOwnedString();
    if (text.empty())
    {
        return value;
    }
    // The text is converted into its final heap object, because a short string may keep its
    // characters within the object itself, and the pointer from c_str() would go stale if it were
    // moved. The unique_ptr frees the object when the conversion throws. The length counts UTF-16
    // code units without the closing zero: one character above U+FFFF gives 2.
    auto owner = std::make_unique<OwnedWideString>();
    owner->text = Abi::ToAbiText(text);
    value.data = owner->text.c_str();
    value.length = owner->text.size();
    value.owner = owner.release();
    return value;
}

namespace
{

template <typename Byte> OrvexRuntimeOwnedBuffer MakeBufferFrom(const std::vector<Byte>& bytes)
{
    OrvexRuntimeOwnedBuffer value = EmptyOwnedBuffer();
    if (bytes.empty())
    {
        return value;
    }
    auto owner = std::make_unique<OwnedBuffer>();
    // OwnedBuffer has no destructor, so the bytes stay in a unique_ptr of their own until both
    // allocations have succeeded. Nothing after the first release can throw.
    auto storage = std::make_unique<std::uint8_t[]>(bytes.size());
    std::memcpy(storage.get(), bytes.data(), bytes.size());
    owner->bytes = storage.release();
    owner->length = bytes.size();
    value.data = owner->bytes;
    value.length = owner->length;
    value.owner = owner.release();
    return value;
}

} // namespace

OrvexRuntimeOwnedBuffer MakeOwnedBuffer(const std::vector<std::byte>& bytes)
{
    return MakeBufferFrom(bytes);
}

OrvexRuntimeOwnedBuffer MakeOwnedBuffer(const std::vector<std::uint8_t>& bytes)
{
    return MakeBufferFrom(bytes);
}

// The reset clears the owner, so a second call on the same record deletes null and does nothing. A
// copy of the record would still hold the old pointer, so only one copy may be disposed.
void DisposeOwnedString(OrvexRuntimeOwnedString& value) noexcept
{
    delete static_cast<OwnedWideString*>(value.owner);
    value = EmptyOwnedString();
}

void DisposeOwnedBuffer(OrvexRuntimeOwnedBuffer& value) noexcept
{
    if (auto* owner = static_cast<OwnedBuffer*>(value.owner))
    {
        delete[] owner->bytes;
        delete owner;
    }
    value = EmptyOwnedBuffer();
}

namespace
{

void FreeOwnedArrayRecord(void* owner) noexcept
{
    delete static_cast<OwnedArrayOwner*>(owner);
}

} // namespace

void DisposeOwnedList(OrvexRuntimeOwnedList& value) noexcept
{
    FreeOwnedArrayRecord(value.owner);
    value = OrvexRuntimeOwnedList{};
    value.size = OwnedListSize;
}

void DisposeRuntimeValue(OrvexRuntimeValue& value) noexcept
{
    // The kind decides which pointer owns memory: texts and arrays keep their owner in pointer40,
    // records in pointer48. Changing the kind before disposal would free through the wrong type or
    // free nothing.
    switch (value.kind)
    {
    case ORVEX_RUNTIME_VALUE_KIND_TEXT:
        delete static_cast<OwnedWideString*>(value.pointer40);
        break;
    case ORVEX_RUNTIME_VALUE_KIND_ARRAY:
        FreeOwnedArrayRecord(value.pointer40);
        break;
    case ORVEX_RUNTIME_VALUE_KIND_RECORD:
        FreeOwnedArrayRecord(value.pointer48);
        break;
    default:
        break;
    }
    value = OrvexRuntimeValue{};
    value.size = RuntimeValueSize;
}

// The session's codes and classifications are the interface's numbers.
static_assert(static_cast<std::uint32_t>(RuntimeCode::Unavailable) == ORVEX_RUNTIME_STATUS_UNAVAILABLE);
// ToStatus and MakeStatus cast between the two sets of numbers without a table, so a mismatch here
// has to stop the build.
static_assert(static_cast<std::uint32_t>(RuntimeCode::Closing) == ORVEX_RUNTIME_STATUS_CLOSING);
static_assert(static_cast<std::uint32_t>(ErrorCategory::PlatformPermission) ==
              ORVEX_RUNTIME_CATEGORY_PLATFORM_PERMISSION);
static_assert(static_cast<std::uint32_t>(ErrorCategory::Unclassified) == ORVEX_RUNTIME_CATEGORY_UNCLASSIFIED);
static_assert(static_cast<std::uint32_t>(ErrorSeverity::Fatal) == ORVEX_RUNTIME_SEVERITY_FATAL);
static_assert(static_cast<std::uint32_t>(ErrorRecoverability::Fatal) == ORVEX_RUNTIME_RECOVERABILITY_FATAL);

OrvexRuntimeStatus ToStatus(const RuntimeResult& result)
{
    // Success alone is not enough for the short way: a success that carries a message, such as
    // "Saved", gets a full record with its own correlation id.
    if (result.Succeeded() && result.component.empty() && result.operation.empty() && result.message.empty())
    {
        return OkStatus();
    }
    OrvexRuntimeStatus status{};
    status.size = RuntimeStatusSize;
    status.code = static_cast<OrvexRuntimeStatusCode>(result.code);
    status.category = static_cast<OrvexRuntimeErrorCategory>(result.category);
    status.severity = static_cast<OrvexRuntimeErrorSeverity>(result.severity);
    status.recoverability = static_cast<OrvexRuntimeErrorRecoverability>(result.recoverability);
    status.threadId = Platform::Foundation::CurrentThreadId();
    status.unixTimeMilliseconds = static_cast<std::uint64_t>(Platform::Foundation::UnixMillisecondsNow());
    // The process id fills the upper 32 bits and the thread id the lower: process 5 and thread 7
    // give 5 * 4294967296 + 7 = 21474836487. The cast comes before the shift, as shifting a 32-bit
    // value by 32 is undefined.
    status.processThreadId =
        (static_cast<std::uint64_t>(Platform::Foundation::CurrentProcessId()) << 32) | status.threadId;
    status.correlationId = g_statusCorrelationCounter.fetch_add(1, std::memory_order_relaxed);

    status.component = EmptyOwnedString();
    status.operation = EmptyOwnedString();
    status.message = EmptyOwnedString();
    status.technicalDetails = EmptyOwnedString();
    try
    {
        status.component = MakeOwnedString(result.component);
        status.operation = MakeOwnedString(result.operation);
        status.message = MakeOwnedString(result.message);
    }
    catch (...)
    {
        // If the message fails, component and operation may already be allocated, and nobody else
        // would free them. Owners not yet set are null, which delete accepts.
        DisposeRuntimeStatus(status);
        throw;
    }
    return status;
}

OrvexRuntimeStatus MakeStatus(OrvexRuntimeStatusCode code, std::wstring message, std::wstring technicalDetails,
                              std::uint32_t nativeError, OrvexRuntimeErrorCategory category,
                              OrvexRuntimeErrorSeverity severity, OrvexRuntimeErrorRecoverability recoverability,
                              std::wstring component, std::wstring operation)
{
    // Neither reaches the record: user-facing statuses carry no technical detail.
    static_cast<void>(technicalDetails);
    static_cast<void>(nativeError);
    return ToStatus(MakeResult(static_cast<RuntimeCode>(code), std::move(message), static_cast<ErrorCategory>(category),
                               static_cast<ErrorSeverity>(severity), static_cast<ErrorRecoverability>(recoverability),
                               std::move(component), std::move(operation)));
}

OrvexRuntimeStatus OkStatus() noexcept
{
    // Fields not set below stay zero, including the process-thread id and the size fields of the
    // four texts, which ToStatus does fill in.
    OrvexRuntimeStatus status{};
    status.size = RuntimeStatusSize;
    status.code = ORVEX_RUNTIME_STATUS_SUCCESS;
    status.category = ORVEX_RUNTIME_CATEGORY_NONE;
    status.severity = ORVEX_RUNTIME_SEVERITY_INFORMATION;
    status.recoverability = ORVEX_RUNTIME_RECOVERABILITY_NONE;
    status.threadId = Platform::Foundation::CurrentThreadId();
    status.unixTimeMilliseconds = static_cast<std::uint64_t>(Platform::Foundation::UnixMillisecondsNow());
    return status;
}

void DisposeRuntimeStatus(OrvexRuntimeStatus& status) noexcept
{
    delete static_cast<OwnedWideString*>(status.component.owner);
    delete static_cast<OwnedWideString*>(status.operation.owner);
    delete static_cast<OwnedWideString*>(status.message.owner);
    delete static_cast<OwnedWideString*>(status.technicalDetails.owner);
    status = OrvexRuntimeStatus{};
    status.size = RuntimeStatusSize;
}

} // namespace Orvex::Native::Runtime
