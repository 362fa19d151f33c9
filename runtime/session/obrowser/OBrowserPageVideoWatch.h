#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string>

// The limits under which a page video download is watched while the tool runs: the
// working folder may not grow past 8 GiB, nor stay the same size for 20 minutes.
namespace Orvex::Native::Runtime::Detail
{

struct PageVideoWatch
{
    std::uint64_t byteLimit = 8'589'934'592ULL;
    std::chrono::steady_clock::duration stallLimit = std::chrono::seconds(1200);
};

// FetchPageVideo with the watch's limits in place of the defaults.
std::filesystem::path FetchPageVideo(const std::wstring& target, const std::filesystem::path& folder,
                                     std::int32_t qualityHeight, std::stop_token stop,
                                     std::atomic<std::int32_t>& percent, const PageVideoWatch& watch);

} // namespace Orvex::Native::Runtime::Detail
