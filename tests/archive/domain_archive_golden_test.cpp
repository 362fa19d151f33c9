#include "runtime/core/DomainArchive.h"

#include "tests/core/domain_archive_samples.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;
using namespace Orvex::Tests::ArchiveSamples;

// An archive written when the format was made: it must still read, and the same
// snapshot must still give exactly its bytes (a field moved, widened or dropped changes
// them). ORVEX_ARCHIVE_WRITE_GOLDEN=1 writes it anew after a deliberate format change.
TEST(DomainArchiveGolden, AnArchiveOfThisFormatReadsAndWritesTheSameBytes)
{
    const char* source = std::getenv("ORVEX_TEST_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::filesystem::path golden = std::filesystem::path(source) / "tests" / "archive" / "golden" / "rich.oxarchive";
    std::vector<std::byte> expected;
    ASSERT_TRUE(DomainArchive::Encode(DomainArchive::Kind::Domain, RichSnapshot(99), expected).Succeeded());
    if (const char* write = std::getenv("ORVEX_ARCHIVE_WRITE_GOLDEN"); write != nullptr && std::strcmp(write, "1") == 0)
    {
        std::ofstream out(golden, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(expected.data()), static_cast<std::streamsize>(expected.size()));
    }
    std::ifstream in(golden, std::ios::binary);
    const std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> bytes(chars.size());
    std::memcpy(bytes.data(), chars.data(), chars.size());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes, expected);

    DomainSnapshot loaded;
    ASSERT_TRUE(DomainArchive::Load(golden, loaded).Succeeded());
    std::vector<std::byte> again;
    ASSERT_TRUE(DomainArchive::Encode(DomainArchive::Kind::Domain, loaded, again).Succeeded());
    EXPECT_EQ(again, bytes);
}

} // namespace
