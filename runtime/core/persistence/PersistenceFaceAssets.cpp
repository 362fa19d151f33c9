// Face analyses kept as files of their own beside the workspace database, named by the
// digest that ends their bytes, with a cache that lets every user of one asset id share
// one analysis object.
#include "runtime/core/persistence/FaceAnalysisAssets.h"
#include "runtime/core/persistence/PersistenceSession.h"

#include "foundation/core/RandomIdentifier.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/platform/ApplicationFolders.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace Orvex::Native::Core
{
namespace
{

// Stores face analyses as content-named files under assets/face-analysis next to the database, and
// reads and prunes them. Storing encodes the object, derives the id from the bytes, writes a
// temporary file and swaps it into place, then records the object in a cache of weak pointers.
// Loading tries that cache first and otherwise reads the file, checks its size and id, and decodes
// it. Pruning deletes files that are neither in the caller's keep set nor still in use. The three
// session methods share databaseLock_, which also guards the cache, and refuse to work while the
// connection is closed.
std::filesystem::path Folder(const std::filesystem::path& databasePath)
{
    return databasePath.parent_path() / "assets" / "face-analysis";
}

std::filesystem::path AssetFile(const std::filesystem::path& folder, std::wstring_view id)
{
    std::string name(id.begin(), id.end()); // ASCII: checked to be hexadecimal digits
    return folder / (name + ".mface");
}

// One shared answer for a closed database, a bad id and a missing or damaged file, so callers
// cannot tell these cases apart.
CoreResult Unavailable()
{
    return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.ea91e19b5ef435fa");
}

// An entry whose last owner has let go counts as absent. The caller must hold databaseLock_.
bool Alive(const std::map<std::wstring, std::weak_ptr<const Faces::Analysis>, std::less<>>& cache,
           std::wstring_view id)
{
    const auto found = cache.find(id);
    return found != cache.end() && !found->second.expired();
}

} // namespace

CoreResult PersistenceSession::StoreFaceAnalysisAsset(const std::shared_ptr<const Faces::Analysis>& analysis,
                                                      std::wstring& id)
{
    id.clear();
    if (!analysis)
    {
        return Unavailable();
    }
    std::vector<std::byte> bytes;
    try
    {
        bytes = Faces::EncodeAnalysis(*analysis);
    }
    catch (const std::exception&)
    {
        return Unavailable();
    }
    // The id depends on the bytes alone, so storing equal content again targets the same file.
    std::wstring assetId = Faces::AnalysisAssetId(bytes);

    const std::lock_guard lock(databaseLock_);
    if (!connection_.IsOpen())
    {
        return Unavailable();
    }
    std::filesystem::path temporary;
    try
    {
        const std::filesystem::path folder = Folder(databasePath_);
        std::filesystem::create_directories(folder);
        std::wstring name;
        // A random name keeps this write apart from leftovers of an earlier one, and using the
        // target folder keeps the swap on one volume.
        if (!Platform::TryCreateRandomIdentifier(L"face", name))
        {
            return Unavailable();
        }
        temporary = folder / (std::string(name.begin(), name.end()) + ".tmp");
        {
            // The inner block closes the stream before the file is swapped in. The flush comes
            // before the check so that errors in buffered writes are seen too.
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            out.flush();
            if (!out)
            {
                throw std::runtime_error("write failed");
            }
        }
        if (!::Orvex::Platform::Foundation::ReplaceFileAtomically(temporary, AssetFile(folder, assetId)).succeeded)
        {
            throw std::runtime_error("replace failed");
        }
        // Dead entries are dropped here, or the map would grow with each new id. The cache holds
        // weak pointers, so it does not keep an analysis in memory by itself.
        std::erase_if(faceAnalysisCache_, [](const auto& entry) { return entry.second.expired(); });
        faceAnalysisCache_[assetId] = analysis;
        // The id is handed out only once the file is in place, so a failed store leaves it empty.
        id = std::move(assetId);
        return CoreOk();
    }
    catch (...)
    {
        // An empty path means the failure came before a temporary file was named. The error_code
        // overload keeps a failed removal from replacing the result returned below.
        if (!temporary.empty())
        {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
        }
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.d25c4065b19ef1cb");
    }
}

CoreResult PersistenceSession::LoadFaceAnalysisAsset(std::wstring_view id,
                                                     std::shared_ptr<const Faces::Analysis>& analysis)
{
    analysis.reset();
    // The id becomes part of a file name, so its form is checked before any path is built.
    if (!Faces::IsAnalysisAssetId(id))
    {
        return Unavailable();
    }
    const std::lock_guard lock(databaseLock_);
    if (!connection_.IsOpen())
    {
        return Unavailable();
    }
    if (const auto cached = faceAnalysisCache_.find(id); cached != faceAnalysisCache_.end())
    {
        // Owners may let go on other threads without databaseLock_, so lock() tests and takes
        // ownership in one step.
        if (std::shared_ptr<const Faces::Analysis> alive = cached->second.lock())
        {
            analysis = std::move(alive);
            return CoreOk();
        }
    }
    try
    {
        std::ifstream in(AssetFile(Folder(databasePath_), id), std::ios::binary | std::ios::ate);
        if (!in)
        {
            return Unavailable();
        }
        // The stream was opened at its end, so the position is the file size. A failed tellg gives
        // -1 and falls under the lower bound. The bounds are checked before the buffer is
        // allocated.
        const std::streamoff size = in.tellg();
        if (size < static_cast<std::streamoff>(Faces::kEncodedAnalysisMinBytes) ||
            size > static_cast<std::streamoff>(Faces::kEncodedAnalysisMaxBytes))
        {
            return Unavailable();
        }
        std::vector<std::byte> bytes(static_cast<std::size_t>(size));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(bytes.data()), size);
        // Deriving the id again from the bytes read catches a file that was altered or renamed.
        if (!in || in.gcount() != size || Faces::AnalysisAssetId(bytes) != id)
        {
            return Unavailable();
        }
        auto decoded = std::make_shared<const Faces::Analysis>(Faces::DecodeAnalysis(bytes));
        // An expired entry may still sit under this id, so it is overwritten; a plain insert would
        // leave it there.
        faceAnalysisCache_.insert_or_assign(std::wstring(id), decoded);
        analysis = std::move(decoded);
        return CoreOk();
    }
    catch (...)
    {
        return Unavailable();
    }
}

CoreResult PersistenceSession::RetainFaceAnalysisAssets(const std::set<std::wstring>& keep)
{
    const std::lock_guard lock(databaseLock_);
    if (!connection_.IsOpen())
    {
        return Unavailable();
    }
    try
    {
        const std::filesystem::path folder = Folder(databasePath_);
        if (!std::filesystem::exists(folder))
        {
            return CoreOk();
        }
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
        {
            if (!entry.is_regular_file() || entry.path().extension() != ".mface")
            {
                continue;
            }
            const std::string stemText = entry.path().stem().string();
            const std::wstring stem(stemText.begin(), stemText.end());
            // Files with foreign names are left alone. The Alive test spares an analysis that
            // someone still holds even though its id is not in the keep set, such as one just
            // stored.
            if (!Faces::IsAnalysisAssetId(stem) || keep.contains(stem) || Alive(faceAnalysisCache_, stem))
            {
                continue;
            }
            // This overload throws on failure, which ends the sweep; files removed before that
            // stay removed.
            std::filesystem::remove(entry.path());
            faceAnalysisCache_.erase(stem);
        }
        return CoreOk();
    }
    catch (...)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.66680529c72c81b2");
    }
}

} // namespace Orvex::Native::Core
