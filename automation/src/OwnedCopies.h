#pragma once

// Owned copies of the argument records too deep for the queued copy's generic steps:
// the core domain mutation payload, the runtime's trigger scope mutation arguments and
// its output profile mutation arguments. Each copies the record, its texts and nested
// arrays into storage of its own, points the record at that storage and bounds the
// bytes one request may pin. A failure throws std::invalid_argument with its reason.

#include "orvex/automation/automation.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace Orvex::Native::Automation
{

// A store of copied texts that never move, with the byte count that bounds them.
class OwnedTextStore
{
public:
    struct Limits
    {
        std::size_t longestText;
        std::uint64_t bytesPerUnit; // per character and per terminator
        std::uint64_t cap;
        const char* textTooLarge;
        const char* payloadTooLarge;
    };

    OwnedTextStore(const Limits& limits, std::uint64_t base) noexcept : limits_(limits), byteCount_(base) {}

    // A null text stays null and costs nothing.
    void Copy(const char16_t*& text);
    void Charge(std::uint64_t bytes);
    std::uint64_t Remaining() const noexcept { return limits_.cap - byteCount_; }
    std::uint64_t ByteCount() const noexcept { return byteCount_; }

private:
    Limits limits_;
    std::deque<std::u16string> texts_;
    std::uint64_t byteCount_;
};

class OwnedCoreMutation
{
public:
    static constexpr std::uint64_t Cap = 2'097'152;
    static constexpr std::uint64_t MaxTextCount = 4096;
    static constexpr std::uint64_t MaxSettingCount = 4105;
    static constexpr std::uint64_t MaxSwitcherItemCount = 4096;
    static constexpr std::size_t SettingBytes = 56;
    static constexpr std::size_t SwitcherItemBytes = 592;

    explicit OwnedCoreMutation(const OrvexAutomationCoreDomainMutationPayload& payload);
    OwnedCoreMutation(const OwnedCoreMutation&) = delete;
    OwnedCoreMutation& operator=(const OwnedCoreMutation&) = delete;

    const OrvexAutomationCoreDomainMutationPayload& Payload() const noexcept { return payload_; }
    std::uint64_t ByteCount() const noexcept { return store_.ByteCount(); }

    void Copy(const char16_t*& text) { store_.Copy(text); }
    // The eleven texts of an embedded scene transition override.
    void CopyTransitionOverride(std::uint8_t* overrideArgs);

private:
    OrvexAutomationCoreDomainMutationPayload payload_;
    OwnedTextStore store_;
    std::vector<const char16_t*> texts_;
    std::vector<std::array<std::uint8_t, SettingBytes>> settings_;
    std::vector<std::array<std::uint8_t, SwitcherItemBytes>> switcherItems_;
};

class OwnedTriggerScope
{
public:
    static constexpr std::size_t ScopeBytes = 56;
    static constexpr std::size_t TriggerBytes = 88;
    static constexpr std::size_t ActionBytes = 96;
    static constexpr std::uint64_t MaxTriggers = 4096;
    static constexpr std::uint64_t MaxActionsPerTrigger = 4096;
    static constexpr std::uint64_t MaxActions = 8192;
    static constexpr std::uint64_t Cap = 4'194'304;

    // scope points at the 56 bytes of the runtime's trigger scope mutation arguments.
    explicit OwnedTriggerScope(const void* scope);
    OwnedTriggerScope(const OwnedTriggerScope&) = delete;
    OwnedTriggerScope& operator=(const OwnedTriggerScope&) = delete;

    // The rebased 56 bytes.
    const std::uint8_t* Args() const noexcept { return scope_.data(); }
    std::uint64_t ByteCount() const noexcept { return store_.ByteCount(); }

    void Copy(const char16_t*& text) { store_.Copy(text); }

private:
    std::array<std::uint8_t, ScopeBytes> scope_{};
    OwnedTextStore store_;
    std::vector<std::array<std::uint8_t, TriggerBytes>> triggers_;
    std::deque<std::vector<std::array<std::uint8_t, ActionBytes>>> actions_;
};

class OwnedOutputProfile
{
public:
    static constexpr std::size_t ArgsBytes = 808;
    static constexpr std::size_t TrackBytes = 48;
    static constexpr std::uint64_t MaxTracks = 64;
    static constexpr std::uint64_t Base = 1648;
    static constexpr std::uint64_t Cap = 4'194'304;

    // args points at the 808 bytes of the runtime's output profile mutation arguments.
    explicit OwnedOutputProfile(const void* args);
    OwnedOutputProfile(const OwnedOutputProfile&) = delete;
    OwnedOutputProfile& operator=(const OwnedOutputProfile&) = delete;

    // The rebased 808 bytes.
    const std::uint8_t* Args() const noexcept { return args_.data(); }
    std::uint64_t ByteCount() const noexcept { return store_.ByteCount(); }

    void Copy(const char16_t*& text) { store_.Copy(text); }

private:
    std::array<std::uint8_t, ArgsBytes> args_{};
    OwnedTextStore store_;
    std::vector<std::array<std::uint8_t, TrackBytes>> tracks_;
};

} // namespace Orvex::Native::Automation
