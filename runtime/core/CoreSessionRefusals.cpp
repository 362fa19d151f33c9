// The refusals of core session edits while the core is not open.

#include "runtime/core/CoreSessionRefusals.h"

#include "foundation/localization/LocalizationCatalog.h"

#include <string>

namespace Orvex::Native::Core
{

// RenderProfiles with BeChanged, for example, gives "Core render profiles cannot be changed before
// Core opens."
std::wstring NotOpenRefusal::Text() const
{
    switch (kind_)
    {
    case Kind::Family:
    {
        std::wstring text = L"Core ";
        text += NotOpenTable::kSubjects[static_cast<std::size_t>(subject_)];
        text += L" cannot ";
        text += NotOpenTable::kVerbs[static_cast<std::size_t>(verb_)];
        text += L" before Core opens.";
        return text;
    }
    case Kind::Sentence:
        return std::wstring(NotOpenTable::kSentences[static_cast<std::size_t>(sentence_)]);
    // Leaves the switch for the shared return below, which hands back the key untranslated.
    case Kind::Key:
        break;
    }
    return key_;
}

CoreResult NotOpenRefusal::Result() const
{
    // A keyed refusal must not go through Text(), which would show the bare key instead of the
    // catalog's message.
    if (kind_ == Kind::Key)
    {
        return Localization::Failure(CoreErrorCode::NotOpen, key_);
    }
    return CoreFailure(CoreErrorCode::NotOpen, Text());
}

} // namespace Orvex::Native::Core
