#include "automation/src/AutomationSettings.h"

#include "automation/src/AutomationRecords.h"
#include "automation/src/RuntimeStatusConversion.h"

#include "foundation/security/SecureErase.h"
#include "foundation/text/TextEncoding.h"

#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/lifecycle.h"

#include <cstring>
#include <stdexcept>
#include <utility>

namespace Orvex::Native::Automation
{

namespace
{

constexpr std::size_t SnapshotEntryBytes = 88;

template <typename Value> void WriteAt(std::uint8_t* record, std::size_t offset, Value value) noexcept
{
    std::memcpy(record + offset, &value, sizeof(Value));
}

std::wstring ViewText(const std::uint8_t* entry, std::size_t pointerOffset, std::size_t lengthOffset)
{
    const auto* data = ReadAt<const char16_t*>(entry, pointerOffset);
    const auto length = ReadAt<std::uint64_t>(entry, lengthOffset);
    return data == nullptr || length == 0 ? std::wstring() : FromAbiText(data, length);
}

// Wipes a UTF-16 copy of a secret, its whole storage, however the call ends.
struct SecretCopyWipe
{
    std::u16string& text;
    ~SecretCopyWipe()
    {
        ::Orvex::Platform::Foundation::SecureErase(text.data(), (text.capacity() + 1) * sizeof(char16_t));
        text.clear();
    }
};

// Frees the runtime's owned string however the call ends.
struct OwnedStringDisposal
{
    OrvexRuntimeOwnedString& text;
    ~OwnedStringDisposal() { orvex_runtime_owned_string_dispose(&text); }
};

} // namespace

AutomationSettingMutation::AutomationSettingMutation(std::wstring settingKey, AutomationSettingKind settingKind)
    : key(std::move(settingKey)), kind(static_cast<std::uint32_t>(settingKind))
{
}

AutomationSettingMutation AutomationSettingMutation::Boolean(std::wstring key, bool value)
{
    AutomationSettingMutation mutation(std::move(key), AutomationSettingKind::Boolean);
    mutation.booleanValue = value;
    return mutation;
}

AutomationSettingMutation AutomationSettingMutation::Int64(std::wstring key, long long value)
{
    AutomationSettingMutation mutation(std::move(key), AutomationSettingKind::Int64);
    mutation.int64Value = value;
    return mutation;
}

AutomationSettingMutation AutomationSettingMutation::Text(std::wstring key, std::wstring text)
{
    AutomationSettingMutation mutation(std::move(key), AutomationSettingKind::Text);
    mutation.text = std::move(text);
    return mutation;
}

AutomationSettingMutation AutomationSettingMutation::SecretReference(std::wstring key, std::wstring secretId)
{
    AutomationSettingMutation mutation(std::move(key), AutomationSettingKind::SecretReference);
    mutation.text = std::move(secretId);
    return mutation;
}

AutomationSettingAbiBuffer::AutomationSettingAbiBuffer(std::span<const AutomationSettingMutation> mutations)
{
    keys_.reserve(mutations.size());
    texts_.reserve(mutations.size());
    entries_.resize(mutations.size());
    for (std::size_t index = 0; index < mutations.size(); ++index)
    {
        const AutomationSettingMutation& mutation = mutations[index];
        keys_.push_back(ToAbiText(mutation.key));
        texts_.push_back(ToAbiText(mutation.text));
        std::uint8_t* entry = entries_[index].bytes;
        std::memset(entry, 0, EntryBytes);
        WriteAt(entry, 0, static_cast<std::uint32_t>(EntryBytes));
        WriteAt(entry, 8, keys_.back().c_str());
        WriteAt(entry, 16, mutation.kind);
        entry[20] = mutation.booleanValue ? 1 : 0;
        WriteAt(entry, 24, mutation.int64Value);
        WriteAt(entry, 32, mutation.doubleValue);
        WriteAt(entry, 40, texts_.back().c_str());
    }
}

std::vector<AutomationSettingValue> ReadAutomationSettingEntries(const void* entries, std::uint64_t count)
{
    std::vector<AutomationSettingValue> values;
    const auto* bytes = static_cast<const std::uint8_t*>(entries);
    if (bytes == nullptr)
    {
        return values;
    }
    values.reserve(count);
    for (std::uint64_t index = 0; index < count; ++index)
    {
        const std::uint8_t* entry = bytes + index * SnapshotEntryBytes;
        AutomationSettingValue value;
        value.key = ViewText(entry, 16, 24);
        value.kind = ReadAt<std::uint32_t>(entry, 32);
        value.booleanValue = ReadAt<std::uint32_t>(entry, 36) != 0;
        value.int64Value = ReadAt<std::int64_t>(entry, 40);
        value.doubleValue = ReadAt<double>(entry, 48);
        value.text = ViewText(entry, 64, 72);
        values.push_back(std::move(value));
    }
    return values;
}

const AutomationSettingValue* FindAutomationSetting(std::span<const AutomationSettingValue> values,
                                                    std::wstring_view key) noexcept
{
    for (const AutomationSettingValue& value : values)
    {
        if (value.key == key)
        {
            return &value;
        }
    }
    return nullptr;
}

OrvexAutomationStatus LoadAutomationSettings(OrvexRuntimeHandle runtime, std::vector<AutomationSettingValue>& values)
{
    values.clear();
    OrvexRuntimeCoreSettingsSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    OrvexRuntimeStatus status = orvex_runtime_core_get_settings_snapshot(runtime, &snapshot);
    if (status.code != ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        orvex_runtime_core_settings_snapshot_dispose(&snapshot);
        return ConvertStatus(status, L"Saved automation settings could not be loaded.");
    }
    orvex_runtime_status_dispose(&status);
    try
    {
        values = ReadAutomationSettingEntries(snapshot.settings, snapshot.settingCount);
    }
    catch (...)
    {
        values.clear();
        orvex_runtime_core_settings_snapshot_dispose(&snapshot);
        throw;
    }
    orvex_runtime_core_settings_snapshot_dispose(&snapshot);
    return OkStatus();
}

OrvexAutomationStatus SaveAutomationSettings(OrvexRuntimeHandle runtime,
                                             std::span<const AutomationSettingMutation> mutations)
{
    const AutomationSettingAbiBuffer buffer(mutations);
    OrvexRuntimeCoreSettingsMutationArgs args{};
    args.size = sizeof(args);
    args.settings = static_cast<const OrvexRuntimeCoreSettingMutationArg*>(buffer.Entries());
    args.settingCount = buffer.Count();
    OrvexRuntimeStatus status = orvex_runtime_core_set_settings(runtime, &args);
    return ConvertStatus(status, L"Automation settings could not be saved.");
}

OrvexAutomationStatus SaveProtectedAutomationSetting(OrvexRuntimeHandle runtime, std::wstring_view settingKey,
                                                     std::wstring_view purpose, const std::wstring& secretValue,
                                                     std::wstring& secretId,
                                                     std::span<const AutomationSettingMutation> otherChanges)
{
    secretId.clear();
    std::u16string secret;
    const SecretCopyWipe wipe{secret};
    // Converted straight into the wiped string: the conversion measures first and
    // writes into storage of the final size, so no other copy is left behind.
    if (!Core::Text::TryWideToUtf16(secretValue, secret))
    {
        throw std::invalid_argument("Invalid Unicode text.");
    }
    const std::u16string key = ToAbiText(settingKey);
    const std::u16string purposeText = ToAbiText(purpose);
    const AutomationSettingAbiBuffer buffer(otherChanges);
    OrvexRuntimeCoreProtectedSettingMutationArgs args{};
    args.size = sizeof(args);
    args.key = key.c_str();
    args.purpose = purposeText.c_str();
    args.value = secret.c_str();
    args.settings = static_cast<const OrvexRuntimeCoreSettingMutationArg*>(buffer.Entries());
    args.settingCount = buffer.Count();
    OrvexRuntimeOwnedString id{};
    id.size = sizeof(id);
    const OwnedStringDisposal disposal{id};
    OrvexRuntimeStatus status = orvex_runtime_core_set_protected_setting(runtime, &args, &id);
    if (status.code == ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        try
        {
            secretId = id.data == nullptr ? std::wstring() : FromAbiText(id.data, id.length);
        }
        catch (...)
        {
            secretId.clear();
            orvex_runtime_status_dispose(&status);
            throw;
        }
    }
    return ConvertStatus(status, L"The protected automation credential could not be saved.");
}

OrvexAutomationStatus RevealAutomationSecret(OrvexRuntimeHandle runtime, std::wstring_view secretId,
                                             std::wstring_view purpose, std::wstring& secretValue)
{
    secretValue.clear();
    const std::u16string id = ToAbiText(secretId);
    const std::u16string purposeText = ToAbiText(purpose);
    OrvexRuntimeCoreSecretRevealArgs args{};
    args.size = sizeof(args);
    args.secretId = id.c_str();
    args.purpose = purposeText.c_str();
    OrvexRuntimeOwnedString secret{};
    secret.size = sizeof(secret);
    const OwnedStringDisposal disposal{secret};
    OrvexRuntimeStatus status = orvex_runtime_core_reveal_secret(runtime, &args, &secret);
    if (status.code == 0)
    {
        try
        {
            secretValue = secret.data == nullptr ? std::wstring() : FromAbiText(secret.data, secret.length);
        }
        catch (...)
        {
            orvex_runtime_status_dispose(&status);
            throw;
        }
    }
    return ConvertStatus(status, L"The saved automation credential could not be unlocked.");
}

} // namespace Orvex::Native::Automation
