#ifndef ORVEX_RUNTIME_RUNTIME_H
#define ORVEX_RUNTIME_RUNTIME_H

/* Every public header of Orvex.Native.Runtime. */

#include "orvex/runtime/audio.h"
#include "orvex/runtime/broadcast.h"
#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/displays.h"
#include "orvex/runtime/gpu_records.h"
#include "orvex/runtime/integrations.h"
#include "orvex/runtime/lifecycle.h"
#include "orvex/runtime/localization.h"
#include "orvex/runtime/media.h"
#include "orvex/runtime/media_previews.h"
#include "orvex/runtime/media_probes.h"
#include "orvex/runtime/media_records.h"
#include "orvex/runtime/motion.h"
#include "orvex/runtime/ops.h"
#include "orvex/runtime/output.h"
#include "orvex/runtime/output_marking.h"
#include "orvex/runtime/platform.h"
#include "orvex/runtime/platform_chat.h"
#include "orvex/runtime/qr_code.h"
#include "orvex/runtime/replay.h"
#include "orvex/runtime/scene_edit.h"
#include "orvex/runtime/source_discovery.h"
#include "orvex/runtime/source_views.h"
#include "orvex/runtime/speech.h"
#include "orvex/runtime/transitions.h"
#include "orvex/runtime/triggers.h"
#include "orvex/runtime/types.h"
#include "orvex/runtime/virtual_camera.h"
#include "orvex/runtime/window_state.h"
#include "orvex/runtime/workspace_jobs.h"

#endif
