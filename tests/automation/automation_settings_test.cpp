// The settings bridge: the mutations and their interface form, the snapshot rows,
// the lookup and the credential reveal against a real runtime.

#include "automation/src/AutomationSettings.h"

#include "automation/src/AutomationRecords.h"

#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Automation;

// Copies the bytes instead of casting the pointer, so the read stays defined whatever the
// alignment of the offset. The caller picks a Value whose size matches the field, and the offset
// plus that size must lie inside the record.
template <typename Value> Value Get(const void* record, std::size_t offset)
{
    Value value{};
    std::memcpy(&value, static_cast<const std::uint8_t*>(record) + offset, sizeof(Value));
    return value;
}

// The writing counterpart of Get, with the same bounds rule. For a pointer it stores only the
// address, so the text pointed at must outlive the reading of the record.
template <typename Value> void Put(void* record, std::size_t offset, Value value)
{
    std::memcpy(static_cast<std::uint8_t*>(record) + offset, &value, sizeof(Value));
}

TEST(AutomationSettingMutation, EachConstructorSetsItsKindAndZeroesTheRest)
{
    // The kinds are 1 for a boolean, 2 for an integer, 4 for a text and 5 for a secret reference.
    // The last two share the text member, so only the kind tells a plain text from the id of a
    // secret.
    const AutomationSettingMutation flag = AutomationSettingMutation::Boolean(L"a", true);
    const AutomationSettingMutation number = AutomationSettingMutation::Int64(L"b", -42);
    const AutomationSettingMutation text = AutomationSettingMutation::Text(L"c", L"value");
    const AutomationSettingMutation secret = AutomationSettingMutation::SecretReference(L"d", L"sec_1");
    EXPECT_EQ(flag.kind, 1u);
    EXPECT_TRUE(flag.booleanValue);
    EXPECT_EQ(flag.int64Value, 0);
    EXPECT_TRUE(flag.text.empty());
    EXPECT_EQ(number.kind, 2u);
    EXPECT_FALSE(number.booleanValue);
    EXPECT_EQ(number.int64Value, -42);
    EXPECT_EQ(text.kind, 4u);
    EXPECT_EQ(text.text, L"value");
    EXPECT_EQ(text.int64Value, 0);
    EXPECT_EQ(secret.kind, 5u);
    EXPECT_EQ(secret.text, L"sec_1");
    EXPECT_EQ(secret.doubleValue, 0.0);
}

TEST(AutomationSettingAbiBuffer, EntriesKeepTheSpanOrderAndPointAtOwnedTexts)
{
    std::vector<AutomationSettingMutation> mutations{
        AutomationSettingMutation::Text(L"automation.remote.websocket.host", L""),
        AutomationSettingMutation::Int64(L"automation.remote.websocket.port", 4455),
        AutomationSettingMutation::Boolean(L"automation.remote.websocket.enabled", true),
    };
    const AutomationSettingAbiBuffer buffer(mutations);
    // Emptying the source before the entries are read shows that the buffer keeps its own copies
    // of keys and texts; pointers into the vector's strings would dangle here.
    mutations.clear();
    ASSERT_EQ(buffer.Count(), 3u);
    const auto* entries = static_cast<const std::uint8_t*>(buffer.Entries());
    const std::uint8_t* host = entries;
    // Entries lie 48 bytes apart, and each starts with that size. Inside an entry the test reads
    // the key pointer at 8, the kind at 16, the boolean byte at 20, the integer at 24 and the text
    // pointer at 40.
    const std::uint8_t* port = entries + 48;
    const std::uint8_t* enabled = entries + 96;
    EXPECT_EQ(Get<std::uint32_t>(host, 0), 48u);
    EXPECT_EQ(std::u16string(Get<const char16_t*>(host, 8)), u"automation.remote.websocket.host");
    EXPECT_EQ(Get<std::uint32_t>(host, 16), 4u);
    // An empty text is handed over as a pointer to its terminator, never as null.
    const auto* empty = Get<const char16_t*>(host, 40);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], u'\0');
    EXPECT_EQ(Get<std::uint32_t>(port, 16), 2u);
    EXPECT_EQ(Get<std::int64_t>(port, 24), 4455);
    // An integer entry leaves its boolean byte at zero, so a reader never finds a stray flag
    // beside the number.
    EXPECT_EQ(port[20], 0u);
    EXPECT_EQ(Get<std::uint32_t>(enabled, 16), 1u);
    EXPECT_EQ(enabled[20], 1u);

    // With nothing to send there is no array: the pointer is null and the count is 0.
    const AutomationSettingAbiBuffer none(std::span<const AutomationSettingMutation>{});
    EXPECT_EQ(none.Entries(), nullptr);
    EXPECT_EQ(none.Count(), 0u);
}

TEST(AutomationSettingValues, SnapshotRowsBecomeValuesAndTheLookupIsExact)
{
    const std::u16string key = u"automation.mcp.port";
    const std::u16string text = u"sec_0123";
    // Three snapshot rows of 88 bytes, all zero until a field is put in. The fields used are the
    // key pointer at 16 and its length at 24, the kind at 32, the boolean at 36, the integer at
    // 40, the double at 48, and the text pointer at 64 with its length at 72.
    std::vector<std::uint8_t> entries(88 * 3);
    std::uint8_t* first = entries.data();
    Put(first, 16, key.c_str());
    Put(first, 24, static_cast<std::uint64_t>(key.size()));
    Put(first, 32, std::uint32_t{2});
    Put(first, 40, std::int64_t{8765});
    std::uint8_t* second = entries.data() + 88;
    // A key pointer with no length reads as the empty key.
    Put(second, 16, key.c_str());
    Put(second, 32, std::uint32_t{5});
    // 7 rather than 1: a boolean is true for a nonzero value, not just for one.
    Put(second, 36, std::uint32_t{7});
    Put(second, 48, 0.25);
    Put(second, 64, text.c_str());
    Put(second, 72, static_cast<std::uint64_t>(text.size()));
    std::uint8_t* third = entries.data() + 176;
    Put(third, 16, key.c_str());
    Put(third, 24, std::uint64_t{10});
    // A text row whose text pointer is null; it has to read as an empty text.
    Put(third, 32, std::uint32_t{4});

    const std::vector<AutomationSettingValue> values = ReadAutomationSettingEntries(entries.data(), 3);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].key, L"automation.mcp.port");
    EXPECT_EQ(values[0].int64Value, 8765);
    EXPECT_TRUE(values[1].key.empty());
    EXPECT_EQ(values[1].kind, 5u);
    EXPECT_TRUE(values[1].booleanValue);
    EXPECT_EQ(values[1].doubleValue, 0.25);
    EXPECT_EQ(values[1].text, L"sec_0123");
    EXPECT_TRUE(values[2].text.empty());

    // Comparing addresses shows that the lookup returns a pointer into the given vector, not a
    // copy. Such a pointer is good only while the vector lives and is not changed.
    EXPECT_EQ(FindAutomationSetting(values, L"automation.mcp.port"), &values[0]);
    EXPECT_EQ(FindAutomationSetting(values, L"automation.mcp.Port"), nullptr);
    EXPECT_EQ(FindAutomationSetting(values, L"automation.mcp.port "), nullptr);
    EXPECT_EQ(FindAutomationSetting(values, L""), &values[1]);
    // The third row's key is the first ten units only.
    EXPECT_EQ(FindAutomationSetting(values, L"automation"), &values[2]);
    // A null array yields no rows even when the count claims four.
    EXPECT_TRUE(ReadAutomationSettingEntries(nullptr, 4).empty());
}

class AutomationSecretReveal : public OrvexLifecycleTest::LifecycleRuntime
{
};

TEST_F(AutomationSecretReveal, AnUnknownSecretLeavesTheValueEmptyWithTheBridgesText)
{
    // The value starts filled, so finding it empty afterwards proves that the failing call cleared
    // it.
    std::wstring value = L"left over";
    OrvexAutomationStatus status =
        RevealAutomationSecret(runtime, L"sec_00000000000000000000000000000000", L"automation.remote.mcp.token", value);
    EXPECT_NE(status.code, 0u);
    EXPECT_TRUE(value.empty());
    ASSERT_NE(status.message.data, nullptr);
    // The message belongs to the status and is measured by its length, so it is compared before
    // DisposeStatus frees it.
    EXPECT_EQ(std::u16string(status.message.data, status.message.length),
              u"The saved automation credential could not be unlocked.");
    DisposeStatus(status);
}

// Adds the two steps the tests share: loading the rows as a snapshot, and copying a status text,
// which has to happen before the status is disposed.
class AutomationSettingsBridge : public OrvexLifecycleTest::LifecycleRuntime
{
protected:
    // Uses EXPECT because an ASSERT cannot leave a function that returns a value. A failed load is
    // therefore recorded, and the caller still gets whatever the vector holds.
    std::vector<AutomationSettingValue> Load()
    {
        std::vector<AutomationSettingValue> values;
        OrvexAutomationStatus status = LoadAutomationSettings(runtime, values);
        EXPECT_EQ(status.code, 0u);
        DisposeStatus(status);
        return values;
    }

    static std::u16string Message(const OrvexAutomationStatus& status)
    {
        return status.message.data == nullptr ? std::u16string()
                                              : std::u16string(status.message.data, status.message.length);
    }
};

TEST_F(AutomationSettingsBridge, ATextRowIsWrittenAndReadBackAndALoadReplacesWhatTheVectorHeld)
{
    // The accented letter lies outside ASCII, so the round trip also covers the conversion between
    // wide and UTF-16 text in both directions.
    const AutomationSettingMutation changes[] = {
        AutomationSettingMutation::Text(L"automation.remote.webController.username", L"operator \u00e9"),
        AutomationSettingMutation::Int64(L"automation.remote.webController.port", 8123),
    };
    OrvexAutomationStatus saved = SaveAutomationSettings(runtime, changes);
    EXPECT_EQ(saved.code, 0u) << std::string(Message(saved).begin(), Message(saved).end());
    DisposeStatus(saved);

    // The vector starts with three rows, one of them under a key that no setting has. Had the load
    // appended instead of replacing, the lookup of "left over" below would find it.
    std::vector<AutomationSettingValue> values(3);
    values[0].key = L"left over";
    OrvexAutomationStatus loaded = LoadAutomationSettings(runtime, values);
    ASSERT_EQ(loaded.code, 0u);
    DisposeStatus(loaded);
    EXPECT_EQ(FindAutomationSetting(values, L"left over"), nullptr);
    const AutomationSettingValue* username = FindAutomationSetting(values, L"automation.remote.webController.username");
    ASSERT_NE(username, nullptr);
    EXPECT_EQ(username->kind, 4u);
    EXPECT_EQ(username->text, L"operator \u00e9");
    const AutomationSettingValue* port = FindAutomationSetting(values, L"automation.remote.webController.port");
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->kind, 2u);
    EXPECT_EQ(port->int64Value, 8123);
    // A row that was never written still comes with its default.
    const AutomationSettingValue* enabled = FindAutomationSetting(values, L"automation.remote.mcp.enabled");
    ASSERT_NE(enabled, nullptr);
    EXPECT_EQ(enabled->kind, 1u);
}

TEST_F(AutomationSettingsBridge, ARefusedSaveSaysSoWithTheBridgesTextAndChangesNothing)
{
    // The first change is acceptable by itself, and only the port 0 is refused. The save is all or
    // nothing, so the good change must not be stored either.
    const AutomationSettingMutation changes[] = {
        AutomationSettingMutation::Text(L"automation.remote.webController.username", L"changed"),
        AutomationSettingMutation::Int64(L"automation.remote.webController.port", 0),
    };
    OrvexAutomationStatus saved = SaveAutomationSettings(runtime, changes);
    EXPECT_NE(saved.code, 0u);
    // A refusal carries a code from 1 to 7.
    EXPECT_LE(saved.code, 7u);
    EXPECT_EQ(Message(saved), u"Automation settings could not be saved.");
    DisposeStatus(saved);
    const std::vector<AutomationSettingValue> values = Load();
    const AutomationSettingValue* username = FindAutomationSetting(values, L"automation.remote.webController.username");
    ASSERT_NE(username, nullptr);
    // The default of a username that was never written. The check relies on the runtime not seeing
    // what the other tests saved.
    EXPECT_EQ(username->text, L"admin");
}

TEST_F(AutomationSettingsBridge, AProtectedCredentialIsStoredUnderItsPurposeAndRevealedOnlyForIt)
{
    // Saved in the same call as the credential, so that switching authentication and storing its
    // password go together.
    const AutomationSettingMutation others[] = {
        AutomationSettingMutation::Boolean(L"automation.remote.websocket.authenticationEnabled", false),
    };
    std::wstring secretId = L"left over";
    // Two keys are involved: the first names the row that receives the id of the secret, the
    // second is the purpose the secret is sealed for. The new id comes back through secretId and
    // replaces what that held.
    OrvexAutomationStatus saved =
        SaveProtectedAutomationSetting(runtime, L"automation.remote.websocket.passwordSecretId",
                                       L"automation.remote.websocket.password", L"correct horse", secretId, others);
    ASSERT_EQ(saved.code, 0u) << std::string(Message(saved).begin(), Message(saved).end());
    DisposeStatus(saved);
    ASSERT_FALSE(secretId.empty());
    EXPECT_NE(secretId, L"left over");

    const std::vector<AutomationSettingValue> values = Load();
    const AutomationSettingValue* reference =
        FindAutomationSetting(values, L"automation.remote.websocket.passwordSecretId");
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->kind, 5u);
    // The row holds only the id; the password itself is obtained through RevealAutomationSecret.
    EXPECT_EQ(reference->text, secretId);
    const AutomationSettingValue* authentication =
        FindAutomationSetting(values, L"automation.remote.websocket.authenticationEnabled");
    ASSERT_NE(authentication, nullptr);
    EXPECT_FALSE(authentication->booleanValue);

    std::wstring revealed;
    OrvexAutomationStatus unsealed =
        RevealAutomationSecret(runtime, secretId, L"automation.remote.websocket.password", revealed);
    EXPECT_EQ(unsealed.code, 0u);
    DisposeStatus(unsealed);
    EXPECT_EQ(revealed, L"correct horse");

    // `revealed` still holds the password from the successful call, so this also proves that a
    // refusal wipes the previous value. The id is right and only the purpose differs, which is
    // enough to be refused.
    OrvexAutomationStatus otherPurpose =
        RevealAutomationSecret(runtime, secretId, L"automation.remote.mcp.token", revealed);
    EXPECT_NE(otherPurpose.code, 0u);
    EXPECT_EQ(Message(otherPurpose), u"The saved automation credential could not be unlocked.");
    DisposeStatus(otherPurpose);
    EXPECT_TRUE(revealed.empty());
}

TEST_F(AutomationSettingsBridge, AFailedProtectedSaveLeavesTheSecretIdEmpty)
{
    // The port is no secret reference: the runtime refuses to store a secret for it.
    std::wstring secretId = L"sec_held_before";
    // The id starts with a value, so that the check below can tell a cleared id from an untouched
    // one.
    OrvexAutomationStatus saved =
        SaveProtectedAutomationSetting(runtime, L"automation.remote.websocket.port",
                                       L"automation.remote.websocket.password", L"correct horse", secretId, {});
    EXPECT_NE(saved.code, 0u);
    EXPECT_EQ(Message(saved), u"The protected automation credential could not be saved.");
    DisposeStatus(saved);
    EXPECT_TRUE(secretId.empty());
    const std::vector<AutomationSettingValue> values = Load();
    const AutomationSettingValue* reference =
        FindAutomationSetting(values, L"automation.remote.websocket.passwordSecretId");
    ASSERT_NE(reference, nullptr);
    // The password's reference row is still empty: the failed save left no id behind there either.
    EXPECT_TRUE(reference->text.empty());
}

} // namespace
