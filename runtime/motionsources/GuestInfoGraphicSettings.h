#pragma once

#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceProviderGuestInfoTemplateSettings.h"
#include "runtime/media/providers/SourceProviderResult.h"
#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/session/MotionSession.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The guest info graphic's settings among a source's settings (keys beginning with
// "infoTemplate."), checked and converted, and the template package they name.
namespace Orvex::Native::Motion::Sources
{

// The text of the first entry with exactly this key when it carries text (a text or a
// path); the default when it is absent or of another kind. Later duplicates are never
// read.
std::wstring TextSetting(const Runtime::Providers::SourceProviderSettings& settings, std::wstring_view key,
                         std::wstring_view defaultText);

// Resets `out` to its defaults, then checks every "infoTemplate." entry (known key,
// right kind), the anchor words, the placement ranges and the overrides document.
Runtime::Providers::SourceProviderResult
ParseDynamicCameraGridGuestInfoSettings(const Runtime::Providers::SourceProviderSettings& settings,
                                        Runtime::Providers::SourceProviderGuestInfoTemplateSettingsSnapshot& out);

// The one package whose trimmed, lower-cased template id equals that of `templateId`;
// none for an empty id, no match or an ambiguous one.
const MotionTemplatePackageRecord* FindTemplatePackage(const MotionTemplateCatalogSnapshot& catalog,
                                                       std::wstring_view templateId);

// The same existing file, or equal once made weakly canonical (lexically normal when
// that fails). False when either is empty.
bool PackagePathEquals(const std::filesystem::path& a, const std::filesystem::path& b);

// The motion graphic package the settings name: by template id when one is given,
// otherwise by package path.
std::optional<MotionTemplatePackageRecord> ResolveDynamicCameraGridGuestInfoPackage(
    const MotionTemplateCatalogSnapshot& catalog,
    const Runtime::Providers::SourceProviderGuestInfoTemplateSettingsSnapshot& settings);

// Parses the settings and, when `requirePackage` and they name a template, checks that
// the session's catalog holds it.
Runtime::Providers::SourceProviderResult
PrepareSharedGuestInfoGraphic(const MotionSession& session, const Runtime::Providers::SourceProviderSettings& settings,
                              Runtime::Providers::SourceProviderGuestInfoTemplateSettingsSnapshot& out,
                              bool requirePackage);

} // namespace Orvex::Native::Motion::Sources
