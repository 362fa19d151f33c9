#pragma once

// The requests of the automation panels: an owned copy of each request, and the job
// that runs its command (or the catalog query) on lane 0 of the operation worker and
// publishes what it answered as a record that lives with the operation's outcome.

#include "automation/src/TallyOperations.h"

#include "orvex/automation/automation.h"

#include <array>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace Orvex::Native::Automation
{

// A failing status of a call the job made: its code and texts become the outcome.
struct AutomationPanelFailure : std::runtime_error
{
    AutomationPanelFailure(std::uint32_t code, std::wstring message, std::wstring key);

    std::uint32_t code;
    std::wstring message;
    std::wstring key;
};

// Disposes the status; throws AutomationPanelFailure when its code is not 0.
void CheckPanelStatus(OrvexAutomationStatus status);

// 144 plus two bytes per code unit of the result's message, key and data; throws
// std::runtime_error("Panel result too large") when one of them passes 4,194,304
// code units.
std::uint64_t AutomationPanelBytes(const OrvexAutomationCommandResult& result);

class OwnedAutomationPanel
{
public:
    static constexpr std::uint64_t Cap = 2'097'152;
    static constexpr std::size_t MaxTextCharacters = 524'287;
    static constexpr std::uint64_t MaxConfigurations = 4096;
    static constexpr std::size_t ConfigurationBytes = 16;

    // Throws std::invalid_argument with its reason when the request cannot be run.
    explicit OwnedAutomationPanel(const OrvexAutomationPanelOperationArgs& args);
    OwnedAutomationPanel(const OwnedAutomationPanel&) = delete;
    OwnedAutomationPanel& operator=(const OwnedAutomationPanel&) = delete;

    // The arguments with owned texts and without a payload pointer.
    const OrvexAutomationPanelOperationArgs& Args() const noexcept { return args_; }
    // The owned payload record of request kinds 7, 11, 17 and 19, else empty.
    const std::vector<std::uint8_t>& Record() const noexcept { return record_; }
    std::uint64_t ByteCount() const noexcept { return byteCount_; }

private:
    void Copy(const char16_t*& text);
    void Charge(std::uint64_t bytes);

    OrvexAutomationPanelOperationArgs args_{};
    std::deque<std::u16string> texts_;
    std::vector<std::uint8_t> record_;
    std::vector<std::array<std::uint8_t, ConfigurationBytes>> configurations_;
    std::uint64_t byteCount_ = sizeof(OrvexAutomationPanelOperationArgs);
};

// Runs one request with the handle, resolving it for every call it makes.
TallyOperations::Outcome RunPanelOperation(OrvexAutomationHandle handle, const OwnedAutomationPanel& request);

} // namespace Orvex::Native::Automation
