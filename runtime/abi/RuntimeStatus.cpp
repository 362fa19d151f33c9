#include "runtime/abi/RuntimeStatus.h"

#include "foundation/platform/ProcessIdentity.h"
#include "foundation/text/Ascii.h"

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
    if (text.empty())
    {
        return result;
    }
    if (text.size() > 10)
    {
        result.reserve(text.size());
    }
    for (const wchar_t unit : text)
    {
        const auto scalar = static_cast<std::uint32_t>(unit);
        if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF))
        {
            throw std::invalid_argument("Invalid Unicode text.");
        }
        if (scalar <= 0xFFFF)
        {
            result.push_back(static_cast<char16_t>(scalar));
        }
        else
        {
            const std::uint32_t offset = scalar - 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (scalar & 0x3FF)));
        }
    }
    return result;
}

std::wstring FromAbiText(std::u16string_view text)
{
    std::wstring result;
    if (text.empty())
    {
        return result;
    }
    result.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index)
    {
        const char16_t unit = text[index];
        if (unit >= 0xDC00 && unit <= 0xDFFF)
        {
            throw std::invalid_argument("Invalid UTF-16 text.");
        }
        if (unit >= 0xD800 && unit <= 0xDBFF)
        {
            if (index + 1 >= text.size())
            {
                throw std::invalid_argument("Invalid UTF-16 text.");
            }
            const char16_t low = text[index + 1];
            if (low < 0xDC00 || low > 0xDFFF)
            {
                throw std::invalid_argument("Invalid UTF-16 text.");
            }
            result.push_back(static_cast<wchar_t>(0x10000 + ((static_cast<std::uint32_t>(unit) - 0xD800) << 10) +
                                                  (static_cast<std::uint32_t>(low) - 0xDC00)));
            ++index;
            continue;
        }
        result.push_back(static_cast<wchar_t>(unit));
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

std::atomic<std::uint64_t> g_statusCorrelationCounter{1};

OrvexRuntimeErrorCategory CategoryForCode(OrvexRuntimeStatusCode code) noexcept
{
    switch (code)
    {
    case ORVEX_RUNTIME_STATUS_SUCCESS:
        return ORVEX_RUNTIME_CATEGORY_NONE;
    case ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT:
    case ORVEX_RUNTIME_STATUS_UNAVAILABLE:
        return ORVEX_RUNTIME_CATEGORY_INVALID_REQUEST;
    case ORVEX_RUNTIME_STATUS_NESTED_RECORD_SIZE:
        return ORVEX_RUNTIME_CATEGORY_CONTRACT;
    case ORVEX_RUNTIME_STATUS_STALE_HANDLE:
    case ORVEX_RUNTIME_STATUS_TIMED_OUT:
    case ORVEX_RUNTIME_STATUS_CLOSING:
        return ORVEX_RUNTIME_CATEGORY_LIFECYCLE;
    default:
        return ORVEX_RUNTIME_CATEGORY_UNCLASSIFIED;
    }
}

// Technical wording that must not reach the user; checked against the lowered text.
constexpr std::wstring_view RequestFragments[] = {
    L"abi",
    L"typed runtime abi",
    L"native abi",
    L"contract",
    L"native domain",
    L"native",
    L"provider",
    L"provider abi",
    L"runtime",
    L"x0",
    L"g0",
    L"w1",
    L"w2",
    L"ops0",
    L"sha-256",
    L"dpapi",
    L"schema",
    L"payload",
    L"manifest",
    L"database",
    L"sqlite",
    L"secret",
    L"token",
    L"endpoint",
    L"url",
    L"http",
    L"winhttp",
    L"stack",
    L"ffmpeg",
    L"whisper",
    L"vosk",
    L"dll",
    L"sdk",
    L"admitted",
    L"atomically",
    L"hash",
    L"codec context",
    L"did not match the",
    L"handle pointer",
    L"handle has the wrong shape",
    L"stale handle",
    L"argument vector",
    L"output pointer",
    L"output flag",
};

// Wording that shows a file path, an address or a system error.
constexpr std::wstring_view OperationFragments[] = {
    L":\\", L"\\\\", L"://", L"exception", L" path", L"path ", L"solution-local", L"getlasterror", L"hresult", L"win32",
};

} // namespace

std::wstring SanitizeUserVisibleRuntimeText(std::wstring text)
{
    if (text.empty())
    {
        return text;
    }
    const std::wstring lowered = Core::Text::AsciiLowered(text);
    const auto contains = [&lowered](std::wstring_view fragment)
    { return lowered.find(fragment) != std::wstring::npos; };
    if (std::any_of(std::begin(RequestFragments), std::end(RequestFragments), contains))
    {
        return L"Request could not be completed.";
    }
    if (std::any_of(std::begin(OperationFragments), std::end(OperationFragments), contains))
    {
        return L"The operation could not be completed.";
    }
    return text;
}

OrvexRuntimeOwnedString MakeOwnedString(std::wstring_view text)
{
    OrvexRuntimeOwnedString value = EmptyOwnedString();
    if (text.empty())
    {
        return value;
    }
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

OrvexRuntimeStatus MakeStatus(OrvexRuntimeStatusCode code, std::wstring message, std::wstring technicalDetails,
                              std::uint32_t nativeError, OrvexRuntimeErrorCategory category,
                              OrvexRuntimeErrorSeverity severity, OrvexRuntimeErrorRecoverability recoverability,
                              std::wstring component, std::wstring operation)
{
    // Neither reaches the record: user-facing statuses carry no technical detail.
    static_cast<void>(technicalDetails);
    static_cast<void>(nativeError);

    OrvexRuntimeStatus status{};
    status.size = RuntimeStatusSize;
    status.code = code;
    status.category = category == DeriveCategory ? CategoryForCode(code) : category;
    if (code == ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        status.severity = ORVEX_RUNTIME_SEVERITY_INFORMATION;
        status.recoverability = ORVEX_RUNTIME_RECOVERABILITY_NONE;
    }
    else
    {
        status.severity = severity;
        if (recoverability != ORVEX_RUNTIME_RECOVERABILITY_NONE)
        {
            status.recoverability = recoverability;
        }
        else if (code == ORVEX_RUNTIME_STATUS_TIMED_OUT || code == ORVEX_RUNTIME_STATUS_CLOSING)
        {
            status.recoverability = ORVEX_RUNTIME_RECOVERABILITY_RECOVERABLE;
        }
        else
        {
            status.recoverability = ORVEX_RUNTIME_RECOVERABILITY_ABANDON_OPERATION;
        }
    }
    status.threadId = Platform::Foundation::CurrentThreadId();
    status.unixTimeMilliseconds = static_cast<std::uint64_t>(Platform::Foundation::UnixMillisecondsNow());
    status.processThreadId =
        (static_cast<std::uint64_t>(Platform::Foundation::CurrentProcessId()) << 32) | status.threadId;
    status.correlationId = g_statusCorrelationCounter.fetch_add(1, std::memory_order_relaxed);

    status.component = EmptyOwnedString();
    status.operation = EmptyOwnedString();
    status.message = EmptyOwnedString();
    status.technicalDetails = EmptyOwnedString();
    try
    {
        status.component = component.empty() ? MakeOwnedString(L"Orvex")
                                             : MakeOwnedString(SanitizeUserVisibleRuntimeText(std::move(component)));
        status.operation = MakeOwnedString(SanitizeUserVisibleRuntimeText(std::move(operation)));
        status.message = MakeOwnedString(SanitizeUserVisibleRuntimeText(std::move(message)));
    }
    catch (...)
    {
        DisposeRuntimeStatus(status);
        throw;
    }
    return status;
}

OrvexRuntimeStatus OkStatus() noexcept
{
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
