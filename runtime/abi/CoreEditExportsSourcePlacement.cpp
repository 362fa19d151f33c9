// Creating a source in a scene through the exported interface.

#include "orvex/runtime/core_edits.h"

#include "foundation/core/Export.h"
#include "runtime/abi/CoreEditExportFrame.h"
#include "runtime/abi/RuntimeExportWrapper.h"

namespace Orvex::Native::Runtime
{

// Adds a source of a given type and name to a scene layout for a caller that uses the C interface.
// The exported function only wraps the implementation in GuardStatusExport. The implementation
// tests the argument record, then gives CoreEdit::Run the handle, the verdict, a message and a
// lambda, and the lambda converts the texts and makes the session call.
OrvexRuntimeStatus
orvex_runtime_core_create_source_in_scene_implementation(OrvexRuntimeHandle handle,
                                                         const OrvexRuntimeCoreSourceInSceneCreateArgs* args)
{
    // HasSize stands first so that the && chain reads the four pointers only after it has accepted
    // the record. Null texts are refused here, but an empty string passes.
    const bool valid = CoreEdit::HasSize(args) && args->sceneId != nullptr && args->layoutId != nullptr &&
                       args->sourceType != nullptr && args->name != nullptr;
    return CoreEdit::Run(handle, valid, L"Core scene source create arguments did not match the E1 ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             const std::wstring sceneId = CoreEdit::Text(args->sceneId);
                             const std::wstring layoutId = CoreEdit::Text(args->layoutId);
                             const std::wstring sourceType = CoreEdit::Text(args->sourceType);
                             const std::wstring name = CoreEdit::Text(args->name);
                             return session.CreateCoreSourceInScene(sceneId, layoutId, sourceType, name,
                                                                    args->enabled != 0);
                         });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_create_source_in_scene(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSourceInSceneCreateArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_create_source_in_scene_implementation(runtime, args); });
}
