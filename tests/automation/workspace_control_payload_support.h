/*
 * Turns the payload that a workspace command hands to its sink into plain values that a test can
 * compare after the sink has returned. Capture copies the raw record first, then follows its text,
 * identifier and setting pointers and converts each text with Text. The small JSON helpers build
 * the parameters that go in at the other end. Capture has to run inside the sink call, because the
 * texts belong to the builder only until then.
 */
#pragma once

// The payload a workspace command builds, captured from the sink as plain values.

#include "automation/src/commands/DomainMutationMembers.h"
#include "automation/src/commands/WorkspaceCommandModel.h"
#include "automation/src/commands/WorkspaceControlOperations.h"

#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace OrvexWorkspaceControlTest
{

using Orvex::Native::Automation::CommandParameters;
using Orvex::Native::Core::Security::JsonValue;

// Keeps a null pointer apart from an empty text: null gives nullopt, while a lone terminator gives
// an empty string. Units are copied one by one up to the terminator.
inline std::optional<std::wstring> Text(const OrvexAutomationChar16* text)
{
    if (text == nullptr)
    {
        return std::nullopt;
    }
    std::wstring wide;
    for (; *text != 0; ++text)
    {
        wide.push_back(static_cast<wchar_t>(*text));
    }
    return wide;
}

// One source setting with its value copied out. The kind tells which value field counts; the tests
// read boolean for kind 1, integer for 2 and text for 4.
struct Setting
{
    std::wstring name;
    std::uint32_t kind = 0;
    std::uint32_t boolean = 0;
    std::int64_t integer = 0;
    std::optional<std::wstring> text;
};

struct Captured
{
    std::uint32_t size = 0;
    std::uint32_t kind = 0;
    OrvexAutomationCoreDomainMutationPayload record{};
    // Index 0 stays unused so that texts[n] matches the record's field textn.
    std::optional<std::wstring> texts[10];
    std::vector<std::wstring> identifiers;
    std::vector<Setting> settings;
    std::uint32_t transformSize = 0;
    double transform[5]{};

    // These accessors read the copied record through the production helpers, so the tests need not
    // know where each number lies.
    std::uint32_t Flag() const { return Orvex::Native::Automation::MutationFlag(record); }
    std::uint32_t Integer(int index) const { return Orvex::Native::Automation::MutationInteger(record, index); }
    std::uint32_t ListAction() const { return Orvex::Native::Automation::MutationListAction(record); }
};

inline Captured Capture(const OrvexAutomationCommandPayload& payload)
{
    Captured captured;
    captured.size = payload.size;
    captured.kind = payload.kind;
    std::memcpy(&captured.record, payload.record.bytes, sizeof(captured.record));
    const OrvexAutomationChar16* texts[] = {captured.record.text1, captured.record.text2, captured.record.text3,
                                            captured.record.text4, captured.record.text5, captured.record.text6,
                                            captured.record.text7, captured.record.text8, captured.record.text9};
    for (int index = 0; index < 9; ++index)
    {
        captured.texts[index + 1] = Text(texts[index]);
    }
    for (std::uint64_t index = 0; index < captured.record.textCount; ++index)
    {
        // Listed identifiers must not be null, as the optional is dereferenced unchecked; the same
        // holds for setting keys below.
        captured.identifiers.push_back(*Text(captured.record.textList[index]));
    }
    const auto* settings = static_cast<const OrvexRuntimeCoreSourceSettingArg*>(captured.record.settings);
    for (std::uint64_t index = 0; index < captured.record.settingCount; ++index)
    {
        captured.settings.push_back({*Text(settings[index].key), settings[index].kind, settings[index].booleanValue,
                                     settings[index].int64Value, Text(settings[index].textValue)});
    }
    // The transform is read as raw bytes: a 4-byte size, 4 bytes skipped, then five doubles from
    // offset 8, which makes 8 + 40 = 48 bytes.
    std::memcpy(&captured.transformSize, captured.record.transform, 4);
    std::memcpy(captured.transform, captured.record.transform + 8, sizeof(captured.transform));
    // The texts are the builder's until the sink returns.
    captured.record.text1 = captured.record.text2 = captured.record.text3 = nullptr;
    captured.record.textList = nullptr;
    captured.record.settings = nullptr;
    return captured;
}

inline JsonValue Str(const char* text)
{
    return JsonValue(std::string(text));
}

inline JsonValue Int(std::int64_t value)
{
    return JsonValue(value);
}

inline JsonValue Bool(bool value)
{
    return JsonValue(value);
}

// Narrows each character on its own, so only ASCII text comes through unchanged.
inline std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

} // namespace OrvexWorkspaceControlTest
