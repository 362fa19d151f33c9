/*
 * Turns speech model snapshots into the plain descriptors handed across the tools interface, and
 * releases them again. A descriptor carries a private copy of its snapshot in `owner`, and a list
 * descriptor carries the array its `models` pointer refers to. Each populate call therefore has to
 * be paired with the dispose function of the same kind. Both populate functions build the result
 * apart and write to the output only when nothing can fail any more.
 */
#include "tools/src/speech/SpeechDescriptors.h"

#include "foundation/text/Paths.h"
#include "tools/src/FfmpegToolRunner.h"
#include "tools/src/ToolsAbiStatus.h"

#include <cstring>
#include <memory>

namespace Orvex::Native::Tools
{

namespace
{

std::wstring PathText(const std::filesystem::path& path)
{
    return Orvex::Native::Core::Paths::ToWideText(path);
}

OrvexToolsOwnedString StatusText(const std::wstring& key, const std::wstring& message)
{
    return MakeStatusTextString(Media::ResolveToolUiText(key, message));
}

// Keeps the value within the range 1 to 3: 3 stays 3, while 0 or 4 becomes 1, the value of Fast.
std::uint32_t EngineOf(Speech::SpeechEngine engine) noexcept
{
    const auto value = static_cast<std::uint32_t>(engine);
    return value >= 1 && value <= 3 ? value : 1;
}

// Values outside 1 to 5 are reported as 2.
std::uint32_t ModelStateOf(Speech::SpeechModelState state) noexcept
{
    const auto value = static_cast<std::uint32_t>(state);
    return value >= 1 && value <= 5 ? value : 2;
}

// Must name every owned string that PopulateSpeechModelDescriptor fills. A string field added
// there but not here would not be released.
constexpr std::initializer_list<OrvexToolsOwnedString OrvexToolsSpeechModelDescriptor::*> kModelTexts = {
    &OrvexToolsSpeechModelDescriptor::modelId,      &OrvexToolsSpeechModelDescriptor::displayName,
    &OrvexToolsSpeechModelDescriptor::language,     &OrvexToolsSpeechModelDescriptor::languageCodes,
    &OrvexToolsSpeechModelDescriptor::modelType,    &OrvexToolsSpeechModelDescriptor::quality,
    &OrvexToolsSpeechModelDescriptor::speed,        &OrvexToolsSpeechModelDescriptor::fileType,
    &OrvexToolsSpeechModelDescriptor::version,      &OrvexToolsSpeechModelDescriptor::installPath,
    &OrvexToolsSpeechModelDescriptor::statusText};

} // namespace

// Also works on a partly filled descriptor, provided it started out zeroed. Zeroing it at the end
// clears `owner`, so a second call does not delete the snapshot twice.
void DisposeSpeechModelDescriptor(OrvexToolsSpeechModelDescriptor* model) noexcept
{
    if (model == nullptr)
    {
        return;
    }
    for (const auto field : kModelTexts)
    {
        DisposeOwnedToolsString(&(model->*field));
    }
    // The cast must name the exact type allocated in PopulateSpeechModelDescriptor, because
    // `owner` does not carry its type.
    delete static_cast<Speech::SpeechModelSnapshot*>(model->owner);
    std::memset(model, 0, sizeof(*model));
}

// On an exception `out` keeps its old content. On success it is overwritten without being
// disposed, so a descriptor that is still in use must be disposed first.
void PopulateSpeechModelDescriptor(const Speech::SpeechModelSnapshot& snapshot, OrvexToolsSpeechModelDescriptor& out)
{
    OrvexToolsSpeechModelDescriptor filled{};
    try
    {
        // The strings are made from this copy, so the descriptor does not depend on how long the
        // caller's snapshot lives.
        auto owner = std::make_unique<Speech::SpeechModelSnapshot>(snapshot);
        filled.size = sizeof(filled);
        filled.modelId = MakeOwnedToolsString(owner->id);
        filled.displayName = MakeOwnedToolsString(owner->displayName);
        filled.engine = EngineOf(owner->engine);
        filled.language = MakeOwnedToolsString(owner->language);
        filled.languageCodes = MakeOwnedToolsString(owner->languageCodes);
        filled.modelType = MakeOwnedToolsString(owner->modelType);
        filled.quality = MakeOwnedToolsString(owner->quality);
        filled.speed = MakeOwnedToolsString(owner->speed);
        filled.fileType = MakeOwnedToolsString(owner->fileType);
        filled.version = MakeOwnedToolsString(owner->version);
        filled.installPath = MakeOwnedToolsString(PathText(owner->installedPath));
        filled.sizeBytes = owner->sizeBytes;
        filled.state = ModelStateOf(owner->state);
        filled.recommended = owner->recommended ? 1 : 0;
        filled.progressPercent = owner->progressPercent;
        filled.statusText = StatusText(owner->messageKey, owner->message);
        // Ownership passes over last. If an earlier step throws, the unique_ptr frees the copy and
        // `filled.owner` is still null, so the dispose call below does not delete it again.
        filled.owner = owner.release();
    }
    catch (...)
    {
        DisposeSpeechModelDescriptor(&filled);
        throw;
    }
    out = filled;
}

// The owner of a list: the array its descriptor points into.
struct OwnedSpeechModelList
{
    std::vector<OrvexToolsSpeechModelDescriptor> models;
};

void PopulateSpeechModelListDescriptor(const std::vector<Speech::SpeechModelSnapshot>& models,
                                       OrvexToolsSpeechModelListDescriptor& out)
{
    auto owner = std::make_unique<OwnedSpeechModelList>();
    // Sized once, before filling: the new elements are zeroed, and the array does not move after
    // `out.models` points to it.
    owner->models.resize(models.size());
    try
    {
        for (std::size_t i = 0; i < models.size(); ++i)
        {
            PopulateSpeechModelDescriptor(models[i], owner->models[i]);
        }
    }
    catch (...)
    {
        // If the third of three models fails, the first two are released here and the third is
        // still zeroed. Destroying the vector alone would not release what the descriptors own.
        for (OrvexToolsSpeechModelDescriptor& model : owner->models)
        {
            DisposeSpeechModelDescriptor(&model);
        }
        throw;
    }
    out.size = sizeof(out);
    out.count = static_cast<std::uint32_t>(owner->models.size());
    // An empty list has a null pointer and a count of 0, but it still has an owner and must be
    // disposed like any other.
    out.models = owner->models.empty() ? nullptr : owner->models.data();
    out.owner = owner.release();
}


// The elements are released before the array that holds them. Pointers taken from `models` are
// dead afterwards, and a second call finds a null owner and only zeroes the list again.
void DisposeSpeechModelListDescriptor(OrvexToolsSpeechModelListDescriptor* list) noexcept
{
    if (list == nullptr)
    {
        return;
    }
    auto* owner = static_cast<OwnedSpeechModelList*>(list->owner);
    if (owner != nullptr)
    {
        for (OrvexToolsSpeechModelDescriptor& model : owner->models)
        {
            DisposeSpeechModelDescriptor(&model);
        }
        delete owner;
    }
    std::memset(list, 0, sizeof(*list));
}

} // namespace Orvex::Native::Tools
