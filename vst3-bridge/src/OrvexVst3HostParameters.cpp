/*
 * Reads and writes plug-in parameters and opens, reuses and closes editor windows. The parameter
 * calls fetch a runtime by path and key, take its lock and only then touch the plug-in's
 * parameters. Editor requests run on the JUCE message thread, directly or as a posted callback
 * whose result the caller waits for. Finished windows sit in one mutex-guarded map under the
 * runtime key, and each shares ownership of its runtime, so the plug-in outlives its editor.
 * Shutdown posts the destruction of those windows before it asks the thread to stop.
 */
#include "OrvexVst3HostCore.h"

#include "Vst3HostPlatform.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <unordered_map>

// Parameters and editor windows, addressed by plug-in path and key: they work on the
// very runtime the audio engine processes under that key.
namespace orvex::vst3
{
namespace
{

using namespace std::chrono_literals;

// Parameters without an ID of their own get one from their position: index 3 becomes "param_3".
// Reading and setting both go through here, so an id handed out by getParameterInfo is found again
// by setParameterValue as long as the order stays the same.
std::wstring ParameterId(juce::AudioProcessorParameter& parameter, int index)
{
    if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(&parameter))
    {
        return withId->paramID.toWideCharPointer();
    }
    return L"param_" + std::to_wstring(index);
}

// Capacity counts the terminating zero, so "Cutoff" with capacity 4 arrives as "Cut" plus the
// zero. A null buffer or a capacity below 1 leaves the output untouched.
void CopyText(const std::wstring& text, wchar_t* out, std::int32_t capacity)
{
    if (out == nullptr || capacity < 1)
    {
        return;
    }
    const std::size_t count = std::min<std::size_t>(text.size(), static_cast<std::size_t>(capacity) - 1);
    std::copy_n(text.data(), count, out);
    out[count] = 0;
}

class PluginEditorWindow final : public juce::DocumentWindow
{
public:
    PluginEditorWindow(const juce::String& title, std::shared_ptr<Runtime> runtime)
        : juce::DocumentWindow(title, juce::Colours::transparentBlack, juce::DocumentWindow::allButtons, true),
          runtime_(std::move(runtime))
    {
    }
    ~PluginEditorWindow() override
    {
        // The editor refers to the processor inside the runtime, so it has to go before this
        // window drops its share, which may be the last one.
        clearContentComponent();
        runtime_.reset();
    }

    void closeButtonPressed() override
    {
        if (runtime_ != nullptr && runtime_->plugin != nullptr)
        {
            std::lock_guard lock(runtime_->lock);
            saveState(*runtime_->plugin, runtime_->instanceKey, runtime_->pluginPath);
        }
        // Closing only hides the window. It stays in the map with its editor and runtime, and the
        // next request for the same key shows it again.
        setVisible(false);
    }

    Runtime& TheRuntime() const { return *runtime_; }

private:
    std::shared_ptr<Runtime> runtime_;
};

// The plug-in's editor at its own size, top left, in an area of at least 640 by 420: a
// small editor does not shrink the window below that, and one that resizes itself
// makes the area follow.
class EditorFrame final : public juce::Component
{
public:
    explicit EditorFrame(juce::AudioProcessorEditor* editor) : editor_(editor)
    {
        addAndMakeVisible(editor_.get());
        Fit();
    }
    ~EditorFrame() override { editor_.reset(); }

    // Fit resizes the frame and not the editor, so it does not trigger this callback again.
    void childBoundsChanged(juce::Component* child) override
    {
        if (child == editor_.get())
        {
            Fit();
        }
    }

private:
    // Each side is handled separately: a 500 by 300 editor gives 640 by 420, an 800 by 300 one
    // gives 800 by 420.
    void Fit() { setSize(std::max(editor_->getWidth(), 640), std::max(editor_->getHeight(), 420)); }

    std::unique_ptr<juce::AudioProcessorEditor> editor_;
};

struct Editors
{
    std::mutex mutex;
    std::unordered_map<std::wstring, std::unique_ptr<PluginEditorWindow>> windows;
};

Editors& TheEditors()
{
    // Never deleted, so no static destructor takes windows down at process exit; shutdownEditors
    // is what empties the map.
    static Editors* editors = new Editors();
    return *editors;
}

// Must run on the message thread, since it creates and shows components. Returns 0 when the window
// is shown, 6 when the plug-in has no editor, 7 when the editor or its owner cannot be set, or the
// status of a failed runtime lookup.
std::int32_t OpenEditorOnMessageThread(const std::wstring& path, const std::wstring& key, void* owner)
{
    const std::wstring runtimeKey = makeRuntimeKey(path, key);
    Editors& editors = TheEditors();
    {
        std::lock_guard lock(editors.mutex);
        // A hidden window counts as found too, so a key has one window at most and the new owner
        // is applied before it reappears.
        if (const auto found = editors.windows.find(runtimeKey); found != editors.windows.end())
        {
            if (!platform::setEditorWindowOwner(found->second.get(), owner))
            {
                return 7;
            }
            found->second->setVisible(true);
            found->second->toFront(true);
            return 0;
        }
    }
    std::int32_t status = 3;
    std::shared_ptr<Runtime> runtime = getOrCreateRuntime(path, key, 48000, 2, 512, status);
    if (runtime == nullptr || runtime->plugin == nullptr)
    {
        return runtime == nullptr ? status : 3;
    }
    const juce::String name = runtime->plugin->getName();
    auto window = std::make_unique<PluginEditorWindow>(name.isEmpty() ? juce::String("VST3 Editor") : name, runtime);
    window->setUsingNativeTitleBar(true);
    window->setResizable(true, true);
    juce::AudioProcessorEditor* editor = nullptr;
    {
        std::lock_guard lock(runtime->lock);
        if (runtime->plugin == nullptr || !runtime->plugin->hasEditor())
        {
            return 6;
        }
        // The caller owns the returned editor; EditorFrame takes it over below.
        editor = runtime->plugin->createEditorIfNeeded();
    }
    if (editor == nullptr)
    {
        return 7;
    }
    auto* frame = new EditorFrame(editor);
    // The window now owns the frame and follows its size, so an early return from here on frees
    // window, frame and editor together.
    window->setContentOwned(frame, true);
    if (!platform::setEditorWindowOwner(window.get(), owner))
    {
        return 7;
    }
    window->centreWithSize(frame->getWidth(), frame->getHeight());
    window->setVisible(true);
    window->toFront(true);
    std::lock_guard lock(editors.mutex);
    // Stored last, so a failed attempt leaves no entry behind and the next request starts afresh.
    editors.windows[runtimeKey] = std::move(window);
    return 0;
}

// Shared by the waiting caller and the posted callback. Each holds a reference, so the callback
// can still write its result after the caller has timed out and returned.
struct EditorOpenState
{
    std::mutex mutex;
    std::condition_variable done;
    std::int32_t status = 6;
    bool finished = false;
};

} // namespace

std::int32_t getParameterCount(const std::wstring& path, const std::wstring& key)
{
    std::int32_t status = 3;
    const std::shared_ptr<Runtime> runtime = getDefaultRuntime(path, key, status);
    if (runtime == nullptr || runtime->plugin == nullptr)
    {
        // Failures come back negated to keep them apart from a count: status 3 is returned as -3.
        return status >= 0 ? -status : 0;
    }
    std::lock_guard lock(runtime->lock);
    return runtime->plugin->getParameters().size();
}

// Every output is optional: null pointers are skipped. Returns 5 for an index outside 0 to size -
// 1, and then nothing has been written.
std::int32_t getParameterInfo(const std::wstring& path, const std::wstring& key, std::int32_t index, wchar_t* idOut,
                              std::int32_t idCapacity, wchar_t* nameOut, std::int32_t nameCapacity, double* defaultOut,
                              double* valueOut, std::int32_t* discreteOut, std::int32_t* booleanOut)
{
    std::int32_t status = 3;
    const std::shared_ptr<Runtime> runtime = getDefaultRuntime(path, key, status);
    if (runtime == nullptr || runtime->plugin == nullptr)
    {
        return runtime == nullptr ? status : 3;
    }
    std::lock_guard lock(runtime->lock);
    const juce::Array<juce::AudioProcessorParameter*>& parameters = runtime->plugin->getParameters();
    if (index < 0 || index >= parameters.size() || parameters[index] == nullptr)
    {
        return 5;
    }
    juce::AudioProcessorParameter& parameter = *parameters[index];
    CopyText(ParameterId(parameter, index), idOut, idCapacity);
    CopyText(parameter.getName(128).toWideCharPointer(), nameOut, nameCapacity);
    if (defaultOut != nullptr)
    {
        *defaultOut = parameter.getDefaultValue();
    }
    if (valueOut != nullptr)
    {
        *valueOut = parameter.getValue();
    }
    if (discreteOut != nullptr)
    {
        *discreteOut = parameter.isDiscrete() ? 1 : 0;
    }
    if (booleanOut != nullptr)
    {
        *booleanOut = parameter.isBoolean() ? 1 : 0;
    }
    return 0;
}

std::int32_t setParameterValue(const std::wstring& path, const std::wstring& key, const std::wstring& parameterId,
                               double value)
{
    std::int32_t status = 3;
    const std::shared_ptr<Runtime> runtime = getDefaultRuntime(path, key, status);
    if (runtime == nullptr || runtime->plugin == nullptr)
    {
        return runtime == nullptr ? status : 3;
    }
    std::lock_guard lock(runtime->lock);
    const juce::Array<juce::AudioProcessorParameter*>& parameters = runtime->plugin->getParameters();
    // The first parameter with a matching id wins; if none matches, nothing is changed or saved
    // and the result is 5.
    for (int i = 0; i < parameters.size(); ++i)
    {
        if (parameters[i] == nullptr || ParameterId(*parameters[i], i) != parameterId)
        {
            continue;
        }
        // JUCE parameters take normalised values, so 1.7 is stored as 1.0 and -0.2 as 0.0.
        // Listeners are told of the change as well.
        parameters[i]->setValueNotifyingHost(static_cast<float>(std::clamp(value, 0.0, 1.0)));
        // Held by this call alone: no handle processes it, no editor shows it.
        saveState(*runtime->plugin, runtime->instanceKey, runtime->pluginPath, runtime.use_count() == 1);
        return 0;
    }
    return 5;
}

std::int32_t showEditor(const std::wstring& path, const std::wstring& key, void* owner)
{
    if (path.empty() || key.empty())
    {
        return 1;
    }
    // The display is tested first, so no message thread is started where a window could not be
    // shown.
    if (!platform::editorDisplayAvailable() || !platform::ensureEditorMessageThread())
    {
        return 6;
    }
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    // On the message thread itself the work is done at once: posting and then waiting would block
    // the very thread that has to run the callback.
    if (manager != nullptr && manager->isThisTheMessageThread())
    {
        try
        {
            return OpenEditorOnMessageThread(path, key, owner);
        }
        catch (...)
        {
            return 6;
        }
    }
    auto state = std::make_shared<EditorOpenState>();
    const bool posted = juce::MessageManager::callAsync(
        [state, path, key, owner]
        {
            std::int32_t result = 6;
            try
            {
                result = OpenEditorOnMessageThread(path, key, owner);
            }
            catch (...)
            {
                result = 6;
            }
            std::lock_guard lock(state->mutex);
            state->status = result;
            state->finished = true;
            state->done.notify_all();
        });
    if (!posted)
    {
        return 6;
    }
    std::unique_lock lock(state->mutex);
    // The predicate covers a callback that finished before the wait began, as well as spurious
    // wake-ups. A timeout yields 6 but does not cancel the posted work.
    if (!state->done.wait_for(lock, 12s, [&] { return state->finished; }))
    {
        return 6;
    }
    return state->status;
}

void shutdownEditors()
{
    Editors& editors = TheEditors();
    if (platform::editorMessageThreadRunning())
    {
        // Windows go on the message thread that made them; without it there are none.
        juce::WaitableEvent closed;
        const bool posted = juce::MessageManager::callAsync(
            [&editors, &closed]
            {
                std::unordered_map<std::wstring, std::unique_ptr<PluginEditorWindow>> windows;
                {
                    // The map is emptied under the lock, but the windows are destroyed after its
                    // release, so their destructors never run with the mutex held.
                    std::lock_guard lock(editors.mutex);
                    windows.swap(editors.windows);
                }
                windows.clear();
                closed.signal();
            });
        if (posted)
        {
            closed.wait(12000);
        }
    }
    platform::stopEditorMessageThread();
}

} // namespace orvex::vst3
