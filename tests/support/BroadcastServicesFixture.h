/*
 * Replaces the process-wide services configuration and clock for the length of one test. Each
 * class installs its override in the constructor and removes it in the destructor, so the object's
 * scope is the override's lifetime.
 */
#pragma once

#include "runtime/core/accounts/BroadcastClock.h"
#include "runtime/core/accounts/BroadcastServicesConfig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

namespace Orvex::Native::Core::Security::Testing
{

// A configuration with every sign-in flow filled in, installed for one test.
inline BroadcastServicesConfig SignInTestConfig()
{
    // The broker's port here is only a filler; BrokerSuite overwrites the origin with the port of
    // its running server.
    BroadcastServicesConfig config;
    config.publicBaseUrl = L"https://public.example.test";
    config.brokerOrigin = L"https://127.0.0.1:1";
    config.youTube = {L"yt-client.apps.example", L"https://accounts.example.test"};
    config.twitch = {L"twitchclient01", L"https://id.twitch.example"};
    config.restream = {L"restream-client", L"https://api.restream.example"};
    config.x = {L"x-client", L"https://x.example"};
    config.kick = {L"KICKCLIENT", L"https://id.kick.example"};
    config.vimeo = {L"vimeoclient", L"https://api.vimeo.example"};
    config.facebook = {L"1234567890123456", L"https://www.facebook.example"};
    config.linkedIn = {L"linkedinclient", L"https://www.linkedin.example"};
    return config;
}

// The destructor clears the override and does not bring back an earlier one, so keep only one
// alive at a time.
class ScopedServicesConfig
{
public:
    explicit ScopedServicesConfig(BroadcastServicesConfig config) { SetBroadcastServicesConfigOverride(std::move(config)); }
    ~ScopedServicesConfig() { SetBroadcastServicesConfigOverride(std::nullopt); }
    ScopedServicesConfig(const ScopedServicesConfig&) = delete;
    ScopedServicesConfig& operator=(const ScopedServicesConfig&) = delete;
};

// A steady clock that moves on by a fixed step every time it is read, so a deadline
// of minutes passes after a few reads.
class SteppingClock final : public BroadcastClock
{
public:
    explicit SteppingClock(std::int64_t stepMilliseconds) : step(stepMilliseconds) { SetBroadcastClockOverride(this); }
    ~SteppingClock() override { SetBroadcastClockOverride(nullptr); }
    SteppingClock(const SteppingClock&) = delete;
    SteppingClock& operator=(const SteppingClock&) = delete;

    // Reads the same counter without moving it: 90,000 ms on the steady clock show as 90 seconds
    // past the fixed start.
    std::int64_t UnixSeconds() override { return 1'800'000'000 + now.load() / 1000; }
    // fetch_add returns the old value, so the step is added again: with a step of 60,000 the first
    // read gives 60,000 and the second 120,000.
    std::int64_t SteadyMilliseconds() override { return now.fetch_add(step) + step; }
    // Returns at once; the time slept is only added to the counter.
    void SleepMilliseconds(std::uint32_t milliseconds) override { now.fetch_add(milliseconds); }

private:
    std::int64_t step;
    std::atomic<std::int64_t> now{0};
};

} // namespace Orvex::Native::Core::Security::Testing
