#pragma once

// The product documents that ship beside the runtime, the named help destinations and
// the paths below the application root that the About, Help and diagnostics screens use.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace Orvex::Native::Runtime::Ops
{

enum class OperationsDocumentKind : std::uint32_t
{
    About = 1,
    Legal = 2,
    ThirdPartyLicenses = 3,
    ComponentNotices = 4,
};

enum class OperationsHelpTarget : std::uint32_t
{
    HelpCenter = 1,
    Tutorials = 2,
    Website = 3,
    Support = 4,
};

struct OperationsHelpRoute
{
    std::wstring title;
    std::wstring url;
};

// Documents hold at least one byte and at most 512 KiB of UTF-8.
inline constexpr std::uintmax_t kMaxPackagedDocumentBytes = 524288;

// The document's path below the application root; empty for an unknown kind.
std::wstring_view PackagedDocumentPath(OperationsDocumentKind kind) noexcept;

// root (made absolute and lexically normal) / relative when that names an existing
// directory or regular file; empty otherwise or on any file-system error.
std::filesystem::path ResolveApplicationRelativePath(const std::filesystem::path& root,
                                                     const std::filesystem::path& relative);

// The help destination below the product web site `websiteOrigin` ("https://host",
// no trailing slash). An unknown target gives an empty route and an origin that is
// not configured an empty URL.
OperationsHelpRoute HelpRouteFor(OperationsHelpTarget target, std::wstring_view websiteOrigin);

} // namespace Orvex::Native::Runtime::Ops
