#pragma once

#include "browser-common/OBrowserState.h"
#include "foundation/core/CoreResult.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Bookmarks, their site icons and the history taken over from a Chrome profile. Chrome
// may hold its databases open and change them at any time, so each one is copied with
// its write-ahead log into a private temporary folder, checked to be unchanged during
// the copy, and read from the copy under a busy timeout and a work limit.
namespace Orvex::Native::Core::OBrowser
{

inline constexpr std::size_t kMaxImportProfiles = 64;
inline constexpr std::size_t kMaxImportProfileNameLength = 128;
inline constexpr std::size_t kMaxLocalStateFileBytes = 4194304;
inline constexpr std::size_t kMaxLocalStateJsonBytes = 2097152;
inline constexpr std::size_t kMaxProfileBookmarkFileBytes = 16777216;
inline constexpr std::uintmax_t kMaxImportDatabaseBytes = 268435456;
inline constexpr std::size_t kMaxImportedHistoryRows = 1000;
inline constexpr int kImportBusyTimeoutMilliseconds = 250;
inline constexpr int kImportProgressInstructions = 1000;
inline constexpr int kImportProgressCallbacks = 20000;

struct ImportProfile
{
    // The profile's folder inside the user data folder.
    std::wstring id;
    std::wstring name;
};

struct ProfileImportReport
{
    std::uint64_t bookmarks = 0;
    std::uint64_t history = 0;
    std::uint64_t icons = 0;
    bool bookmarksFailed = false;
    bool historyFailed = false;
    bool iconsFailed = false;
};

// "Default", or "Profile " and 1 to 23 ASCII digits.
bool ProfileName(std::wstring_view text);

// The profiles "Local State" lists whose folders exist, at most 64; any problem gives
// fewer or none, and a profile whose key or name is not valid UTF-8 is left out.
std::vector<ImportProfile> ChromeImportProfiles(const std::filesystem::path& userData);

// Fails as a whole only when `profileId` is not a listed profile; each part that fails
// is reported, leaves the state as the previous part left it, and the others still run.
CoreResult ImportChromeProfile(const std::filesystem::path& userData, const std::wstring& profileId, bool bookmarks,
                               bool history, OBrowserState& state, ProfileImportReport& report);

} // namespace Orvex::Native::Core::OBrowser
