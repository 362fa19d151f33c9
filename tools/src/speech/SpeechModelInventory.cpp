/*
 * Joins the speech catalog with the disk and the running operation into one snapshot per record.
 * Each snapshot starts from catalog data as not installed; then either the running operation's
 * progress is laid over it, or a path found on disk turns it into an installed or unsupported
 * entry. The operation is checked first, so a matching record is not probed on disk. The installed
 * listing filters the full one, after a quick folder check that can spare the catalog call.
 */
#include "tools/src/speech/SpeechModelInventory.h"

#include "tools/src/speech/SpeechModelLocations.h"

#include <system_error>

namespace Orvex::Native::Tools::Speech
{
namespace
{

namespace fs = std::filesystem;

// Text and key are set together so that a snapshot cannot pair one message with the key of
// another.
void SetMessage(SpeechModelSnapshot& snapshot, std::wstring_view message, std::wstring_view key)
{
    snapshot.message = message;
    snapshot.messageKey = key;
}

// A regular file's size, or the sum of the regular files below a folder (unreadable
// folders skipped; a walk error keeps the sum so far); 0 for anything else.
std::uint64_t MeasureInstalledSize(const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error)
    {
        return 0;
    }
    if (fs::is_regular_file(status))
    {
        const std::uintmax_t size = fs::file_size(path, error);
        // A failed size query returns the largest value of its type, so the error must be checked
        // before the number is used.
        return error ? 0 : static_cast<std::uint64_t>(size);
    }
    if (!fs::is_directory(status))
    {
        return 0;
    }
    std::uint64_t total = 0;
    fs::recursive_directory_iterator walk(path, fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error))
    {
        // Each entry has its own error code: a file that cannot be read adds 0, while the loop's
        // code, which ends the walk, stays untouched.
        std::error_code entryError;
        if (fs::is_regular_file(walk->path(), entryError))
        {
            const std::uintmax_t size = fs::file_size(walk->path(), entryError);
            total += entryError ? 0 : static_cast<std::uint64_t>(size);
        }
    }
    return total;
}

SpeechModelSnapshot CatalogSnapshot(const SpeechCatalogModel& record)
{
    SpeechModelSnapshot snapshot;
    snapshot.id = record.id;
    snapshot.displayName = record.displayName;
    snapshot.engine = record.engine;
    snapshot.language = record.language;
    snapshot.languageCodes = record.languageCodes;
    snapshot.modelType = record.modelType;
    snapshot.quality = record.quality;
    snapshot.speed = record.speed;
    snapshot.fileType = record.fileType;
    snapshot.version = record.version;
    snapshot.recommended = record.recommended;
    snapshot.sizeBytes = CatalogSizeBytes(record.sizeMb);
    snapshot.state = SpeechModelState::NotInstalled;
    snapshot.progressPercent = 0;
    // The address decides the wording alone; the state is not installed in both cases.
    if (!record.downloadUrl.empty())
    {
        SetMessage(snapshot, L"Download or import this speech model.", L"native.3256fd956add175b");
    }
    else
    {
        SetMessage(snapshot, L"Bundled speech model is not present.", L"native.a28ac290a8dd96ca");
    }
    return snapshot;
}

// Expects a snapshot that CatalogSnapshot filled from the same record, and replaces its path,
// state, message and, where measured, its size.
void ApplyInstalled(SpeechModelSnapshot& snapshot, const SpeechCatalogModel& record, fs::path path)
{
    // Fast models keep the catalog size, which spares a walk through their folder tree on each
    // listing.
    if (record.engine != SpeechEngine::Fast)
    {
        const std::uint64_t measured = MeasureInstalledSize(path);
        // A measured 0 can mean a failed query, so the catalog size stays as the better answer.
        if (measured != 0)
        {
            snapshot.sizeBytes = measured;
        }
    }
    // Must run before the move on the next line, which leaves `path` without a dependable value.
    const bool supported = HasSupportedSmartExtension(path);
    snapshot.installedPath = std::move(path);
    // Fast comes before the extension test because its path is a folder, whose name says nothing
    // about support.
    if (record.engine == SpeechEngine::Fast)
    {
        snapshot.state = SpeechModelState::Installed;
        SetMessage(snapshot, L"Fast speech model is installed.", L"native.6fb6d6f896c608f6");
    }
    else if (!supported)
    {
        // FindSmartModelFile returns supported extensions only, so this is reached for the
        // built-in model, which InstalledModelPath accepts by existence alone.
        snapshot.state = SpeechModelState::Unsupported;
        SetMessage(snapshot, L"Smart speech model file type is not supported.", L"native.8473d2362cc94e94");
    }
    else
    {
        snapshot.state = SpeechModelState::Installed;
        if (record.engine == SpeechEngine::Assistant)
        {
            SetMessage(snapshot, L"Assistant model is installed.", L"assistant.model.installed");
        }
        else if (IsBuiltInModel(record))
        {
            SetMessage(snapshot, L"Bundled smart speech model is installed.", L"native.4d12fe7bd0847b9a");
        }
        else
        {
            SetMessage(snapshot, L"Smart speech model is installed.", L"native.9521841061c5838f");
        }
    }
}

} // namespace

std::uint64_t CatalogSizeBytes(double sizeMb) noexcept
{
    // Written as a negation so that NaN, which fails every ordering comparison, also gives 0.
    if (!(sizeMb > 0))
    {
        return 0;
    }
    // For example, 1.5 gives 1,572,864.
    const double bytes = sizeMb * 1024.0 * 1024.0;
    // 2^64: the largest size a record can carry.
    if (bytes >= 18446744073709551616.0)
    {
        // Converting a double outside the integer's range is undefined, so it is capped before the
        // cast. A catalog size of 17,592,186,044,416 (2^44) is the first to land here.
        return UINT64_MAX;
    }
    return static_cast<std::uint64_t>(bytes);
}

SpeechModelInventory::SpeechModelInventory(fs::path dataRoot, fs::path builtInModelFile, SpeechCatalogSource catalog)
    : dataRoot_(std::move(dataRoot)), builtInModelFile_(std::move(builtInModelFile)), catalog_(std::move(catalog))
{
}

std::vector<SpeechModelSnapshot> SpeechModelInventory::SnapshotModels(const SpeechModelOperation& active) const
{
    const SpeechCatalogModels& catalog = catalog_();
    std::vector<SpeechModelSnapshot> models;
    models.reserve(catalog.size());
    for (const SpeechCatalogModel& record : catalog)
    {
        SpeechModelSnapshot snapshot = CatalogSnapshot(record);
        // An empty id means no operation; without that test it would match a record whose own id
        // is empty.
        if (!active.modelId.empty() && TextEqualsOrdinalIgnoreCase(record.id, active.modelId))
        {
            // Disk is not consulted here, so a partly written folder is not reported as installed
            // during its own installation. The size stays the catalog's.
            snapshot.state = active.state;
            snapshot.progressPercent = active.progressPercent;
            if (active.message.empty())
            {
                // An empty operation message selects this default pair, even if the operation
                // carries a key.
                SetMessage(snapshot, L"Speech model operation is running.", L"native.3f3525fd5c824294");
            }
            else
            {
                SetMessage(snapshot, active.message, active.messageKey);
            }
        }
        else if (std::optional<fs::path> installed = InstalledModelPath(dataRoot_, builtInModelFile_, record))
        {
            ApplyInstalled(snapshot, record, std::move(*installed));
        }
        models.push_back(std::move(snapshot));
    }
    return models;
}

std::vector<SpeechModelSnapshot> SpeechModelInventory::SnapshotInstalledModels(const SpeechModelOperation& active) const
{
    // Any entry, even a stray file, passes this check; the filter below decides. The folder names
    // must match those of EngineFolder, or models in an unlisted folder vanish when the other
    // places are empty.
    const bool mayHoldModels =
        !active.modelId.empty() || PathExists(builtInModelFile_) ||
        (!dataRoot_.empty() && (DirectoryHasAnyEntry(dataRoot_ / "Models" / "Fast") ||
                                DirectoryHasAnyEntry(dataRoot_ / "Models" / "Smart") ||
                                DirectoryHasAnyEntry(dataRoot_ / "Models" / "Assistant")));
    if (!mayHoldModels)
    {
        return {};
    }
    std::vector<SpeechModelSnapshot> models = SnapshotModels(active);
    // Unsupported models and running operations stay in the list, in catalog order. An operation
    // whose state is still the default NotInstalled is dropped too.
    std::erase_if(models, [](const SpeechModelSnapshot& model) { return model.state == SpeechModelState::NotInstalled; });
    return models;
}

} // namespace Orvex::Native::Tools::Speech
