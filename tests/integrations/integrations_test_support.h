/*
 * Helpers that put a test file into a temporary folder and describe it as a data source.
 */
#pragma once

#include "runtime/integrations/IntegrationTypes.h"
#include "tests/support/TemporaryFolder.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace Orvex::Tests::Integrations
{

// Writes `bytes` to `name` in `folder` and answers the file's path.
inline std::filesystem::path WriteFile(const TemporaryFolder& folder, const std::string& name, std::string_view bytes)
{
    const std::filesystem::path path = folder.Path() / name;
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    // Writes by length, so zero bytes inside the content are kept. The stream closes on return,
    // before the caller uses the path.
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Sets only kind and path. Id, collection and the other fields keep their defaults, so callers
// that need them must fill them in.
inline Native::Integrations::DataSourceDefinition LocalSource(Native::Integrations::DataSourceKind kind,
                                                              const std::filesystem::path& path)
{
    Native::Integrations::DataSourceDefinition definition;
    definition.kind = kind;
    definition.path = path;
    return definition;
}

} // namespace Orvex::Tests::Integrations
