#pragma once

// A runtime created through the exported interface on a workspace database file, as the
// desktop host creates one; benchmarks that drive the runtime from outside start here.

#include "orvex/runtime/lifecycle.h"

#include <filesystem>
#include <string>

namespace Orvex::Bench
{

// True when the runtime was created; `runtime` is left untouched otherwise.
inline bool CreateRuntimeOnDatabase(const std::filesystem::path& database, OrvexRuntimeHandle& runtime)
{
    const std::string argument = "--orvex-core-db=" + database.string();
    const std::u16string wide(argument.begin(), argument.end());
    const OrvexRuntimeChar16* arguments[] = {wide.c_str()};
    OrvexRuntimeCreateArgs create{};
    create.size = sizeof(create);
    create.argumentCount = 1;
    create.arguments = arguments;
    OrvexRuntimeStatus status = orvex_runtime_create(&create, &runtime);
    const bool created = status.code == ORVEX_RUNTIME_STATUS_SUCCESS;
    orvex_runtime_status_dispose(&status);
    return created;
}

} // namespace Orvex::Bench
