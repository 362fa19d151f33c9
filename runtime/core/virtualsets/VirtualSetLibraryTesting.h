#pragma once

#include <filesystem>

namespace Orvex::Native::Core::VirtualSets::Testing
{

// Points BuiltInVirtualSetRoot at `root` (an empty path restores the shipped root).
void SetBuiltInVirtualSetRoot(std::filesystem::path root);

} // namespace Orvex::Native::Core::VirtualSets::Testing
