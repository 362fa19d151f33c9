#pragma once

#include "runtime/motion/MotionResult.h"
#include "runtime/motion/document/MotionTemplateDocument.h"

#include <cstdint>
#include <filesystem>
#include <mutex>

// The document of a template package as a motion source obtains it: read once, then
// handed out again while the package file's size and last write time stay the same.
namespace Orvex::Native::Motion::Sources
{

// One entry, owned by the source that wants it. The mutex guards the entry only while
// it is compared, copied out or replaced, never while a package is read.
struct MotionTemplatePackageDocumentCache
{
    std::mutex Mutex;
    std::filesystem::path PackagePath;
    std::uintmax_t FileSize = 0;
    std::filesystem::file_time_type LastWriteTime{};
    MotionTemplateDocumentSnapshot Document;
    bool Valid = false;
};

// The package's document: the cached copy when the cache holds the package with an
// unchanged size and write time, else a fresh read stamped with the next revision of
// the process (the first read gets 1), which then replaces the cache entry. A failure
// leaves the document and the cache entry as they were. `cache` may be null.
MotionResult ResolveMotionTemplatePackageDocument(const MotionTemplatePackageRecord& package,
                                                  MotionTemplatePackageDocumentCache* cache,
                                                  MotionTemplateDocumentSnapshot& document);

} // namespace Orvex::Native::Motion::Sources
