#pragma once

// The bridge between the library's own settings and credentials and the runtime's
// settings store and protected secrets. It knows no setting key; its callers name
// them.

#include "orvex/automation/automation.h"
#include "orvex/runtime/types.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Automation
{

enum class AutomationSettingKind : std::uint32_t
{
    Boolean = 1,
    Int64 = 2,
    Double = 3,
    Text = 4,
    SecretReference = 5,
};

// One row of the runtime's settings; text holds a Text row's text or a
// SecretReference row's secret id.
struct AutomationSettingValue
{
    std::wstring key;
    std::uint32_t kind = 0;
    bool booleanValue = false;
    std::int64_t int64Value = 0;
    double doubleValue = 0.0;
    std::wstring text;
};

// One change to write, built only through its named constructors (a Double is only
// ever read).
class AutomationSettingMutation
{
public:
    static AutomationSettingMutation Boolean(std::wstring key, bool value);
    static AutomationSettingMutation Int64(std::wstring key, long long value);
    static AutomationSettingMutation Text(std::wstring key, std::wstring text);
    static AutomationSettingMutation SecretReference(std::wstring key, std::wstring secretId);

    std::wstring key;
    std::uint32_t kind = 0;
    bool booleanValue = false;
    std::int64_t int64Value = 0;
    double doubleValue = 0.0;
    std::wstring text;

private:
    AutomationSettingMutation(std::wstring key, AutomationSettingKind kind);
};

// The interface form of a span of mutations: 48-byte entries, in span order, that
// point into UTF-16 copies of the keys and texts the buffer owns (an empty text still
// gets a pointer to its terminator). It must outlive the runtime call.
class AutomationSettingAbiBuffer
{
public:
    static constexpr std::size_t EntryBytes = 48;

    explicit AutomationSettingAbiBuffer(std::span<const AutomationSettingMutation> mutations);
    AutomationSettingAbiBuffer(const AutomationSettingAbiBuffer&) = delete;
    AutomationSettingAbiBuffer& operator=(const AutomationSettingAbiBuffer&) = delete;

    const void* Entries() const noexcept { return entries_.empty() ? nullptr : entries_.data(); }
    std::uint64_t Count() const noexcept { return entries_.size(); }

private:
    struct Entry
    {
        std::uint8_t bytes[EntryBytes];
    };
    std::vector<Entry> entries_;
    std::vector<std::u16string> keys_;
    std::vector<std::u16string> texts_;
};

// Replaces values with every row of the runtime's settings, in the runtime's order.
// On a failure values is empty and the message is "Saved automation settings could
// not be loaded.".
OrvexAutomationStatus LoadAutomationSettings(OrvexRuntimeHandle runtime, std::vector<AutomationSettingValue>& values);

// Writes the changes in one batch; a failure says "Automation settings could not be
// saved.".
OrvexAutomationStatus SaveAutomationSettings(OrvexRuntimeHandle runtime,
                                             std::span<const AutomationSettingMutation> mutations);

// Stores secretValue as a protected secret for purpose, makes settingKey refer to it
// and applies otherChanges in the same save; an empty secretValue clears the
// reference. secretId receives the new secret's id and stays empty on a failure
// ("The protected automation credential could not be saved."). Every copy of the
// secret this call makes is wiped before it returns.
OrvexAutomationStatus SaveProtectedAutomationSetting(OrvexRuntimeHandle runtime, std::wstring_view settingKey,
                                                     std::wstring_view purpose, const std::wstring& secretValue,
                                                     std::wstring& secretId,
                                                     std::span<const AutomationSettingMutation> otherChanges);

// The values of the settings snapshot's 88-byte entries, in their order: a view with
// a null pointer or no length gives an empty text.
std::vector<AutomationSettingValue> ReadAutomationSettingEntries(const void* entries, std::uint64_t count);

// The first value whose key equals key exactly (case-sensitive), or null.
const AutomationSettingValue* FindAutomationSetting(std::span<const AutomationSettingValue> values,
                                                    std::wstring_view key) noexcept;

// Unseals the credential stored under secretId for purpose. On a failure secretValue
// is empty and the message is "The saved automation credential could not be
// unlocked.".
OrvexAutomationStatus RevealAutomationSecret(OrvexRuntimeHandle runtime, std::wstring_view secretId,
                                             std::wstring_view purpose, std::wstring& secretValue);

} // namespace Orvex::Native::Automation
