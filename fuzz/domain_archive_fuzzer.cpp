// libFuzzer target over the in-memory archive reader, for the three kinds of file.
// Whatever loads must write again, and what that writes must read back and write to
// the same bytes.
#include "runtime/core/DomainArchive.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

using Orvex::Native::Core::DomainArchive;
using Orvex::Native::Core::DomainSnapshot;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
    for (const DomainArchive::Kind kind :
         {DomainArchive::Kind::Domain, DomainArchive::Kind::CollectionPackage, DomainArchive::Kind::LayoutPackage})
    {
        DomainSnapshot snapshot;
        if (DomainArchive::Decode(kind, bytes, snapshot).Failed())
        {
            continue;
        }
        std::vector<std::byte> first;
        if (DomainArchive::Encode(kind, snapshot, first).Failed())
        {
            __builtin_trap();
        }
        DomainSnapshot again;
        std::vector<std::byte> second;
        if (DomainArchive::Decode(kind, first, again).Failed() || DomainArchive::Encode(kind, again, second).Failed() ||
            first != second)
        {
            __builtin_trap();
        }
    }
    return 0;
}
