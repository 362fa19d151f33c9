#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <cstddef>
#include <filesystem>
#include <span>
#include <vector>

namespace Orvex::Native::Core
{

// A whole workspace, one collection package or one layout package as one
// little-endian file: a 26-byte magic naming the kind, the format version, and the
// 42 record sections of the snapshot in a fixed order with the face analyses that its
// face-blur filters use, then the shortcut bindings document.
//
// Saving is atomic (the target keeps its old content unless the whole file was
// written) and refuses, with nothing written, a snapshot whose file the reader would
// refuse. Loading reads the 30-byte header first and refuses a file of another kind or
// version before it reads the rest; it then reads the whole file into memory, is strict
// about counts, lengths and encodings, sizes nothing from a count or a length beyond
// what the rest of the file can hold, and leaves the caller's snapshot unchanged on
// any failure; it does not validate the workspace it reads.
//
// No state and no lock: callers hand over a copy of their snapshot to save and load
// into a local one.
class DomainArchive
{
public:
    enum class Kind
    {
        Domain,
        CollectionPackage,
        LayoutPackage,
    };

    static CoreResult Save(const DomainSnapshot& snapshot, const std::filesystem::path& path);
    static CoreResult SaveCollectionPackage(const DomainSnapshot& snapshot, const std::filesystem::path& path);
    static CoreResult SaveLayoutPackage(const DomainSnapshot& snapshot, const std::filesystem::path& path);

    static CoreResult Load(const std::filesystem::path& path, DomainSnapshot& snapshot);
    static CoreResult LoadCollectionPackage(const std::filesystem::path& path, DomainSnapshot& snapshot);
    static CoreResult LoadLayoutPackage(const std::filesystem::path& path, DomainSnapshot& snapshot);

    // The same format in memory, for the fuzzer and for callers that keep archives in
    // memory; `bytes` is replaced only on success.
    static CoreResult Encode(Kind kind, const DomainSnapshot& snapshot, std::vector<std::byte>& bytes);
    static CoreResult Decode(Kind kind, std::span<const std::byte> bytes, DomainSnapshot& snapshot);
};

} // namespace Orvex::Native::Core
