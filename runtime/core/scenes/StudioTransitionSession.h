#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/scenes/SourcePresentation.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Orvex::Native::Core
{

// Numbered like SceneTransitionKind; each kind has its own longest duration.
enum class StudioTransitionKind : std::int32_t
{
    Cut = 1,
    Fade = 2,
    Swipe = 3,
    Slide = 4,
    Move = 5,
    Stinger = 6,
    FadeToColour = 7,
    LumaWipe = 8,
    Shader = 9,
    Browser = 10,
};

// What an operation hands back for the caller to apply to the workspace; reset by
// every operation that fills it.
struct StudioTransitionCompletion
{
    bool applyScenes = false;
    // A transition ran to its end; previousProgramSceneId is set.
    bool completed = false;
    bool cancelled = false;
    std::wstring programSceneId;
    std::wstring previousProgramSceneId;

    bool operator==(const StudioTransitionCompletion&) const = default;
};

// The studio state as handed to callers.
struct StudioTransitionSnapshot
{
    bool enabled = false;
    std::uint64_t transitionSequence = 0;
    bool active = false;
    bool manual = false;
    bool available = true;
    bool autoTransitionEnabled = false;
    bool duplicateScene = false;
    bool duplicateSources = false;
    bool swapPreviewProgramScenesAfterTransition = true;
    StudioTransitionKind selectedKind = StudioTransitionKind::Fade;
    StudioTransitionKind activeKind = StudioTransitionKind::Fade;
    std::uint32_t selectedDurationMilliseconds = 300;
    std::uint32_t activeDurationMilliseconds = 300;
    double progress = 0.0;
    std::wstring previewSceneId;
    std::wstring programSceneId;
    std::wstring fromSceneId;
    std::wstring toSceneId;
    std::uint64_t revision = 0;

    bool operator==(const StudioTransitionSnapshot&) const = default;
};

// The workspace to render: the live one plus, with Duplicate Scene, the frozen program
// scenes and their records under new ids, the program scene pointing at its duplicate.
struct StudioRenderSnapshot
{
    DomainSnapshot domain;
    StudioTransitionSnapshot studio;
    // Duplicated source id to original source id.
    std::map<std::wstring, std::wstring> duplicatedSourceOrigins;
    std::unordered_map<std::wstring, std::wstring> duplicatedItemOrigins;
    // The flags of the item's source as found in the program copy.
    std::unordered_map<std::wstring, SourcePresentationFlags> duplicatedItemPresentation;
};

// Studio mode: preview and program, the one transition that may run (automatic or
// under the T-Bar) and, with Duplicate Scene, a frozen copy of the workspace taken
// when the program last changed. It never changes the workspace it is given; scene
// changes come back as a completion. No lock: the owner serialises every call.
class StudioTransitionSession
{
public:
    CoreResult EnableStudioMode(const DomainSnapshot& domain);
    CoreResult DisableStudioMode(const DomainSnapshot& domain, StudioTransitionCompletion& completion);
    CoreResult ResolvePreviewProgramScenes(const DomainSnapshot& domain, std::wstring& preview,
                                           std::wstring& program) const;
    CoreResult ConfigureOptions(const DomainSnapshot& domain, bool duplicateScene, bool duplicateSources);
    CoreResult ConfigureSelectedTransition(StudioTransitionKind kind, std::uint32_t durationMilliseconds);
    CoreResult ValidateTransitionKind(StudioTransitionKind kind) const;
    CoreResult ValidateDuration(StudioTransitionKind kind, std::uint32_t durationMilliseconds) const;
    CoreResult StartTransition(const DomainSnapshot& domain, StudioTransitionKind kind,
                               std::uint32_t durationMilliseconds, bool manual, double progress,
                               StudioTransitionCompletion& completion);
    CoreResult SetManualProgress(double progress);
    CoreResult SetAutomaticProgress(double progress);
    CoreResult ReleaseManual(StudioTransitionCompletion& completion);
    CoreResult CancelManual(StudioTransitionCompletion& completion);
    CoreResult CancelActive(StudioTransitionCompletion& completion);
    CoreResult CompleteActive(StudioTransitionCompletion& completion);
    // Ends the running transition without a completion.
    void ClearActive(bool cancelledProgress);
    void IncrementRevision();
    void CaptureProgramSnapshot(const DomainSnapshot& domain);
    void ClearProgramSnapshot();
    // Called after every saved change of the workspace; `recaptureProgram` forces a
    // fresh program copy.
    void SynchronizeDomain(const DomainSnapshot& domain, bool recaptureProgram);
    StudioTransitionSnapshot Snapshot(const DomainSnapshot& domain) const;
    // `duplicableSourceTypes`: source type values the caller lets Duplicate Sources copy.
    StudioRenderSnapshot RenderSnapshot(const DomainSnapshot& domain,
                                        const std::set<std::uint32_t>& duplicableSourceTypes) const;
    // The same into `render`, whatever it held before.
    void RenderSnapshotInto(const DomainSnapshot& domain, const std::set<std::uint32_t>& duplicableSourceTypes,
                            StudioRenderSnapshot& render) const;

    bool HasProgramSnapshot() const noexcept { return programSnapshotValid; }
    std::uint64_t ProgramSnapshotGeneration() const noexcept { return programSnapshotGeneration; }
    const DomainSnapshot& ProgramDomain() const noexcept { return programDomain; }

private:
    void EndTransition(double endProgress);
    void Complete(StudioTransitionCompletion& completion);
    void Cancel(StudioTransitionCompletion& completion);

    bool enabled = false;
    std::uint64_t transitionSequence = 0;
    bool active = false;
    bool manual = false;
    bool duplicateScene = false;
    bool duplicateSources = false;
    StudioTransitionKind selectedKind = StudioTransitionKind::Fade;
    StudioTransitionKind activeKind = StudioTransitionKind::Fade;
    std::uint32_t selectedDurationMilliseconds = 300;
    std::uint32_t activeDurationMilliseconds = 300;
    double progress = 0.0;
    std::wstring fromSceneId;
    std::wstring toSceneId;
    std::uint64_t revision = 0;
    std::uint64_t programSnapshotGeneration = 0;
    bool programSnapshotValid = false;
    std::wstring programCollectionId;
    std::wstring programLayoutId;
    std::wstring programSceneId;
    DomainSnapshot programDomain;
};

// The id of the collection's first active layout, or empty.
std::wstring ActiveLayoutId(const DomainSnapshot& domain, std::wstring_view collectionId);

// "orvex-studio-program:" + kind word + ":" + generation + ":" + id: stable for one
// capture, never colliding between captures.
std::wstring StudioProgramId(std::wstring_view kind, std::uint64_t generation, std::wstring_view id);

} // namespace Orvex::Native::Core
