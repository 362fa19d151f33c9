/*
 * Checks the home folder, roots, hidden names, modified times and thumbnails that the file browser
 * relies on. ScopedVariable redirects HOME and XDG_CACHE_HOME, so the results don't depend on the
 * user's own settings or cache. The thumbnail tests write files with known bytes and expect either
 * those bytes back or a picture planted in a cache laid out like the desktop's. The helpers in the
 * second half build that cache: a file name from the MD5 of the file's URI, and a PNG carrying the
 * modified time it was made for.
 */
#include "foundation/platform/FileBrowser.h"

#include "tests/foundation/support/G_ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <zlib.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using namespace Orvex::Platform::Foundation;
using Orvex::Tests::ProcessSupport::TemporaryFolder;
namespace fs = std::filesystem;

// Sets or unsets one environment variable for a scope.
class ScopedVariable
{
public:
    // Records the old value before changing anything. A null value unsets the variable, which the
    // home folder test needs to tell apart from an empty one.
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        if (const char* previous = std::getenv(name))
        {
            // Copied into a string, because the pointer from getenv may become invalid once the
            // variable is changed.
            previous_ = previous;
        }
        if (value != nullptr)
        {
            ::setenv(name, value, 1);
        }
        else
        {
            ::unsetenv(name);
        }
    }
    ~ScopedVariable()
    {
        // An empty optional means the variable didn't exist, so it is removed again; one that was
        // set but empty is restored as empty.
        if (previous_)
        {
            ::setenv(name_.c_str(), previous_->c_str(), 1);
        }
        else
        {
            ::unsetenv(name_.c_str());
        }
    }
    // A copy would restore the variable a second time, at the wrong moment.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// Fills the file with a repeatable pattern and returns the same bytes for comparison. Seed 1 gives
// 1, 14, 27 and so on, wrapping at 256; another seed gives different content, so two files can't
// be mistaken for each other.
std::vector<std::uint8_t> WriteFile(const fs::path& path, std::size_t size, std::uint8_t seed = 1)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<std::uint8_t>(seed + i * 13);
    }
    // The stream is a temporary, so the file is closed and complete when the statement ends.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void SetModifiedSeconds(const fs::path& path, std::int64_t seconds)
{
    // The first entry is the access time and the second the modified time; both get whole seconds.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(FileBrowserTest, TheHomeFolderComesFromHomeOrThePasswordDatabase)
{
    {
        // HOME is taken as it stands and becomes the first root, ahead of "/".
        ScopedVariable home("HOME", "/some/where");
        EXPECT_EQ(ResolveFileBrowserHomeDirectory(), fs::path("/some/where"));
        const std::vector<fs::path> roots = EnumerateFileBrowserRoots();
        ASSERT_GE(roots.size(), 2u);
        EXPECT_EQ(roots[0], fs::path("/some/where"));
        EXPECT_EQ(roots[1], fs::path("/"));
    }
    {
        ScopedVariable home("HOME", "");
        // A HOME that is set but empty gives an empty path; the password database is consulted
        // only when the variable is unset.
        EXPECT_EQ(ResolveFileBrowserHomeDirectory(), fs::path());
    }
    {
        ScopedVariable home("HOME", nullptr);
        const passwd* entry = ::getpwuid(::getuid());
        const fs::path expected =
            entry != nullptr && entry->pw_dir != nullptr ? fs::path(entry->pw_dir) : fs::path("/");
        EXPECT_EQ(ResolveFileBrowserHomeDirectory(), expected);
    }
}

TEST(FileBrowserTest, RootsListMountedFolders)
{
    // Whatever is mounted here, every root after the first two is a folder (or a link
    // to one) directly inside one of the mount parents.
    const std::vector<fs::path> roots = EnumerateFileBrowserRoots();
    for (std::size_t i = 2; i < roots.size(); ++i)
    {
        SCOPED_TRACE(roots[i].string());
        const fs::path parent = roots[i].parent_path();
        EXPECT_TRUE(parent == "/Volumes" || parent == "/media" || parent == "/run/media");
        EXPECT_TRUE(fs::is_directory(roots[i]));
    }
}

TEST(FileBrowserTest, HiddenMeansALeadingDotInTheName)
{
    // Only the last part of the path counts: a hidden parent doesn't hide "b", and a trailing
    // slash leaves an empty name. ".." starts with a dot, so it counts as hidden.
    const std::pair<const char*, bool> cases[] = {
        {"/home/a/.config", true}, {"/home/a/config", false}, {".profile", true},
        {"/home/.a/b", false},     {"/home/a/", false},       {"", false},
        {"/home/a/b.c", false},    {"/home/a/..", true},
    };
    for (const auto& [path, hidden] : cases)
    {
        EXPECT_EQ(IsFileBrowserHidden(path), hidden) << path;
    }
}

TEST(FileBrowserTest, ModifiedTimeFollowsLinksAndIsZeroOnFailure)
{
    TemporaryFolder folder;
    const fs::path file = folder.Path() / "file";
    WriteFile(file, 1);
    SetModifiedSeconds(file, 1700000000);
    // The link itself gets the current time when created, so reading 1700000000 through it shows
    // that the target's time is used.
    fs::create_symlink(file, folder.Path() / "link");

    EXPECT_EQ(FileBrowserModifiedTime(file), 1700000000);
    EXPECT_EQ(FileBrowserModifiedTime(folder.Path() / "link"), 1700000000);
    EXPECT_EQ(FileBrowserModifiedTime(folder.Path() / "missing"), 0);
    EXPECT_EQ(FileBrowserModifiedTime({}), 0);
}

class FileBrowserThumbnailTest : public ::testing::Test
{
protected:
    // Points the cache at a folder inside the temporary one, which doesn't exist until a test
    // stores something in it.
    FileBrowserThumbnailTest() : cache_("XDG_CACHE_HOME", (folder_.Path() / "cache").c_str()) {}

    std::vector<std::uint8_t> Thumbnail(const fs::path& path, std::uint32_t size = 256)
    {
        return ReadFileBrowserThumbnail(path.wstring(), size);
    }

    // Must be declared before cache_, whose initializer uses its path; members are built in this
    // order and destroyed in reverse.
    TemporaryFolder folder_;
    ScopedVariable cache_;
};

TEST_F(FileBrowserThumbnailTest, ImageFilesFallBackToTheirOwnBytes)
{
    // The bytes are a pattern and no real picture, so the fallback must go by the extension and
    // hand the file back undecoded. The .JPG file shows that upper case is accepted.
    const fs::path png = folder_.Path() / "picture.png";
    const std::vector<std::uint8_t> pngBytes = WriteFile(png, 1000);
    const fs::path jpg = folder_.Path() / "image.JPG";
    const std::vector<std::uint8_t> jpgBytes = WriteFile(jpg, 2000, 5);
    WriteFile(folder_.Path() / "scan.tiff", 1000);
    WriteFile(folder_.Path() / "empty.gif", 0);
    WriteFile(folder_.Path() / "notes.txt", 10);

    EXPECT_EQ(Thumbnail(png), pngBytes);
    // 32 and 512 are the smallest and largest sizes accepted; 31 and 513 are refused below. The
    // size doesn't change the bytes of the fallback.
    EXPECT_EQ(Thumbnail(png, 32), pngBytes);
    EXPECT_EQ(Thumbnail(png, 512), pngBytes);
    EXPECT_EQ(Thumbnail(jpg), jpgBytes);
    for (const char* extension : {".jpeg", ".webp", ".bmp", ".gif"})
    {
        const fs::path file = folder_.Path() / (std::string("other") + extension);
        EXPECT_EQ(Thumbnail(file), WriteFile(file, 10)) << extension;
    }

    struct Case
    {
        const char* label;
        std::wstring path;
        std::uint32_t size;
    };
    // Every refusal looks the same to the caller: an empty result. The size cases use a picture
    // that works at other sizes, so the size alone causes the refusal.
    const Case cases[] = {
        {"size 31", png.wstring(), 31},
        {"size 513", png.wstring(), 513},
        {"relative path", L"picture.png", 256},
        {"empty path", L"", 256},
        {"path too long", L"/" + std::wstring(32768, L'a') + L".png", 256},
        {"not Unicode", L"/a" + std::wstring(1, static_cast<wchar_t>(0xD800)) + L".png", 256},
        {"other format", (folder_.Path() / "scan.tiff").wstring(), 256},
        {"not an image", (folder_.Path() / "notes.txt").wstring(), 256},
        {"empty file", (folder_.Path() / "empty.gif").wstring(), 256},
        {"missing file", (folder_.Path() / "missing.png").wstring(), 256},
        {"a folder", (folder_.Path()).wstring() + L"/", 256},
    };
    for (const auto& item : cases)
    {
        EXPECT_TRUE(ReadFileBrowserThumbnail(item.path, item.size).empty()) << item.label;
    }
}

// The limit is inclusive: 16777216 bytes are returned in full, and one byte more gives nothing.
TEST_F(FileBrowserThumbnailTest, FilesAboveSixteenMebibytesAreNotRead)
{
    const fs::path exact = folder_.Path() / "exact.png";
    EXPECT_EQ(Thumbnail(exact), WriteFile(exact, 16 * 1024 * 1024));
    const fs::path large = folder_.Path() / "large.png";
    WriteFile(large, 16 * 1024 * 1024 + 1);
    EXPECT_TRUE(Thumbnail(large).empty());
}

TEST_F(FileBrowserThumbnailTest, ANamedPipeWithAnImageNameGivesNothingAndDoesNotHang)
{
    const fs::path pipe = folder_.Path() / "stuck.png";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opening a pipe for reading normally waits for a writer, so the call runs on another thread
    // where the test can notice that it hangs.
    auto thumbnail = std::async(std::launch::async, [&] { return Thumbnail(pipe); });
    // The limit is generous, so a slow machine isn't mistaken for a blocked read.
    if (thumbnail.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
    {
        // Release the reader blocked in the open, so the test can end.
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
        ::close(writer);
        ADD_FAILURE() << "reading the thumbnail of a named pipe blocked";
    }
    EXPECT_TRUE(thumbnail.get().empty());
}

// ---- The desktop's thumbnail cache --------------------------------------------------

std::string Md5Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string out;
    // Two hex digits and the terminating NUL that snprintf writes.
    char pair[3];
    for (unsigned int i = 0; i < length; ++i)
    {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        out += pair;
    }
    return out;
}

// Writes a chunk as PNG lays it out: length, type, data, checksum. The length counts the data
// alone, while the checksum covers type and data, so the empty IEND chunk has length 0 but still a
// real checksum.
void AppendChunk(std::string& png, const char* type, const std::string& data)
{
    const auto length = static_cast<std::uint32_t>(data.size());
    // PNG stores numbers with the highest byte first, so the shift runs from 24 down to 0.
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        png.push_back(static_cast<char>((length >> shift) & 0xff));
    }
    const std::string body = std::string(type, 4) + data;
    png += body;
    const uLong crc = ::crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        png.push_back(static_cast<char>((crc >> shift) & 0xff));
    }
}

// A PNG-shaped file with the thumbnail text chunks of the cache; `marker` tells them
// apart.
std::vector<std::uint8_t> CachedThumbnail(std::optional<std::int64_t> modified, const std::string& marker)
{
    std::string png = "\x89PNG\r\n\x1a\n";
    // The explicit length of 13 keeps the zero bytes, where a plain literal would end at once. The
    // fields say 1 by 1 pixel, 8 bits a channel, colour with alpha.
    AppendChunk(png, "IHDR", std::string("\0\0\0\1\0\0\0\1\x08\x06\0\0\0", 13));
    AppendChunk(png, "tEXt", std::string("Software\0", 9) + marker);
    // Without a time the chunk is left out altogether, giving the untimed thumbnail that must be
    // refused. In a text chunk a NUL separates the key from the value, hence the length 13 for a
    // 12-letter key.
    if (modified)
    {
        AppendChunk(png, "tEXt", std::string("Thumb::MTime\0", 13) + std::to_string(*modified));
    }
    // Not real image data, so the result can be compared byte for byte but not decoded.
    AppendChunk(png, "IDAT", "pixels");
    AppendChunk(png, "IEND", "");
    return std::vector<std::uint8_t>(png.begin(), png.end());
}

void StoreInCache(const fs::path& cache, const char* folder, const std::string& uri,
                  const std::vector<std::uint8_t>& png)
{
    // Gives a path such as thumbnails/normal/<32 hex digits>.png. Storing again under the same
    // folder and URI replaces the earlier picture.
    const fs::path file = cache / "thumbnails" / folder / (Md5Hex(uri) + ".png");
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

TEST_F(FileBrowserThumbnailTest, ACurrentCachedThumbnailIsPreferred)
{
    const fs::path cache = folder_.Path() / "cache";
    // The space and the '#' have to be escaped as %20 and %23 in the URI; a different spelling
    // gives another MD5 and the cached file isn't found.
    const fs::path media = folder_.Path() / "my clip #1.mov";
    WriteFile(media, 100);
    SetModifiedSeconds(media, 1600000000);
    // The cache is keyed by the escaped file URI.
    const std::string uri = "file://" + folder_.Path().string() + "/my%20clip%20%231.mov";

    // A .mov file has no fallback to its own bytes, so whatever is returned later must come from
    // the cache.
    EXPECT_TRUE(Thumbnail(media).empty());

    const auto normal = CachedThumbnail(1600000000, "normal");
    const auto large = CachedThumbnail(1600000000, "large");
    StoreInCache(cache, "normal", uri, normal);
    StoreInCache(cache, "large", uri, large);
    // The smallest picture that is large enough, else the largest smaller one.
    EXPECT_EQ(Thumbnail(media, 64), normal);
    // A request for 128 is still met by the normal picture, and 200 needs the large one. At 512
    // neither is big enough, so the large one is used.
    EXPECT_EQ(Thumbnail(media, 128), normal);
    EXPECT_EQ(Thumbnail(media, 200), large);
    EXPECT_EQ(Thumbnail(media, 512), large);

    // A thumbnail of an older version of the file is stale; one without a time is not
    // trusted either.
    SetModifiedSeconds(media, 1600000001);
    // A difference of one second makes both stored pictures stale.
    EXPECT_TRUE(Thumbnail(media).empty());
    // Replaces the large picture; the normal one still carries the old time, so neither can be
    // used.
    StoreInCache(cache, "large", uri, CachedThumbnail(std::nullopt, "untimed"));
    EXPECT_TRUE(Thumbnail(media).empty());
}

TEST_F(FileBrowserThumbnailTest, AStaleCachedThumbnailFallsBackToTheFile)
{
    const fs::path cache = folder_.Path() / "cache";
    const fs::path picture = folder_.Path() / "photo.png";
    const std::vector<std::uint8_t> bytes = WriteFile(picture, 500);
    SetModifiedSeconds(picture, 1500000000);
    const std::string uri = "file://" + picture.string();

    StoreInCache(cache, "large", uri, CachedThumbnail(1400000000, "stale"));
    // Unlike the clip above, a picture has its own bytes to fall back on when the cached time
    // doesn't match.
    EXPECT_EQ(Thumbnail(picture), bytes);
    const auto current = CachedThumbnail(1500000000, "current");
    StoreInCache(cache, "large", uri, current);
    // Once the times agree, the cached picture wins over the file's own bytes.
    EXPECT_EQ(Thumbnail(picture), current);
}

} // namespace
