#pragma once

// The implementations behind the lifecycle exports; each export calls the function
// of its name with the suffix "_implementation" inside the export frame.

#include "orvex/runtime/lifecycle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

std::uint32_t orvex_runtime_abi_version_implementation();
OrvexRuntimeStatus orvex_runtime_get_abi_version_implementation(OrvexRuntimeAbiVersion* version);
OrvexRuntimeStatus orvex_runtime_create_implementation(const OrvexRuntimeCreateArgs* args, OrvexRuntimeHandle* runtime);
OrvexRuntimeStatus orvex_runtime_destroy_implementation(OrvexRuntimeHandle* runtime);
OrvexRuntimeStatus orvex_runtime_drain_shutdown_implementation(std::uint32_t timeoutMilliseconds);
OrvexRuntimeStatus orvex_runtime_register_dispatcher_implementation(OrvexRuntimeHandle runtime,
                                                                    const OrvexRuntimeDispatcher* dispatcher);
OrvexRuntimeStatus orvex_runtime_register_external_command_executor_implementation(
    OrvexRuntimeHandle runtime, const OrvexRuntimeExternalCommandExecutorRegistration* registration);
OrvexRuntimeStatus orvex_runtime_cancel_startup_implementation(OrvexRuntimeHandle runtime);
OrvexRuntimeStatus orvex_runtime_prepare_application_restart_implementation(OrvexRuntimeHandle runtime);
OrvexRuntimeStatus orvex_runtime_wait_for_restart_parent_implementation(const OrvexRuntimeCreateArgs* args,
                                                                        std::uint32_t timeoutMilliseconds);
OrvexRuntimeStatus orvex_runtime_begin_operation_implementation(OrvexRuntimeHandle runtime,
                                                                const OrvexRuntimeOperationBeginArgs* args,
                                                                OrvexRuntimeHandle* operation);
OrvexRuntimeStatus orvex_runtime_complete_operation_implementation(OrvexRuntimeHandle* operation);
OrvexRuntimeStatus orvex_runtime_get_quiescence_implementation(OrvexRuntimeHandle runtime,
                                                               OrvexRuntimeQuiescence* quiescence);
OrvexRuntimeStatus orvex_runtime_wait_for_quiescence_implementation(OrvexRuntimeHandle runtime,
                                                                    std::uint32_t timeoutMilliseconds,
                                                                    std::uint32_t* quiescent);

// The host's arguments as wide texts: a null vector or entry reads as empty. Throws
// std::invalid_argument for a text that is not valid UTF-16.
std::vector<std::wstring> CopyArguments(const OrvexRuntimeCreateArgs& args);

} // namespace Orvex::Native::Runtime
