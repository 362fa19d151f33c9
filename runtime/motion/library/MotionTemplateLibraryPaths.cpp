/*
 * Locates the library's root folder and decides whether one path lies below another, with a failed
 * lookup reported as no root and a failed canonicalisation as false.
 */
#include "runtime/motion/library/MotionTemplateLibraryPaths.h"

#include "foundation/text/Paths.h"

#include <exception>
#include <system_error>

namespace Orvex::Native::Motion
{

std::optional<std::filesystem::path> MotionTemplateLibraryRoot()
{
    try
    {
        return Core::Paths::ResolveApplicationDataPath({L"Library"});
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}

bool IsPathInsideDirectoryTree(const std::filesystem::path& candidate, const std::filesystem::path& root)
{
    if (candidate.empty() || root.empty())
    {
        return false;
    }
    std::error_code error;
    const std::filesystem::path canonicalCandidate = std::filesystem::weakly_canonical(candidate, error);
    if (error)
    {
        return false;
    }
    const std::filesystem::path canonicalRoot = std::filesystem::weakly_canonical(root, error);
    if (error)
    {
        return false;
    }
    const std::filesystem::path relative = canonicalCandidate.lexically_relative(canonicalRoot);
    if (relative.empty() || relative.has_root_path() || relative == ".")
    {
        return false;
    }
    // Comparing whole components keeps similarly named siblings out: against the root C:\Library,
    // C:\Library\A gives A and passes, while C:\Library2 gives ..\Library2, whose first part is
    // "..", and fails.
    const std::filesystem::path first = *relative.begin();
    return first != "..";
}

} // namespace Orvex::Native::Motion
