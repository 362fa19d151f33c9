#pragma once

#include "tools/src/speech/SpeechCatalog.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The speech models as the host sees them: every catalog model with its install state,
// built fresh on every call from the catalog, the model folders and the model operation
// (install or import) that runs at the time. Nothing is kept between calls; the folders
// are probed without a lock, so a listing taken while an install commits may show the
// old or the new folder.
namespace Orvex::Native::Tools::Speech
{

enum class SpeechModelState : std::uint32_t
{
    Installed = 1,
    NotInstalled = 2,
    // A Smart or Assistant model whose installed file type cannot be used.
    Unsupported = 3,
    // Also while the download is only queued.
    Downloading = 4,
    // Checking, extracting, copying, committing or importing.
    Installing = 5,
};

struct SpeechModelSnapshot
{
    std::wstring id;
    std::wstring displayName;
    SpeechEngine engine = SpeechEngine::Smart;
    std::wstring language;
    std::wstring languageCodes;
    std::wstring modelType;
    std::wstring quality;
    std::wstring speed;
    std::wstring fileType;
    std::wstring version;
    // The model folder (Fast) or file (Smart, Assistant) when installed.
    std::filesystem::path installedPath;
    // The catalog size, or what the installed Smart or Assistant files measure.
    std::uint64_t sizeBytes = 0;
    SpeechModelState state = SpeechModelState::NotInstalled;
    bool recommended = false;
    // 0 to 100 while a model operation runs.
    std::uint32_t progressPercent = 0;
    std::wstring message;
    std::wstring messageKey;
};

// A copy of the speech tool's running model operation; an empty id when none runs.
struct SpeechModelOperation
{
    std::wstring modelId;
    SpeechModelState state = SpeechModelState::NotInstalled;
    std::uint32_t progressPercent = 0;
    std::wstring message;
    std::wstring messageKey;
};

// The catalog size in bytes: mebibytes times 1,048,576, truncated; 0 when not above 0.
std::uint64_t CatalogSizeBytes(double sizeMb) noexcept;

class SpeechModelInventory
{
public:
    // `dataRoot` is the speech data folder R (models below R/"Models"); `builtInModelFile`
    // the file of the model that ships with the application.
    SpeechModelInventory(std::filesystem::path dataRoot, std::filesystem::path builtInModelFile,
                         SpeechCatalogSource catalog = ProcessSpeechCatalog());

    // One entry per catalog record, in catalog order. The model of the running operation
    // shows that operation's state, percent and message (and no installed path).
    std::vector<SpeechModelSnapshot> SnapshotModels(const SpeechModelOperation& active) const;
    // The entries of SnapshotModels that are not NotInstalled. With no operation, no
    // built-in file and empty engine folders, an empty list without asking the catalog.
    std::vector<SpeechModelSnapshot> SnapshotInstalledModels(const SpeechModelOperation& active) const;

private:
    std::filesystem::path dataRoot_;
    std::filesystem::path builtInModelFile_;
    SpeechCatalogSource catalog_;
};

} // namespace Orvex::Native::Tools::Speech
