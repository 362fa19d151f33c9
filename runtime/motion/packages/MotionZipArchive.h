#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct zip;

// The one ZIP wrapper of the motion area. Template packages are read straight from
// their file, so a large package is never held in memory whole, and written into
// memory first, so nothing reaches the disk before the archive is complete.
namespace Orvex::Native::Motion::Packages
{

// The largest entry any motion reader decompresses: the embedding limit of one image
// asset. A damaged central directory may declare any size; nothing larger is
// allocated.
inline constexpr std::uint64_t kMotionZipEntryByteLimit = 268'435'456;

// An archive opened read-only on a file; closes it when destroyed.
class MotionZipReader
{
public:
    MotionZipReader() = default;
    ~MotionZipReader();

    MotionZipReader(const MotionZipReader&) = delete;
    MotionZipReader& operator=(const MotionZipReader&) = delete;

    // False when the file is not a readable ZIP archive.
    bool Open(const std::filesystem::path& path);
    bool IsOpen() const noexcept { return archive != nullptr; }

    // The entry of that full name, letter case of ASCII letters ignored.
    std::optional<std::uint64_t> Locate(std::string_view name) const;
    // The uncompressed size the central directory records.
    std::optional<std::uint64_t> RecordedSize(std::uint64_t index) const;
    // Every name in central directory order.
    std::vector<std::string> EntryNames() const;

    enum class ReadOutcome
    {
        Ok,
        TooLarge,
        Failed,
    };
    // Decompresses the whole entry; an entry that records more than `limit` bytes, or
    // yields more or fewer bytes than it records, is refused. `bytes` is replaced on
    // success only.
    ReadOutcome Read(std::uint64_t index, std::vector<std::uint8_t>& bytes,
                     std::uint64_t limit = kMotionZipEntryByteLimit) const;

private:
    ::zip* archive = nullptr;
};

struct MotionZipEntry
{
    std::string Name;
    const std::vector<std::uint8_t>* Bytes = nullptr;
};

enum class MotionZipWriteFailure
{
    None,
    Start,
    Entry,
    Finish,
};

// Builds an archive in memory: the entries in the given order, UTF-8 names, deflated
// at level 9. `failedEntry` names the position of an entry that could not be added.
MotionZipWriteFailure BuildMotionZipArchive(const std::vector<MotionZipEntry>& entries,
                                            std::vector<std::uint8_t>& archiveBytes, std::size_t& failedEntry);

} // namespace Orvex::Native::Motion::Packages
