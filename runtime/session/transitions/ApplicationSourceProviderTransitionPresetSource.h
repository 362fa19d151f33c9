#pragma once

#include "runtime/media/providers/SourceProvider.h"

namespace Orvex::Native::Core
{
class CoreSession;
}

namespace Orvex::Native::Runtime
{

// Lets source providers (a slide show's transition, for instance) read a saved scene
// transition by id from the committed workspace without holding the core session.
// Deleted (inactive) transitions are not found; any collection's are.
class ApplicationSourceProviderTransitionPresetSource final : public Providers::ISourceProviderTransitionPresetSource
{
public:
    explicit ApplicationSourceProviderTransitionPresetSource(Core::CoreSession* coreSession) noexcept;

    bool TryGetTransitionPreset(std::wstring presetId, Core::SavedSceneTransitionRecord& out) const override;

private:
    Core::CoreSession* coreSession_ = nullptr;
};

} // namespace Orvex::Native::Runtime
