#pragma once

// The two JSON documents that announce releases and the pure functions that read them:
// the release catalog (every channel and platform) and one notes document per release.
// A document is used completely or not at all: every rule violation throws
// ReleaseInformationError and nothing partial is returned.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Orvex::Native::Runtime::Ops
{

// What every failed read of a catalog or notes document throws; what() is
// "Invalid release information".
class ReleaseInformationError : public std::runtime_error
{
public:
    ReleaseInformationError();
};

struct ReleaseVersion
{
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t patch = 0;
    std::uint16_t build = 0;

    friend auto operator<=>(const ReleaseVersion&, const ReleaseVersion&) = default;
};

struct ReleaseSelection
{
    std::wstring version; // as written in the catalog
    std::wstring title;
    std::wstring notesUrl;
};

struct ReleaseCatalogSelection
{
    std::optional<ReleaseSelection> latest;
    std::optional<ReleaseSelection> installed;
};

// Three or four "."-separated components of 1 to 5 ASCII digits, each at most 65,535;
// a missing fourth component is 0. Anything else is no version.
std::optional<ReleaseVersion> ParseReleaseVersion(std::wstring_view text);

// The newest stable release for `target` and the release equal to the installed
// version. `notesUrlPrefix` is the HTTPS origin of the release catalog host followed by
// "/releases/"; every considered entry's notes URL must lie below it.
ReleaseCatalogSelection SelectReleaseCatalog(std::string_view catalog, std::wstring_view installedVersion,
                                             std::wstring_view target, std::wstring_view notesUrlPrefix);

// The plain-text notes of `release`: its title, a blank line, then each non-empty
// section of the general notes and of the target's own notes.
std::wstring ReadReleaseNotes(std::string_view document, const ReleaseSelection& release, std::wstring_view target);

} // namespace Orvex::Native::Runtime::Ops
