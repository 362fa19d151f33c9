#pragma once

// The list of installed files (application, packaged media runtimes) with their size,
// digest, architecture, component, licence and origin.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime::Ops
{

enum class OperationsArtifactExportKind : std::uint32_t
{
    Csv = 1,
    SpdxTagValue = 2,
};

struct OperationsFileOriginRecord
{
    std::filesystem::path path;
    // The root's manifest prefix joined with the path below the root, "/" separated.
    std::wstring manifestPath;
    std::uint64_t bytes = 0;
    std::wstring sha256; // upper-case hexadecimal, filled when the file is hashed
    std::wstring architecture;
    std::wstring component;
    std::wstring license;
    std::wstring origin;
};

// Appends a record for every regular file below `root` (directory links are not
// followed); an empty or missing root adds nothing. Throws on a file-system error of
// the walk.
void AddManifestRoot(std::vector<OperationsFileOriginRecord>& records, const std::filesystem::path& root,
                     const std::wstring& component, const std::wstring& license, const std::wstring& origin,
                     const std::filesystem::path& manifestPrefix);

// The field in double quotes, every double quote doubled.
std::wstring CsvEscape(const std::wstring& field);

// The architecture text of a file: "n/a", "unknown", "x86", "x64", "arm64" or
// "universal".
std::wstring ManifestArchitecture(const std::filesystem::path& path);

} // namespace Orvex::Native::Runtime::Ops
