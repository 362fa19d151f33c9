#pragma once

// The implementations behind the operations exports that the workspace job panel
// operations call too, and the statistics variant of the operations snapshot that only
// those jobs hand out.

#include "orvex/runtime/ops.h"

namespace Orvex::Native::Runtime
{

OrvexRuntimeStatus orvex_runtime_ops_open_shell_target_implementation(OrvexRuntimeHandle runtime,
                                                                      const OrvexRuntimeOpsShellOpenArgs* args);
OrvexRuntimeStatus orvex_runtime_ops_resolve_help_route_implementation(OrvexRuntimeHandle runtime,
                                                                       const OrvexRuntimeOpsHelpRouteQuery* query,
                                                                       OrvexRuntimeOpsHelpRoute* route);
void orvex_runtime_ops_help_route_dispose_implementation(OrvexRuntimeOpsHelpRoute* route);
OrvexRuntimeStatus orvex_runtime_ops_read_packaged_document_implementation(OrvexRuntimeHandle runtime,
                                                                           const OrvexRuntimeOpsDocumentQuery* query,
                                                                           OrvexRuntimeOwnedString* text);
OrvexRuntimeStatus
orvex_runtime_ops_export_diagnostic_report_implementation(OrvexRuntimeHandle runtime,
                                                          const OrvexRuntimeOpsDiagnosticReportArgs* args);

// The operations snapshot with its statistics rows (the snapshot export reads the
// start-up facts instead) into an empty record of size 152.
OrvexRuntimeStatus PrepareOperationsStatisticsView(OrvexRuntimeHandle runtime, OrvexRuntimeOpsSnapshot& record);

} // namespace Orvex::Native::Runtime
