#pragma once

#include <cstdint>

// The message thread the bridge owns: a library inside a foreign host cannot take the
// host's main thread, so one thread of its own runs JUCE's dispatch loop, started on
// the first editor request and stopped at unload.
namespace orvex::vst3::platform
{

// True when a message thread runs (starting it when needed).
bool ensureEditorMessageThread();
// True exactly when no JUCE message manager exists.
bool allowRuntimeCreationWithoutMessageManager();
// Editors are free-standing windows; the owner's X11 window id is accepted as given.
bool setEditorWindowOwner(void* window, void* owner);
// True when an X display can be opened.
bool editorDisplayAvailable();
// True while the bridge's own message thread runs its loop.
bool editorMessageThreadRunning();
// Stops and joins the message thread, if it runs.
void stopEditorMessageThread();

} // namespace orvex::vst3::platform
