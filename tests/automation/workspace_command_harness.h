/*
 * Gives command tests a path from named parameters to a captured payload and the validator's
 * answer. Build resolves the command name, requests the payload and, inside the callback, captures
 * it, applies the change to a copy and validates that copy; Valid reduces the outcome to one
 * answer. The results also land in the members error and valid, which each Build sets anew, so
 * they must be read before the next call. Keys and Values turn field lists into plain vectors that
 * tests can compare whole.
 */
#pragma once

// Builds workspace command payloads over the workspace fixture and runs the
// validator on each (optionally changed) record while its texts are alive.

#include "automation/src/CommandRegistry.h"
#include "automation/src/commands/WorkspaceCommandModel.h"
#include "automation/src/commands/WorkspaceControlOperations.h"
#include "automation/src/commands/WorkspaceControlValidation.h"

#include "tests/automation/support/workspace_fixture.h"
#include "tests/automation/workspace_control_payload_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace OrvexWorkspaceControlTest
{

using namespace Orvex::Native::Automation;

// Narrows one character at a time, so the result is UTF-8 only for ASCII text such as the ids
// passed here.
inline std::string Utf8(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// An array of the texts prefix-0 to prefix-(count-1).
inline JsonValue TextArray(std::size_t count, const std::string& prefix)
{
    JsonValue::Array items;
    for (std::size_t index = 0; index < count; ++index)
    {
        items.push_back(JsonValue(prefix + std::to_string(index)));
    }
    return JsonValue(std::move(items));
}

class WorkspaceCommandHarness : public OrvexWorkspaceFixture::WorkspaceRuntime
{
protected:
    // The payload handed over, or none with the refusal in error; with a change, the
    // validator's answer for the (changed) record lands in valid.
    std::optional<Captured> Build(const wchar_t* name, const CommandParameters& parameters,
                                  const std::function<void(OrvexAutomationCoreDomainMutationPayload&)>& change = {})
    {
        const std::uint32_t id = CommandIdOf(name);
        EXPECT_NE(id, 0u) << Narrow(name);
        std::optional<Captured> captured;
        // Starts with a text in place so that the emptiness check after a successful build proves
        // the builder cleared it.
        error = L"previous refusal";
        valid = false;
        const bool built = WithWorkspaceControlPayload(
            *registry, id, parameters,
            [&](const OrvexAutomationCommandPayload& payload)
            {
                // Captured before the change, so the returned payload shows what the builder
                // produced and not what the test made of it.
                captured = Capture(payload);
                OrvexAutomationCoreDomainMutationPayload record;
                // The record arrives as raw bytes. Copying them gives a typed record that the
                // change may alter without touching the payload.
                std::memcpy(&record, payload.record.bytes, sizeof(record));
                if (change)
                {
                    change(record);
                }
                // Has to run inside the callback: the record holds pointers to texts that are
                // alive only during it.
                valid = ValidateWorkspaceControlPayload(*registry, id, record, fromDesktop);
            },
            error, pro);
        // The callback must have run exactly when the builder reports success.
        EXPECT_EQ(built, captured.has_value());
        if (built)
        {
            EXPECT_TRUE(error.empty());
            EXPECT_EQ(captured->record.operation, Operation(id)) << Narrow(name);
        }
        return captured;
    }

    bool Valid(const wchar_t* name, const CommandParameters& parameters,
               const std::function<void(OrvexAutomationCoreDomainMutationPayload&)>& change = {})
    {
        // Build is completed first because it writes valid, which the return value reads.
        const bool built = Build(name, parameters, change).has_value();
        EXPECT_TRUE(built) << Narrow(name) << " " << Narrow(error);
        return built && valid;
    }

    std::wstring error;
    bool valid = false;
    // The origin the validator is told.
    bool fromDesktop = false;
};

inline std::vector<std::string> Keys(const CommandFieldList& fields)
{
    std::vector<std::string> keys;
    for (const LocalControlCommandField& field : fields)
    {
        keys.push_back(field.key);
    }
    return keys;
}

inline std::vector<std::wstring> Values(const LocalControlCommandField& field)
{
    std::vector<std::wstring> values;
    for (const LocalControlCommandOption& option : field.options)
    {
        values.push_back(option.value);
    }
    return values;
}

} // namespace OrvexWorkspaceControlTest
