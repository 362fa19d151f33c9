#pragma once

#include "foundation/core/CoreResult.h"
#include "foundation/core/Export.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Local-control bindings (a key combination or a control of another local input
// device tied to one automation command) and the text document that carries the
// whole list: the stored setting, archives, the host's editor and the automation
// library's export and import files all use this one format.
//
// Document: the header line "ORVEX_LOCAL_CONTROLS_CURRENT_V2", then one line per
// binding with the 14 fields of ShortcutBindingRecord in declaration order, escaped and
// joined by TAB; lines end with a line feed. Numbers are plain decimal, Booleans "1" or
// "0". Inside a field TAB, line feed, carriage return and backslash are written as
// \t, \n, \r and \\.
namespace Orvex::Native::Core
{

// The settings key under which the document is stored:
// "automation.localControls.bindings".
ORVEX_EXPORT extern const wchar_t kShortcutBindingsDataKey[];

struct ShortcutBindingRecord
{
    // Unique within one document.
    std::wstring bindingId;
    // Dotted command id of the automation catalog.
    std::wstring commandId;
    // 1 to 5; 1 is the keyboard.
    std::uint32_t deviceKind = 1;
    // 1 to 4.
    std::uint32_t actionKind = 1;
    // A disabled binding is never matched.
    bool enabled = true;
    bool showInWebController = false;
    // For the keyboard a key combination such as "Ctrl+K".
    std::wstring controlId;
    std::wstring displayOrSource;
    // "Global", "Viruzi Dedovazu" or another scope name.
    std::wstring scope = L"Global";
    std::wstring title;
    std::wstring description;
    std::wstring durationText;
    // The command's arguments: the text of one JSON object whose member values are
    // Booleans, numbers, strings or arrays of strings.
    std::wstring commandParameters = L"{}";
    // Empty for an application-wide binding.
    std::wstring collectionId;

    bool operator==(const ShortcutBindingRecord&) const = default;
};

// The document of `bindings` in list order; an empty list gives the header line alone.
ORVEX_EXPORT std::wstring SerializeShortcutBindings(const std::vector<ShortcutBindingRecord>& bindings);

// Reads a document. An empty text succeeds with an empty list. On success `bindings`
// is replaced by the parsed list; on any failure (text over 8,388,608 characters,
// wrong header, a malformed line, more than 8,192 bindings, an empty, reserved
// ("catalog:"), overlong or repeated id, a bad number or flag, an overlong field, or
// parameters that are not a flat JSON object) it reports code 6 with
// "Shortcut assignments contain invalid or duplicate values." and leaves `bindings`
// exactly as it was.
ORVEX_EXPORT CoreResult ParseShortcutBindings(const std::wstring& text, std::vector<ShortcutBindingRecord>& bindings);

namespace ShortcutDocument
{

// The field with TAB, line feed, carriage return and backslash escaped.
ORVEX_EXPORT std::wstring Escape(std::wstring_view field);

// Splits one line (without its line feed) into unescaped fields. True only when every
// escape is one of \\, \n, \r, \t and there are exactly 14 fields.
ORVEX_EXPORT bool Fields(std::wstring_view line, std::vector<std::wstring>& fields);

// True when the document reader accepts `parameters` as a binding's command
// parameters: at most 65,536 characters holding one flat JSON object.
bool ParametersReadable(const std::wstring& parameters);

// Reads a non-empty run of ASCII digits (leading zeros allowed, nothing else) that fits
// in 32 bits.
ORVEX_EXPORT bool Number(std::wstring_view text, unsigned& value);

} // namespace ShortcutDocument

} // namespace Orvex::Native::Core
