/*
 * Reads ZIP entries from a file on disk and builds new archives in memory, both through libzip. A
 * reader holds one libzip handle: Open sets it, Locate turns a name into an index, and Read takes
 * that index, asks RecordedSize for the length and then decompresses. Until Open succeeds, lookups
 * come back empty and Read fails. Building is independent of the reader: entries are queued on a
 * growable memory source, compressed when the archive closes, and the finished bytes are copied
 * out of that source.
 */
#include "runtime/motion/packages/MotionZipArchive.h"

#include <zip.h>

#include <string>

namespace Orvex::Native::Motion::Packages
{

MotionZipReader::~MotionZipReader()
{
    if (archive != nullptr)
    {
        zip_discard(archive);
    }
}

bool MotionZipReader::Open(const std::filesystem::path& path)
{
    // Reopening drops the earlier archive first, so a failed Open leaves the reader closed, not on
    // its old file.
    if (archive != nullptr)
    {
        zip_discard(archive);
        archive = nullptr;
    }
    int error = 0;
    archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    return archive != nullptr;
}

std::optional<std::uint64_t> MotionZipReader::Locate(std::string_view name) const
{
    if (archive == nullptr || name.empty())
    {
        return std::nullopt;
    }
    const std::string terminated(name);
    // libzip takes a C string, so an embedded NUL would cut the name short: "a.png", NUL, "x"
    // would wrongly match "a.png".
    if (terminated.find('\0') != std::string::npos)
    {
        return std::nullopt;
    }
    const zip_int64_t index = zip_name_locate(archive, terminated.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
    if (index < 0)
    {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(index);
}

std::optional<std::uint64_t> MotionZipReader::RecordedSize(std::uint64_t index) const
{
    if (archive == nullptr)
    {
        return std::nullopt;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    // libzip flags which fields it filled in; without the size flag, `stat.size` means nothing.
    if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
    {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(stat.size);
}

std::vector<std::string> MotionZipReader::EntryNames() const
{
    std::vector<std::string> names;
    if (archive == nullptr)
    {
        return names;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t index = 0; index < count; ++index)
    {
        // A null name becomes an empty string, so positions in the list stay equal to entry
        // indices.
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(index), 0);
        names.emplace_back(name != nullptr ? name : "");
    }
    return names;
}

MotionZipReader::ReadOutcome MotionZipReader::Read(std::uint64_t index, std::vector<std::uint8_t>& bytes,
                                                   std::uint64_t limit) const
{
    const std::optional<std::uint64_t> size = RecordedSize(index);
    if (!size)
    {
        return ReadOutcome::Failed;
    }
    // Checked before the buffer is allocated, so a huge recorded size costs no memory. A size
    // equal to the limit is accepted.
    if (*size > limit)
    {
        return ReadOutcome::TooLarge;
    }
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (file == nullptr)
    {
        return ReadOutcome::Failed;
    }
    std::vector<std::uint8_t> content(static_cast<std::size_t>(*size));
    std::size_t done = 0;
    bool failed = false;
    // One call may return less than asked: for 100 bytes, reads of 60 and 40 finish the loop. Zero
    // or an error before that means the entry is shorter than recorded or damaged.
    while (done < content.size())
    {
        const zip_int64_t count = zip_fread(file, content.data() + done, content.size() - done);
        if (count <= 0)
        {
            failed = true;
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    // Reading one byte past the recorded size must give 0, the end of the data. A 1 means the
    // entry is longer than recorded, a negative value a read error. Empty entries skip the loop
    // but still get this check.
    std::uint8_t extra = 0;
    if (!failed && zip_fread(file, &extra, 1) != 0)
    {
        failed = true;
    }
    if (zip_fclose(file) != 0 || failed)
    {
        return ReadOutcome::Failed;
    }
    bytes = std::move(content);
    return ReadOutcome::Ok;
}

MotionZipWriteFailure BuildMotionZipArchive(const std::vector<MotionZipEntry>& entries,
                                            std::vector<std::uint8_t>& archiveBytes, std::size_t& failedEntry)
{
    // Stays 0 for failures other than Entry, so it has meaning just for that result.
    failedEntry = 0;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (buffer == nullptr)
    {
        zip_error_fini(&error);
        return MotionZipWriteFailure::Start;
    }
    // The archive frees its source on close; the bytes are read back from it after.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (archive == nullptr)
    {
        zip_source_free(buffer);
        return MotionZipWriteFailure::Start;
    }
    for (std::size_t position = 0; position < entries.size(); ++position)
    {
        const MotionZipEntry& entry = entries[position];
        const std::vector<std::uint8_t>* bytes = entry.Bytes;
        // The final 0 leaves ownership with the caller and libzip does not copy the data, so the
        // vectors behind `entries` must stay unchanged until zip_close. A null `Bytes` gives an
        // empty entry.
        zip_source_t* data = zip_source_buffer(archive, bytes != nullptr && !bytes->empty() ? bytes->data() : nullptr,
                                               bytes != nullptr ? bytes->size() : 0, 0);
        zip_int64_t index = -1;
        if (data != nullptr)
        {
            index = zip_file_add(archive, entry.Name.c_str(), data, ZIP_FL_ENC_UTF_8);
            if (index < 0)
            {
                // A successful add hands the source to the archive; after a failed one it is still
                // ours to free.
                zip_source_free(data);
            }
        }
        if (index < 0 || zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9) != 0)
        {
            zip_discard(archive);
            zip_source_free(buffer);
            failedEntry = position;
            return MotionZipWriteFailure::Entry;
        }
    }
    // Compression happens here, so bad input data can surface this late. A failed close keeps the
    // handle alive, hence the discard.
    if (zip_close(archive) != 0)
    {
        zip_discard(archive);
        zip_source_free(buffer);
        return MotionZipWriteFailure::Finish;
    }
    std::vector<std::uint8_t> result;
    bool readBack = zip_source_open(buffer) == 0;
    if (readBack)
    {
        zip_stat_t stat;
        zip_stat_init(&stat);
        readBack = zip_source_stat(buffer, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0;
        if (readBack)
        {
            result.resize(static_cast<std::size_t>(stat.size));
            std::size_t done = 0;
            while (readBack && done < result.size())
            {
                const zip_int64_t count = zip_source_read(buffer, result.data() + done, result.size() - done);
                readBack = count > 0;
                // A negative count must not reach the cast, where it would wrap to a huge offset.
                done += readBack ? static_cast<std::size_t>(count) : 0;
            }
        }
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    if (!readBack)
    {
        return MotionZipWriteFailure::Finish;
    }
    archiveBytes = std::move(result);
    return MotionZipWriteFailure::None;
}

} // namespace Orvex::Native::Motion::Packages
