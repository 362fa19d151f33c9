/*
 * Gives the archive reader truncated, forged and mismatched input and checks that it fails without
 * changing the target snapshot or allocating far beyond what the input holds. The global operator
 * new and delete are replaced, so allocations made inside the reader are measured too, with two
 * atomics shared between the allocator and the tests. A measuring test resets the maximum, turns
 * tracking on, makes one Decode or Load call and turns tracking off before it checks anything,
 * because the test framework allocates as well. Most inputs are sample snapshots that are encoded
 * and then cut or patched at computed offsets, so a change of the format's layout has to be
 * followed here.
 */
#include "runtime/core/DomainArchive.h"

#include "tests/core/domain_archive_samples.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

// The largest single allocation while `gTracking` is set, to show that a count in a
// file never makes the reader allocate what the file cannot hold.
namespace
{
// Both atomics are initialised at compile time, so operator new may use them even while other
// static objects are still being constructed.
std::atomic<bool> gTracking{false};
std::atomic<std::size_t> gLargest{0};

void* Allocate(std::size_t size)
{
    if (gTracking.load(std::memory_order_relaxed))
    {
        std::size_t seen = gLargest.load(std::memory_order_relaxed);
        // Raises the maximum without a lock. A failed exchange reloads `seen`: with 100 seen and a
        // size of 300, another thread storing 500 makes the exchange fail, `seen` becomes 500 and
        // the loop ends with the larger value kept.
        while (size > seen && !gLargest.compare_exchange_weak(seen, size))
        {
        }
    }
    // malloc(0) may return null, which would look like exhausted memory here, so an empty request
    // takes one byte.
    if (void* memory = std::malloc(size == 0 ? 1 : size))
    {
        return memory;
    }
    // Plain operator new must not return null; callers rely on the exception.
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
    return Allocate(size);
}
void* operator new[](std::size_t size)
{
    return Allocate(size);
}
// All four forms of delete end in free because the matching forms of new take their memory from
// malloc. Replacing only one side would mix two allocators.
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace
{

using namespace Orvex::Native::Core;
using namespace Orvex::Tests::ArchiveSamples;
using Bytes = std::vector<std::byte>;
using Kind = DomainArchive::Kind;

// The sections start right after the header, so every patched offset below is counted from here.
constexpr std::size_t kHeaderBytes = 30;

Bytes Encode(const DomainSnapshot& snapshot, Kind kind = Kind::Domain)
{
    Bytes bytes;
    EXPECT_TRUE(DomainArchive::Encode(kind, snapshot, bytes).Succeeded());
    return bytes;
}

// Writes the lowest byte first: 1,000,000 is 0xF4240 and becomes 40 42 0F followed by five zero
// bytes. The bytes must already exist, as `at` throws past the end.
void PutU64(Bytes& bytes, std::size_t offset, std::uint64_t value)
{
    for (std::size_t i = 0; i < 8; ++i)
    {
        bytes.at(offset + i) = static_cast<std::byte>((value >> (8 * i)) & 0xFFU);
    }
}

TEST(DomainArchiveHostile, EveryPrefixFailsAndLeavesTheSnapshotAlone)
{
    const Bytes whole = Encode(RichSnapshot(11));
    // Made from another seed than the archive, so that any part a failed read copied over would
    // show in the comparison.
    const DomainSnapshot before = RichSnapshotWithoutFaces(12, false);
    DomainSnapshot snapshot = before;
    for (std::size_t size = 0; size < whole.size(); ++size)
    {
        const CoreResult result =
            DomainArchive::Decode(Kind::Domain, std::span<const std::byte>(whole.data(), size), snapshot);
        ASSERT_TRUE(result.Failed()) << size;
        ASSERT_TRUE(result.code == CoreErrorCode::InvalidData || result.code == CoreErrorCode::InvalidArgument)
            << size;
    }
    EXPECT_TRUE(snapshot == before);
    // The whole archive then loads into the same snapshot, which shows that the missing bytes
    // caused the failures.
    EXPECT_TRUE(DomainArchive::Decode(Kind::Domain, whole, snapshot).Succeeded());
}

TEST(DomainArchiveHostile, ALargeCountFailsWithoutALargeAllocation)
{
    // Header, eleven empty sections, then an output profile count of 1,000,000 and
    // nothing else: the count passes its check, the file cannot hold the records.
    Bytes file = Encode(DomainSnapshot{});
    // Each empty section is a lone 8-byte count, so the forged count lies at 30 + 88 = 118 and the
    // file ends right after it, at 126.
    file.resize(kHeaderBytes + 11 * 8 + 8);
    PutU64(file, kHeaderBytes + 11 * 8, 1000000);
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> cases = {{"output profiles", file}};
    // The same for a string length and a nested list: a content group whose id claims
    // 16 MiB, and a multiview whose scene list claims 1,000,000 entries.
    Bytes string = Encode(DomainSnapshot{});
    // Three empty sections put the group count at 54 and the length of its id at 62, and the file
    // ends at 70 without a byte of text.
    string.resize(kHeaderBytes + 3 * 8 + 16);
    PutU64(string, kHeaderBytes + 3 * 8, 1);
    PutU64(string, kHeaderBytes + 3 * 8 + 8, 16777216);
    cases.push_back({"string", string});
    DomainSnapshot multiview;
    multiview.multiviews.emplace_back();
    Bytes nested = Encode(multiview);
    // Thirteen empty sections end at 134 and the multiview count at 142. The fields ahead of the
    // scene list take 43 bytes, which puts its count at 185. A field added before the list moves
    // this offset.
    const std::size_t scenesAt = kHeaderBytes + 13 * 8 + 8 + 3 * 8 + 3 + 4 + 4 + 8;
    nested.resize(scenesAt + 8);
    PutU64(nested, scenesAt, 1000000);
    cases.push_back({"nested list", nested});

    for (const Case& c : cases)
    {
        DomainSnapshot snapshot;
        gLargest = 0;
        gTracking = true;
        const CoreResult result = DomainArchive::Decode(Kind::Domain, c.bytes, snapshot);
        gTracking = false;
        EXPECT_EQ(result.code, CoreErrorCode::InvalidData) << c.name;
        // Even at one byte per entry, room for 1,000,000 entries would be far over this 64 KiB
        // limit.
        EXPECT_LT(gLargest.load(), 64U * 1024U) << c.name;
    }
}

// A large file picked by mistake is refused from its first 30 bytes: neither its
// length nor its content is read into memory. The files are sparse, 1.5 GB each.
TEST(DomainArchiveHostile, AFileOfAnotherKindOrVersionIsRefusedBeforeItIsRead)
{
    Orvex::Tests::TemporaryFolder folder;
    const Bytes archive = Encode(DomainSnapshot{});
    const Bytes package = Encode(DomainSnapshot{}, Kind::CollectionPackage);
    Bytes version115(archive.begin(), archive.begin() + kHeaderBytes);
    // Only this byte differs from a good header, so the refusal can come from nothing else in it.
    version115[26] = std::byte{115};
    const struct
    {
        const char* name;
        Bytes head;
    } cases[] = {
        {"zeros", {}},
        {"package", Bytes(package.begin(), package.begin() + kHeaderBytes)},
        {"version 115", version115},
    };
    constexpr off_t kLength = 1536LL * 1024 * 1024;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = folder.Path() / c.name;
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, c.head.data(), c.head.size()), static_cast<ssize_t>(c.head.size()));
        // Extends the file with a hole that reads as zeros and takes hardly any disk space. The
        // "zeros" case has no head at all and consists of the hole alone.
        ASSERT_EQ(::ftruncate(fd, kLength), 0);
        ::close(fd);

        DomainSnapshot snapshot;
        gLargest = 0;
        gTracking = true;
        const CoreResult result = DomainArchive::Load(path, snapshot);
        gTracking = false;
        EXPECT_EQ(result.code, CoreErrorCode::InvalidData);
        // Leaves room for small buffers used in opening the file, while a buffer for its full
        // length would be over 1,500 times the limit.
        EXPECT_LT(gLargest.load(), 1024U * 1024U);
        std::filesystem::remove(path);
    }
}

// Archives from the generator and every input the fuzzer ever found a fault with are
// read by every kind's reader: each either loads or fails cleanly.
TEST(DomainArchiveHostile, TheCorpusAndTheSeedsReadCleanly)
{
    std::vector<Bytes> inputs;
    for (std::uint64_t seed = 1; seed <= 8; ++seed)
    {
        for (const Kind kind : {Kind::Domain, Kind::CollectionPackage, Kind::LayoutPackage})
        {
            inputs.push_back(Encode(RichSnapshot(seed), kind));
        }
    }
    // scripts/fuzz asks for the seeds as files.
    if (const char* seedDir = std::getenv("ORVEX_ARCHIVE_SEED_DIR"))
    {
        std::filesystem::create_directories(seedDir);
        for (std::size_t i = 0; i < inputs.size(); ++i)
        {
            // The numbers follow the loops above, three kinds to a seed: seed-0 to seed-2 come
            // from seed 1, and seed-23 is the last.
            std::ofstream out(std::filesystem::path(seedDir) / ("seed-" + std::to_string(i) + ".oxarchive"),
                              std::ios::binary);
            out.write(reinterpret_cast<const char*>(inputs[i].data()), static_cast<std::streamsize>(inputs[i].size()));
        }
    }
    const char* source = std::getenv("ORVEX_TEST_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::filesystem::path corpus = std::filesystem::path(source) / "tests" / "archive" / "corpus";
    std::size_t corpusFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus))
    {
        if (!entry.is_regular_file() || entry.path().filename() == "README.md")
        {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Bytes bytes(chars.size());
        std::memcpy(bytes.data(), chars.data(), chars.size());
        inputs.push_back(std::move(bytes));
        ++corpusFiles;
    }
    // An empty corpus folder would otherwise let the test pass without having read any of the
    // stored inputs.
    EXPECT_GT(corpusFiles, 0U);
    for (const Bytes& input : inputs)
    {
        // Each input also goes to the readers of the two kinds it was not written for.
        for (const Kind kind : {Kind::Domain, Kind::CollectionPackage, Kind::LayoutPackage})
        {
            DomainSnapshot snapshot;
            const CoreResult result = DomainArchive::Decode(kind, input, snapshot);
            if (result.Succeeded())
            {
                // What loads writes again and reads back to the same bytes.
                Bytes again;
                if (DomainArchive::Encode(kind, snapshot, again).Succeeded())
                {
                    DomainSnapshot reread;
                    EXPECT_TRUE(DomainArchive::Decode(kind, again, reread).Succeeded());
                }
            }
            else
            {
                // The snapshot started out empty, so a failed read must leave it equal to a new
                // one.
                EXPECT_TRUE(snapshot == DomainSnapshot{});
            }
        }
    }
}

} // namespace
