#pragma once

// The deep copy of one invocation that a worker runs after the caller has returned:
// every text, view and array the payload carries is copied into storage the copy
// owns, and the invocation's pointers are patched to it. The copy is also where the
// queued path admits commands and bounds their memory.

#include "automation/src/TallyOperations.h"

#include "orvex/automation/automation.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Orvex::Native::Automation
{

class OwnedQueuedInvocation
{
public:
    static constexpr std::uint64_t InvocationBytes = 1320;
    static constexpr std::uint64_t MaxQueuedBytes = 2'097'152;
    static constexpr std::size_t MaxTextCharacters = 524'287;
    static constexpr std::size_t MaxPreviewGuideTextCharacters = 256;
    static constexpr std::uint64_t MaxViewUnits = 524'288;
    static constexpr std::uint64_t MaxTextArrayCount = 4096;

    // Throws std::invalid_argument with the reason when the invocation cannot be
    // queued; nothing half-copied survives.
    explicit OwnedQueuedInvocation(const OrvexAutomationCommandInvocation& invocation);
    OwnedQueuedInvocation(const OwnedQueuedInvocation&) = delete;
    OwnedQueuedInvocation& operator=(const OwnedQueuedInvocation&) = delete;

    const OrvexAutomationCommandInvocation& Invocation() const noexcept { return invocation_; }
    const std::shared_ptr<TallyOperations::Progress>& Progress() const noexcept { return progress_; }
    // The 1320 bytes of the record plus every copied byte that counts against the
    // limit.
    std::uint64_t ByteCount() const noexcept { return byteCount_; }

private:
    void CopyPayload();
    void CopyTextAt(std::size_t offset, std::size_t cap = MaxTextCharacters);
    void CopyTextArrayAt(std::size_t pointerOffset, std::uint64_t count, std::vector<const char16_t*>& owned);
    void CopyPreviewGuideSettings();
    void Charge(std::uint64_t bytes, std::uint64_t cap = MaxQueuedBytes);
    const char16_t* Copy(const char16_t* text, std::size_t cap);

    std::shared_ptr<TallyOperations::Progress> progress_;
    OrvexAutomationCommandInvocation invocation_{};
    std::deque<std::u16string> texts_;
    std::vector<const char16_t*> firstTextArray_;
    std::vector<const char16_t*> secondTextArray_;
    std::vector<const char16_t*> thirdTextArray_;
    std::vector<std::uint8_t> previewGuideSettings_;
    std::uint64_t byteCount_ = InvocationBytes;
};

} // namespace Orvex::Native::Automation
