#pragma once

// The offline help catalog as the generated unit holds it (HelpCatalog.generated.cpp,
// written at build time by scripts/generate-help-catalog from automation/help): views
// of static literals, constant-initialized, so that loading the library builds and
// allocates nothing for help. Only the help operations (HelpCatalog.h) read it.

#include <cstddef>
#include <string_view>

namespace Orvex::Native::Automation::Help::Detail
{

// One article: its id ("features/scene-zoom.md"), title, section (empty for the three
// top-level articles), its compact JSON document and its plain text (the blocks'
// texts joined by line feeds).
struct HelpArticle
{
    std::string_view id;
    std::string_view title;
    std::string_view section;
    std::string_view document;
    std::string_view text;
};

inline constexpr std::size_t kArticleCount = 732;
inline constexpr std::size_t kSectionCount = 17;

// In catalog order: the three top-level articles, "faq.md", then the sections in the
// order of kSections, each section's articles together.
extern const HelpArticle kArticles[kArticleCount];
extern const std::string_view kSections[kSectionCount];

} // namespace Orvex::Native::Automation::Help::Detail
