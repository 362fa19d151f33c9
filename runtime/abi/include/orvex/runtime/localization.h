#ifndef ORVEX_RUNTIME_LOCALIZATION_H
#define ORVEX_RUNTIME_LOCALIZATION_H

/* The application's texts in the interface language the runtime resolved for the
 * process. No runtime handle takes part; any thread may call it. */

#include "orvex/runtime/types.h"

/* The text of a message key (zero-terminated UTF-16, exact and case-sensitive) in
 * the interface language, English where that language has no translation. The host
 * passes an owned string that owns nothing and frees it with
 * orvex_runtime_owned_string_dispose. Code 1 for a null output or a null or empty
 * key, code 8 "Application text is unavailable." for a key that no catalog holds;
 * the output is written only on success. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_localization_get_text(const OrvexRuntimeChar16* key,
                                                                         OrvexRuntimeOwnedString* text);

/* The whole interface catalog of a language as JSON text; a null language gives the
 * catalog of the interface language. Code 8 "Application text is unavailable." for a
 * language without a catalog; the output is written only on success. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_localization_get_catalog(const OrvexRuntimeChar16* language,
                                                                            OrvexRuntimeOwnedString* catalog);

#endif
