/*
 * Turns the tools' internal statuses and wide strings into the plain records that cross the
 * interface, and frees them again. For a status, each text is sanitized, copied as UTF-16 into a
 * heap array and placed beside a code in a record that owns its texts; a tool status first has its
 * code mapped and its message looked up in the interface language. Lists work differently: one
 * heap object stands behind all their items. A record goes back to its matching dispose function
 * here, because the untyped owner pointer must be cast to the type it was allocated as.
 */
#include "tools/src/ToolsAbiStatus.h"

#include "foundation/text/TextEncoding.h"

#include "orvex/runtime/localization.h"

#include <cstring>
#include <memory>
#include <new>

namespace Orvex::Native::Tools
{

namespace
{

namespace Text = Orvex::Native::Core::Text;

constexpr wchar_t kGenericToolFailure[] = L"Tool operation could not be completed.";

// The owner of a handed-out text list: the texts and the items that point into them.
struct OwnedStringListDescriptor
{
    std::vector<std::u16string> texts;
    std::vector<OrvexToolsOwnedString> items;
};

} // namespace

OrvexToolsOwnedString MakeOwnedToolsString(std::wstring_view text)
{
    OrvexToolsOwnedString value{};
    if (text.empty())
    {
        return value;
    }
    const std::size_t length = Text::Utf16LengthOfWide(text);
    // The record keeps a 32-bit length and the array needs one more unit for the terminator. At
    // the limit of 4294967294 units, length + 1 is 4294967295 and still fits 32 bits.
    if (length == Text::kNotUnicode || length > UINT32_MAX - 1)
    {
        return value;
    }
    // Lack of memory gives a null pointer here instead of an exception, and so the all-zero
    // record.
    auto* units = new (std::nothrow) char16_t[length + 1];
    if (units == nullptr)
    {
        return value;
    }
    Text::WriteWideAsUtf16(text, units);
    units[length] = u'\0';
    value.data = units;
    value.length = static_cast<std::uint32_t>(length);
    // Disposal looks at owner alone. A record with data but no owner, such as a list item, only
    // borrows its text.
    value.owner = units;
    return value;
}

OrvexToolsOwnedString MakeStatusTextString(std::wstring_view message)
{
    if (message.empty())
    {
        return {};
    }
    // The owner is also null when the sanitizer left nothing or memory ran out, so the plain
    // sentence is tried in those cases too.
    OrvexToolsOwnedString value = MakeOwnedToolsString(SanitizeToolUserMessage(ToolStatusCode::Failed, message));
    // A message that cannot be encoded still tells the caller something failed.
    return value.owner != nullptr ? value : MakeOwnedToolsString(kGenericToolFailure);
}

OrvexToolsOwnedString MakeDetailTextString(std::wstring_view detail)
{
    if (detail.empty() || !IsToolUserTextSafe(detail))
    {
        return {};
    }
    return MakeOwnedToolsString(SanitizeToolUserDetail(detail));
}

OrvexToolsStatus MakeStatus(OrvexToolsStatusCode code, std::wstring_view message, std::wstring_view detail)
{
    OrvexToolsStatus status{};
    status.size = sizeof(OrvexToolsStatus);
    status.code = code;
    status.message = MakeStatusTextString(message);
    status.detail = MakeDetailTextString(detail);
    return status;
}

OrvexToolsStatus MakeFailureStatus() noexcept
{
    try
    {
        return MakeStatus(OrvexToolsStatusFailed, kGenericToolFailure);
    }
    catch (...)
    {
        // Both texts stay null with length 0, which DisposeToolsStatus accepts, so a caller needs
        // no special case for this record.
        OrvexToolsStatus status{};
        status.size = sizeof(OrvexToolsStatus);
        status.code = OrvexToolsStatusFailed;
        return status;
    }
}

OrvexToolsStatus MakeStatusOrFailure(OrvexToolsStatusCode code, std::wstring_view message) noexcept
{
    try
    {
        return MakeStatus(code, message);
    }
    catch (...)
    {
        return MakeFailureStatus();
    }
}

OrvexToolsStatusCode ToInterfaceCode(ToolStatusCode code) noexcept
{
    switch (code)
    {
    case ToolStatusCode::Ok:
        return OrvexToolsStatusOk;
    case ToolStatusCode::InvalidArgument:
        return OrvexToolsStatusInvalidArgument;
    case ToolStatusCode::Conflict:
        return OrvexToolsStatusConflict;
    case ToolStatusCode::NotFound:
        return OrvexToolsStatusNotFound;
    case ToolStatusCode::Busy:
        return OrvexToolsStatusBusy;
    case ToolStatusCode::ShuttingDown:
        return OrvexToolsStatusClosing;
    case ToolStatusCode::Unavailable:
        return OrvexToolsStatusUnavailable;
    case ToolStatusCode::Canceled:
        return OrvexToolsStatusCanceled;
    // Failed itself ends up here, as does a code added later without a case of its own.
    default:
        return OrvexToolsStatusFailed;
    }
}

OrvexToolsStatus ConvertStatus(const ToolStatus& status)
{
    // The status's own message is the fallback; it stays in place unless every step of the lookup
    // below succeeds.
    std::wstring message = status.message;
    std::u16string key;
    if (!status.messageKey.empty() && Text::TryWideToUtf16(status.messageKey, key))
    {
        OrvexRuntimeOwnedString text{};
        text.size = sizeof(OrvexRuntimeOwnedString);
        OrvexRuntimeStatus lookup = orvex_runtime_localization_get_text(key.c_str(), &text);
        std::wstring localized;
        if (lookup.code == ORVEX_RUNTIME_STATUS_SUCCESS && text.data != nullptr &&
            Text::TryUtf16ToWide(std::u16string_view(text.data, static_cast<std::size_t>(text.length)), localized) &&
            !localized.empty())
        {
            message = std::move(localized);
        }
        // Disposed whether or not the lookup succeeded; localized was a separate copy, so message
        // does not depend on text.
        orvex_runtime_owned_string_dispose(&text);
        orvex_runtime_status_dispose(&lookup);
    }
    return MakeStatus(ToInterfaceCode(status.code), message, {});
}

std::wstring SafeString(const OrvexToolsChar16* text)
{
    std::wstring wide;
    if (text == nullptr)
    {
        return wide;
    }
    std::size_t length = 0;
    // The scan stops only at a zero unit, so the argument must be terminated.
    while (text[length] != u'\0')
    {
        ++length;
    }
    if (!Text::TryUtf16ToWide(std::u16string_view(text, length), wide))
    {
        wide.clear();
    }
    return wide;
}

void DisposeOwnedToolsString(OrvexToolsOwnedString* value) noexcept
{
    if (value == nullptr || value->owner == nullptr)
    {
        return;
    }
    delete[] static_cast<char16_t*>(value->owner);
    // Clearing owner is what makes a second dispose return early above.
    std::memset(value, 0, sizeof(*value));
}

void DisposeToolsStatus(OrvexToolsStatus* status) noexcept
{
    if (status == nullptr)
    {
        return;
    }
    DisposeOwnedToolsString(&status->message);
    DisposeOwnedToolsString(&status->detail);
    // This clears size as well, so it must be set again before the record can pass HasSize.
    std::memset(status, 0, sizeof(*status));
}

bool FillToolsStringList(const std::vector<std::wstring>& texts, OrvexToolsStringListDescriptor& list)
{
    if (texts.size() > UINT32_MAX)
    {
        return false;
    }
    // Held by a unique_ptr until the end, so the early returns below free it, and list is written
    // only after the loop.
    std::unique_ptr<OwnedStringListDescriptor> owner(new (std::nothrow) OwnedStringListDescriptor());
    if (owner == nullptr)
    {
        return false;
    }
    try
    {
        owner->texts.resize(texts.size());
        // The new items are zeroed, so a text skipped below leaves an item with null data and
        // length 0.
        owner->items.resize(texts.size());
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    for (std::size_t index = 0; index < texts.size(); ++index)
    {
        std::u16string& text = owner->texts[index];
        if (!Text::TryWideToUtf16(texts[index], text) || text.empty() || text.size() > UINT32_MAX - 1)
        {
            text.clear();
            // The slot is kept so that positions still match the input: three texts with an empty
            // one in the middle give count 3, and item 1 is empty.
            continue;
        }
        // The texts are never resized after this, so the items may point into them
        // (a short text lives inside its element).
        owner->items[index].data = text.c_str();
        owner->items[index].length = static_cast<std::uint32_t>(text.size());
    }
    list.count = static_cast<std::uint32_t>(owner->items.size());
    list.items = owner->items.empty() ? nullptr : owner->items.data();
    // An owner the descriptor already held is overwritten, not freed, so a filled list must be
    // disposed before it is filled again.
    list.owner = owner.release();
    return true;
}

void DisposeToolsStringList(OrvexToolsStringListDescriptor* list) noexcept
{
    if (list == nullptr)
    {
        return;
    }
    // Frees the texts and the item array together, so pointers taken from the items end here.
    delete static_cast<OwnedStringListDescriptor*>(list->owner);
    std::memset(list, 0, sizeof(*list));
}

} // namespace Orvex::Native::Tools
