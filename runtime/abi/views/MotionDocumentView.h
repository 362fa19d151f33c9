#pragma once

// The designer document views: the open template document with the animation catalogs
// the editor offers, and the changes the motion session collected since the last delta.
// Both keep a private copy of the model in their owner, so the session may change while
// a record is filled or read.

#include "orvex/runtime/motion.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/motion/document/MotionTemplateDocument.h"

#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

class ApplicationSession;

struct OwnedMotionDocumentSnapshot
{
    RuntimeAbiTextOwner texts;
    Motion::MotionTemplateDocumentSnapshot document;
    std::vector<OrvexRuntimeTextView> selectedNodeIds;
    std::vector<OrvexRuntimeMotionTemplateDocumentNodeView> nodes;
    std::vector<OrvexRuntimeMotionTemplateElementPropertyView> elementProperties;
    std::vector<OrvexRuntimeMotionTemplateDocumentEffectView> effects;
    std::vector<OrvexRuntimeMotionTemplateEffectPropertyView> effectProperties;
    std::vector<OrvexRuntimeMotionTemplateDocumentDataFieldView> dataFields;
    std::vector<OrvexRuntimeMotionTemplateDocumentAnimationView> animations;
    // One array per animation; an animation view points into its own.
    std::vector<std::vector<OrvexRuntimeMotionAnimationParameterView>> parameters;
    std::vector<OrvexRuntimeMotionTemplateAnimationStoryboardView> storyboards;
    std::vector<OrvexRuntimeMotionTemplateAnimationPresetView> presets;
    std::vector<OrvexRuntimeMotionTemplateAnimationOptionView> directionOptions;
    std::vector<OrvexRuntimeMotionTemplateAnimationOptionView> easingOptions;
};

struct OwnedMotionDocumentDelta
{
    RuntimeAbiTextOwner texts;
    Motion::MotionTemplateDocumentDelta delta;
    // The document assembled from the delta, and its view, from which the delta record
    // takes its fields.
    OwnedMotionDocumentSnapshot document;
    OrvexRuntimeMotionTemplateDocumentSnapshot documentRecord{};
    std::vector<OrvexRuntimeTextView> removedNodeIds;
    std::vector<OrvexRuntimeTextView> removedEffectIds;
    std::vector<OrvexRuntimeTextView> removedDataFieldIds;
    std::vector<OrvexRuntimeTextView> removedAnimationIds;
};

// Fills every field of the record but `size` and `owner` from the owner's document copy.
// Opens and closes its own text scope on the owner, so it may run inside another
// owner's scope. Catalog labels are resolved in the interface language.
void PopulateMotionDocumentSnapshot(OwnedMotionDocumentSnapshot& owner,
                                    OrvexRuntimeMotionTemplateDocumentSnapshot& record);

// Fills every field of the record but `size` and `owner` from the owner's delta copy.
void PopulateMotionDocumentDelta(OwnedMotionDocumentDelta& owner, OrvexRuntimeMotionTemplateDocumentDelta& record);

// The record must be empty (size 384, no owner); a failed copy leaves it untouched. A
// failure while filling leaves it zeroed with its size and rethrows.
OrvexRuntimeStatus ApplyWorkspaceMotionDocument(const ApplicationSession& session,
                                                OrvexRuntimeMotionTemplateDocumentSnapshot* record);
// The same for a delta record (size 376); reading a delta starts the next one.
OrvexRuntimeStatus ApplyWorkspaceMotionDelta(const ApplicationSession& session,
                                             OrvexRuntimeMotionTemplateDocumentDelta* record);

} // namespace Orvex::Native::Runtime
