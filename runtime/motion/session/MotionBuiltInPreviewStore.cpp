/*
 * Keeps rendered previews as files on disk and draws the ones it cannot find there. Obtain drives
 * the rest: KeyFor names each entry, Read fills in what is stored and still checks out, and the
 * indexes left over go through the render callback and Write. With a store, a drawing runs under
 * an EntryClaim, a file lock shared by processes and threads; entries claimed elsewhere are put
 * off to a second pass that waits for them. Nothing in the object changes after construction, so
 * calls share state through the disk alone.
 */
#include "runtime/motion/session/MotionBuiltInPreviewStore.h"

#include "foundation/security/CryptoPrimitives.h"
#include "foundation/security/EncodingHelpers.h"
#include "runtime/motion/packages/MotionTemplatePackageWriter.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <span>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace Orvex::Native::Motion
{
namespace
{

namespace fs = std::filesystem;
using Templates::BuiltInMotionTemplateDefinition;

// An entry: magic, the key's digest, the preview's length (little-endian) and digest,
// then the preview itself.
constexpr char kMagic[8] = {'O', 'R', 'V', 'X', 'P', 'R', 'V', '1'};
constexpr std::size_t kDigestSize = 32;
// This makes 8 + 32 + 8 + 32 = 80 bytes: the key's digest starts at 8, the length at 40, the
// preview's digest at 48 and the preview at 80. Read and Write both work out their offsets from
// these constants, so a change of layout has to reach both and needs another magic to turn older
// entries away.
constexpr std::size_t kHeaderSize = sizeof(kMagic) + kDigestSize + 8 + kDigestSize;
constexpr std::uint64_t kLargestPreview = 64ull << 20;
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Folders of other renderer builds nobody has written to for this long are removed.
constexpr auto kStaleRendererFolderAge = std::chrono::hours(1);

// Empty when hashing fails or gives another size, so callers may copy and compare kDigestSize
// bytes without a size check of their own.
std::optional<std::vector<std::byte>> Digest(std::span<const std::byte> bytes)
{
    std::vector<std::byte> digest;
    if (!Platform::Security::Sha256(bytes, digest).succeeded || digest.size() != kDigestSize)
    {
        return std::nullopt;
    }
    return digest;
}

std::span<const std::byte> AsBytes(const std::string& text)
{
    return std::as_bytes(std::span(text.data(), text.size()));
}

std::span<const std::byte> AsBytes(const std::vector<std::uint8_t>& bytes)
{
    return std::as_bytes(std::span(bytes.data(), bytes.size()));
}

// Hex digits are ASCII, so cutting each wide character down to a char loses nothing here; other
// text could be damaged.
std::string Narrow(const std::wstring& hex)
{
    return std::string(hex.begin(), hex.end());
}

// Turns two hex digits into one byte: "a7" gives 10 * 16 + 7 = 167. Upper-case digits, other
// characters and a length other than 64 fail. After a bad digit the vector may still hold the
// bytes before it, so it counts only on success.
bool HexToDigest(const std::string& key, std::vector<std::byte>& digest)
{
    if (key.size() != kDigestSize * 2)
    {
        return false;
    }
    digest.clear();
    for (std::size_t i = 0; i < key.size(); i += 2)
    {
        unsigned value = 0;
        for (const char c : {key[i], key[i + 1]})
        {
            const int nibble = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (nibble < 0)
            {
                return false;
            }
            value = value * 16 + static_cast<unsigned>(nibble);
        }
        digest.push_back(static_cast<std::byte>(value));
    }
    return true;
}

// An exclusive claim on drawing one entry, held through an open-file-description lock
// on one byte of the folder's claim file, so that it excludes other threads of this
// process as well as other processes. Released with the descriptor.
class EntryClaim
{
public:
    EntryClaim(const fs::path& folder, const std::vector<std::byte>& digest, bool wait)
    {
        std::error_code error;
        fs::create_directories(folder, error);
        // O_CLOEXEC keeps a program started by this process from inheriting the descriptor and
        // holding the lock beyond the claim's life.
        descriptor_ = ::open((folder / "claims").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (descriptor_ < 0)
        {
            // Nobody can claim without the file: drawing unclaimed only repeats work.
            claimed_ = true;
            return;
        }
        // The first four digest bytes pick the byte to lock. It may lie beyond the end of the
        // file, since a lock needs no data there. Entries that agree in these four bytes share a
        // slot and merely take turns.
        std::uint32_t slot = 0;
        std::memcpy(&slot, digest.data(), sizeof(slot));
        // The empty braces zero the whole struct, l_pid included, which the F_OFD commands require
        // to be 0.
        struct flock range
        {
        };
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        range.l_start = static_cast<off_t>(slot);
        range.l_len = 1;
        int status = 0;
        do
        {
            // F_OFD_SETLK returns at once when the byte is taken, while F_OFD_SETLKW sleeps until
            // it is free. A signal can interrupt the sleep without granting the lock, hence the
            // retry on EINTR.
            status = ::fcntl(descriptor_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range);
        } while (status != 0 && errno == EINTR);
        // A file system without these locks leaves every entry unclaimed: draw it.
        claimed_ = status == 0 || (errno != EAGAIN && errno != EACCES);
    }
    ~EntryClaim()
    {
        if (descriptor_ >= 0)
        {
            ::close(descriptor_);
        }
    }
    // A copy would close the same descriptor a second time and could end the claim early.
    EntryClaim(const EntryClaim&) = delete;
    EntryClaim& operator=(const EntryClaim&) = delete;

    bool Claimed() const noexcept { return claimed_; }

private:
    int descriptor_ = -1;
    bool claimed_ = false;
};

void PruneStaleRendererFolders(const fs::path& root, const fs::path& current)
{
    std::error_code error;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error))
    {
        // Errors of a single entry are kept apart from the iterator's, so a folder that cannot be
        // examined is passed over and the walk goes on.
        std::error_code entryError;
        if (it->path() == current || !it->is_directory(entryError) || entryError)
        {
            continue;
        }
        const auto written = fs::last_write_time(it->path(), entryError);
        if (!entryError && now - written > kStaleRendererFolderAge)
        {
            fs::remove_all(it->path(), entryError);
        }
    }
}

} // namespace

MotionBuiltInPreviewStore::MotionBuiltInPreviewStore(MotionBuiltInPreviewStoreConfig config, std::uint32_t width,
                                                     std::uint32_t height)
    : config_(std::move(config)), width_(width), height_(height)
{
    const std::optional<std::vector<std::byte>> identity = Digest(AsBytes(config_.RendererIdentity));
    // The first 8 digest bytes give a folder name of 16 hex digits, which separates renderer
    // identities from each other. Without a configured folder or a digest, entryFolder_ stays
    // empty, and that switches the store off in the other methods.
    if (!config_.Folder.empty() && identity)
    {
        entryFolder_ = config_.Folder / Narrow(Core::Security::HexLower(std::span(*identity).first(8)));
    }
}

fs::path MotionBuiltInPreviewStore::EntryFolder() const
{
    return entryFolder_;
}

fs::path MotionBuiltInPreviewStore::EntryPath(const std::string& key) const
{
    const fs::path folder = EntryFolder();
    // An empty path means no store: Read answers it with false and Write returns without writing.
    return folder.empty() || key.empty() ? fs::path() : folder / (key + ".preview");
}

MotionResult MotionBuiltInPreviewStore::KeyFor(const BuiltInMotionTemplateDefinition& definition,
                                               std::string& key) const
{
    key.clear();
    std::vector<Packages::PackageAssetRecord> assets;
    Packages::PackageAssetPathMap paths;
    if (const MotionResult collected = Packages::CollectDocumentImageAssets(definition.Document, assets, paths);
        collected.Failed())
    {
        return collected;
    }
    // The order and wording of this text are part of the key. Changing either gives every
    // definition another key, and the entries stored so far are no longer found.
    std::string material = "orvex built-in preview 1\n" + config_.RendererIdentity + "\n" + std::to_string(width_) +
                           "x" + std::to_string(height_) + "\n";
    material += Packages::BuildManifestJson(definition.Document, definition.Name, definition.TemplateId,
                                            static_cast<std::uint32_t>(assets.size()));
    material += "\n";
    // The path map was filled while the assets were collected, so that step has to come first.
    material += Packages::BuildProjectJson(definition.Document, definition.Name, paths);
    for (const Packages::PackageAssetRecord& asset : assets)
    {
        // Image bytes enter as a digest next to their entry name, so an edited image changes the
        // key even when the manifest and project texts stay the same.
        const std::optional<std::vector<std::byte>> bytes = Digest(AsBytes(asset.Bytes));
        if (!bytes)
        {
            return MakeLocalizedMotionResult(MotionErrorCode::CorruptData, L"native.00d5af918eebf657");
        }
        material += "\n" + asset.EntryName + " " + Narrow(Core::Security::HexLower(*bytes));
    }
    const std::optional<std::vector<std::byte>> digest = Digest(AsBytes(material));
    if (!digest)
    {
        return MakeLocalizedMotionResult(MotionErrorCode::CorruptData, L"native.00d5af918eebf657");
    }
    key = Narrow(Core::Security::HexLower(*digest));
    return OkMotionResult();
}

bool MotionBuiltInPreviewStore::Read(const std::string& key, std::vector<std::uint8_t>& png) const
{
    png.clear();
    const fs::path path = EntryPath(key);
    std::vector<std::byte> keyDigest;
    if (path.empty() || !HexToDigest(key, keyDigest))
    {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    char header[kHeaderSize];
    // The header has to carry the digest of the requested key, so an entry copied or renamed to
    // another key's file name is refused.
    if (!in || !in.read(header, kHeaderSize) || std::memcmp(header, kMagic, sizeof(kMagic)) != 0 ||
        std::memcmp(header + sizeof(kMagic), keyDigest.data(), kDigestSize) != 0)
    {
        return false;
    }
    std::uint64_t length = 0;
    // Goes from the highest byte down, because Write puts the lowest first. A length of 300 is
    // stored as 2C 01 and six zeros; the loop reaches 1, then (1 << 8) | 0x2C = 300.
    for (int i = 7; i >= 0; --i)
    {
        length = (length << 8) | static_cast<unsigned char>(header[sizeof(kMagic) + kDigestSize + i]);
    }
    // Checked before the allocation, so a damaged length cannot ask for more than 67,108,864
    // bytes, and one below 8 could not hold the signature compared further down.
    if (length < sizeof(kPngSignature) || length > kLargestPreview)
    {
        return false;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    // The preview has to end exactly where the file does: a short read fails, and so does one
    // extra byte.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length)) ||
        in.peek() != std::ifstream::traits_type::eof())
    {
        return false;
    }
    const std::optional<std::vector<std::byte>> digest = Digest(AsBytes(bytes));
    if (!digest || std::memcmp(digest->data(), header + kHeaderSize - kDigestSize, kDigestSize) != 0 ||
        std::memcmp(bytes.data(), kPngSignature, sizeof(kPngSignature)) != 0)
    {
        return false;
    }
    // The output is filled only after all checks have passed; on every false return it is empty.
    png = std::move(bytes);
    return true;
}

void MotionBuiltInPreviewStore::Write(const std::string& key, const std::vector<std::uint8_t>& png) const
{
    const fs::path path = EntryPath(key);
    std::vector<std::byte> keyDigest;
    const std::optional<std::vector<std::byte>> digest = Digest(AsBytes(png));
    if (path.empty() || !HexToDigest(key, keyDigest) || !digest)
    {
        return;
    }
    std::error_code error;
    if (!fs::is_directory(path.parent_path(), error))
    {
        fs::create_directories(path.parent_path(), error);
        PruneStaleRendererFolders(config_.Folder, path.parent_path());
    }
    std::vector<std::uint8_t> entry(kHeaderSize + png.size());
    std::uint8_t* out = entry.data();
    std::memcpy(out, kMagic, sizeof(kMagic));
    std::memcpy(out + sizeof(kMagic), keyDigest.data(), kDigestSize);
    const std::uint64_t length = png.size();
    for (std::size_t i = 0; i < 8; ++i)
    {
        out[sizeof(kMagic) + kDigestSize + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    std::memcpy(out + kHeaderSize - kDigestSize, digest->data(), kDigestSize);
    std::memcpy(out + kHeaderSize, png.data(), png.size());
    static_cast<void>(Packages::WriteAtomicBytes(path, entry));
}

MotionResult MotionBuiltInPreviewStore::Obtain(const std::vector<const BuiltInMotionTemplateDefinition*>& definitions,
                                               const Renderer& render,
                                               std::vector<std::vector<std::uint8_t>>& previews) const
{
    previews.assign(definitions.size(), {});
    const fs::path folder = EntryFolder();
    std::vector<std::string> keys(definitions.size());
    std::vector<std::size_t> missing;
    for (std::size_t i = 0; i < definitions.size(); ++i)
    {
        // Keys are worked out even without a store, so a package that cannot be assembled is
        // reported in both cases.
        if (const MotionResult keyed = KeyFor(*definitions[i], keys[i]); keyed.Failed())
        {
            return keyed;
        }
        if (folder.empty())
        {
            keys[i].clear();
        }
        if (keys[i].empty() || !Read(keys[i], previews[i]))
        {
            missing.push_back(i);
        }
    }
    // Draws one entry under its claim; another process may have stored it meanwhile.
    const auto draw = [&](std::size_t i) -> MotionResult
    {
        // This second lookup also serves a definition listed twice: its later turn finds what the
        // earlier one wrote instead of drawing again.
        if (!keys[i].empty() && Read(keys[i], previews[i]))
        {
            return OkMotionResult();
        }
        const MotionResult drawn = render(definitions[i]->Document, previews[i]);
        if (!drawn.Failed() && !keys[i].empty())
        {
            Write(keys[i], previews[i]);
        }
        return drawn;
    };
    // First the entries nobody else is drawing, then a wait for the others.
    std::vector<std::size_t> deferred;
    for (const std::size_t i : missing)
    {
        std::vector<std::byte> digest;
        if (keys[i].empty() || !HexToDigest(keys[i], digest))
        {
            if (const MotionResult drawn = draw(i); drawn.Failed())
            {
                return drawn;
            }
            continue;
        }
        // The claim ends with each turn of the loop, so a caller holds at most one at a time. Two
        // callers waiting for each other's entries therefore cannot block each other for good.
        const EntryClaim claim(folder, digest, false);
        if (!claim.Claimed())
        {
            deferred.push_back(i);
            continue;
        }
        if (const MotionResult drawn = draw(i); drawn.Failed())
        {
            return drawn;
        }
    }
    for (const std::size_t i : deferred)
    {
        std::vector<std::byte> digest;
        // The result can be ignored: a key gets into the deferred list only after it was converted
        // in the first pass.
        HexToDigest(keys[i], digest);
        const EntryClaim claim(folder, digest, true);
        // If the earlier holder stored the entry, draw reads it. If it failed or exited, its lock
        // is gone and the entry is drawn here.
        if (const MotionResult drawn = draw(i); drawn.Failed())
        {
            return drawn;
        }
    }
    return OkMotionResult();
}

} // namespace Orvex::Native::Motion
