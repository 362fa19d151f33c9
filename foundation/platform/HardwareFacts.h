#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A plain, human-readable inventory of the machine for diagnostics and support
// reports: operating system, model, processor, memory, displays, audio devices, cameras,
// storage devices and network drivers, as labelled English facts.
namespace Orvex::Platform::Foundation
{

struct HardwareDiagnosticFact
{
    // One of the fixed English labels ("CPU model", "Storage device", ...).
    std::wstring label;
    std::wstring value;

    bool operator==(const HardwareDiagnosticFact&) const = default;
    auto operator<=>(const HardwareDiagnosticFact&) const = default;
};

// Gathers the facts from the system's own files (os-release, /proc and /sys) and
// uname, sorted by label and then value. Several facts may share a label (one per
// display, audio device, camera, storage device or network interface); a fact is only present
// when its value is not empty. Never fails as a whole: a source that cannot be read
// contributes nothing. Blocks while it reads; keeps no state.
std::vector<HardwareDiagnosticFact> ReadHardwareDiagnosticFacts();

// The same, with the system files read below `root` instead of "/" (uname still
// describes the running kernel).
std::vector<HardwareDiagnosticFact> ReadHardwareDiagnosticFacts(const std::filesystem::path& root);

} // namespace Orvex::Platform::Foundation
