// The session's one sound effects player: made on first use, reached by the host's
// sound effects commands, stopped before the mix graph it plays on.

#include "runtime/session/ApplicationSession.h"

#include "runtime/core/CoreSession.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/sound/SoundEffectsSession.h"

#include <utility>

namespace Orvex::Native::Runtime
{

// The mutex keeps two first callers from making two players. The result is null while the core
// session or the audio graph is missing; a later call tries again. Once destruction has begun no
// new player is made, so one that was shut down does not come back.
std::shared_ptr<SoundEffects::Session> ApplicationSession::AcquireSoundEffects()
{
    std::lock_guard lock(soundEffectsMutex);
    if (!soundEffects && CoreSession() != nullptr && AudioGraph() != nullptr && !IsDestroying())
    {
        soundEffects = std::make_shared<SoundEffects::Session>(*CoreSession(), *AudioGraph());
    }
    return soundEffects;
}

RuntimeResult ApplicationSession::ExecuteSoundEffectsCommand(const SoundEffects::SoundEffectsRequest& request,
                                                             std::wstring& result)
{
    // This shared copy keeps the player alive during the command, even if ShutdownSoundEffects
    // drops the session's own pointer meanwhile.
    const std::shared_ptr<SoundEffects::Session> player = AcquireSoundEffects();
    if (!player)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"sfx.native.playback.5c06120125"));
    }
    return player->Execute(request, result);
}

RuntimeResult ApplicationSession::ExecuteScopedTransitionSound(std::uint32_t family,
                                                               const SoundEffects::SoundEffectsRequest& request,
                                                               std::wstring& result)
{
    const std::shared_ptr<SoundEffects::Session> player = AcquireSoundEffects();
    // The family is checked before the cast below, so only 0, 1 and 2 reach the player as an enum
    // value.
    if (!player || family > 2)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"sfx.native.playback.5c06120125"));
    }
    return player->ExecuteTransitionSound(static_cast<Core::SoundEffects::TransitionSoundFamily>(family), request,
                                          result);
}

namespace
{

// The active collection has a sound effects document once this text setting is set.
bool HasSoundEffectsDocument(Core::CoreSession& core)
{
    Core::SettingValue value;
    // A failed read, a value of another kind and an empty text all count as having no document.
    return core.GetSettingValue(L"soundEffects.collection", value).Succeeded() &&
           value.kind == Core::SettingValueKind::Text && !value.textValue.empty();
}

} // namespace

// The document is checked before the player is acquired, so merely asking does not create a player
// for a collection without sound effects.
bool ApplicationSession::HasTransitionSound(const std::wstring& context)
{
    if (context.empty() || CoreSession() == nullptr || AudioGraph() == nullptr ||
        !HasSoundEffectsDocument(*CoreSession()))
    {
        return false;
    }
    const std::shared_ptr<SoundEffects::Session> player = AcquireSoundEffects();
    return player && player->HasTransitionSound(context);
}

// A transition sound is optional: with no context and no fallback, no document or no player, the
// call succeeds without playing. Only the player itself can report a failure.
RuntimeResult ApplicationSession::PlayTransitionSound(const std::wstring& context, const std::wstring& fallback)
{
    if ((context.empty() && fallback.empty()) || CoreSession() == nullptr || AudioGraph() == nullptr ||
        !HasSoundEffectsDocument(*CoreSession()))
    {
        return RuntimeOk();
    }
    const std::shared_ptr<SoundEffects::Session> player = AcquireSoundEffects();
    return player ? player->PlayTransition(context, fallback) : RuntimeOk();
}

// Reads the pointer directly instead of calling AcquireSoundEffects, because a player that was
// never made has nothing to update. The call to it runs outside the mutex.
void ApplicationSession::SynchronizeSoundEffectsCollection()
{
    std::shared_ptr<SoundEffects::Session> player;
    {
        std::lock_guard lock(soundEffectsMutex);
        player = soundEffects;
    }
    if (player)
    {
        player->CollectionChanged();
    }
}

void ApplicationSession::ShutdownSoundEffects() noexcept
{
    std::shared_ptr<SoundEffects::Session> player;
    {
        std::lock_guard lock(soundEffectsMutex);
        // Moving the pointer out leaves the member null, so a second shutdown does nothing. Stop
        // runs after the mutex is released and does not block callers that are acquiring the
        // player.
        player = std::move(soundEffects);
    }
    if (player)
    {
        player->Stop();
    }
}

} // namespace Orvex::Native::Runtime
