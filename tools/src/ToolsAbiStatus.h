#pragma once

#include "orvex/tools/tools.h"

#include "tools/plan/ToolStatus.h"

#include <string>
#include <string_view>
#include <vector>

// The status records and owned texts the interface hands out, and their disposal.
// Every text a status carries went through the tool text sanitizers first.
namespace Orvex::Native::Tools
{

// An owned UTF-16 copy of `text`; the empty text, and text that is not Unicode,
// give the all-zero record that owns nothing.
OrvexToolsOwnedString MakeOwnedToolsString(std::wstring_view text);

// The message of a status: empty stays empty; anything else is sanitized as a
// failed tool's message would be.
OrvexToolsOwnedString MakeStatusTextString(std::wstring_view message);

// The detail of a status: unsafe text gives the empty text, safe text is sanitized.
OrvexToolsOwnedString MakeDetailTextString(std::wstring_view detail);

OrvexToolsStatus MakeStatus(OrvexToolsStatusCode code, std::wstring_view message, std::wstring_view detail = {});

// The plain failure an export returns when anything threw; it cannot fail itself
// (without memory it carries the code alone).
OrvexToolsStatus MakeFailureStatus() noexcept;

// A status an export builds itself, as MakeStatus; the plain failure when that throws.
OrvexToolsStatus MakeStatusOrFailure(OrvexToolsStatusCode code, std::wstring_view message) noexcept;

// A record passed in or out whose size field the caller set to the record's size.
template <typename Record> bool HasSize(const Record* record) noexcept
{
    return record != nullptr && record->size == sizeof(Record);
}

// The interface code of a tool status code; unknown values map to Failed.
OrvexToolsStatusCode ToInterfaceCode(ToolStatusCode code) noexcept;

// The interface status of a tool status: the mapped code, the text of its message
// key in the interface language (its message when the key is empty or unknown),
// and no detail.
OrvexToolsStatus ConvertStatus(const ToolStatus& status);

// A zero-terminated UTF-16 argument as wide text; null, and text that is not
// Unicode, give the empty text.
std::wstring SafeString(const OrvexToolsChar16* text);

// Free what a record owns and zero it; null and already disposed records are left alone.
void DisposeOwnedToolsString(OrvexToolsOwnedString* value) noexcept;
void DisposeToolsStatus(OrvexToolsStatus* status) noexcept;

// Fills a list descriptor whose size the caller set: one owner holds every text and
// the item array, whose items own nothing themselves. A text that is not Unicode
// becomes an empty item. Returns false, leaving the descriptor untouched, when the
// memory cannot be had.
bool FillToolsStringList(const std::vector<std::wstring>& texts, OrvexToolsStringListDescriptor& list);
void DisposeToolsStringList(OrvexToolsStringListDescriptor* list) noexcept;

} // namespace Orvex::Native::Tools
