#pragma once

#include "runtime/motion/MotionResult.h"
#include "runtime/motion/document/MotionTemplateDocument.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The rendered previews of the built-in templates, kept outside any data folder so that
// a fresh data folder does not draw every one of them again. An entry is named by a
// digest of everything that decides its bytes (the package's manifest and project
// texts, its image files, the preview size and the renderer's build identity), is
// written under a temporary name and renamed into place, and is checked whole when read:
// an entry that fails the check counts as missing and is drawn and written again.
// Processes and threads sharing one folder each draw a different missing entry.
namespace Orvex::Native::Motion
{

struct MotionBuiltInPreviewStoreConfig
{
    // Empty: no store; every preview is drawn.
    std::filesystem::path Folder;
    // Changes whenever the renderer could draw other pixels for the same document.
    std::string RendererIdentity;
};

class MotionBuiltInPreviewStore
{
public:
    using Renderer = std::function<MotionResult(const MotionTemplateDocumentSnapshot&, std::vector<std::uint8_t>&)>;

    MotionBuiltInPreviewStore(MotionBuiltInPreviewStoreConfig config, std::uint32_t width, std::uint32_t height);

    // The lower-case hex name of a definition's entry; a failure (and no key) when its
    // package could not be assembled, an image file it names missing for example.
    MotionResult KeyFor(const Templates::BuiltInMotionTemplateDefinition& definition, std::string& key) const;

    // The preview of every definition, in order: a stored entry where one checks out,
    // else drawn by `render` and stored. Nothing is drawn unless every package can be
    // assembled; the first failure is returned and the previews are then incomplete.
    MotionResult Obtain(const std::vector<const Templates::BuiltInMotionTemplateDefinition*>& definitions,
                        const Renderer& render, std::vector<std::vector<std::uint8_t>>& previews) const;

    // The folder entries of this renderer go to (below the configured folder).
    std::filesystem::path EntryFolder() const;
    std::filesystem::path EntryPath(const std::string& key) const;

    // A stored entry's preview; false for a missing, short or otherwise damaged entry.
    bool Read(const std::string& key, std::vector<std::uint8_t>& png) const;
    // Best effort: a store that cannot be written only costs the next process a render.
    void Write(const std::string& key, const std::vector<std::uint8_t>& png) const;

private:
    MotionBuiltInPreviewStoreConfig config_;
    std::uint32_t width_;
    std::uint32_t height_;
    std::filesystem::path entryFolder_;
};

} // namespace Orvex::Native::Motion
