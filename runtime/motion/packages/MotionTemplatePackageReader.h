#pragma once

#include "runtime/motion/MotionResult.h"
#include "runtime/motion/document/MotionTemplateDocument.h"

#include <filesystem>
#include <string>

// Reads the catalog facts of one ".orvextemplet" package: the manifest, which it scans
// for its keys, and the presence of the project document and the preview entry. The
// project document and the preview are decompressed only when asked; entries that
// record more than the asset limit are never decompressed.
namespace Orvex::Native::Motion::Templates
{

struct MotionTemplatePackageReadOptions
{
    // Decompress "project.json" to count its elements and data fields.
    bool ReadProjectJson = false;
    // Decompress the preview entry into the record.
    bool ReadPreviewBytes = false;
};

struct MotionTemplatePackageReadResult
{
    MotionResult Result;
    // Filled only when Result succeeded.
    MotionTemplatePackageRecord Package;
};

// Stateless; calls on any threads are independent.
class MotionTemplatePackageReader
{
public:
    MotionTemplatePackageReadResult ReadPackage(const std::filesystem::path& path, std::wstring category,
                                                MotionTemplatePackageReadOptions options = {}) const;
};

} // namespace Orvex::Native::Motion::Templates
