#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "CrossThreadNotice.h"
#include "FavouritesFile.h"
#include "FileStamp.h"
#include "ParameterSnapshot.h"
#include "PresetChangeListener.h"
#include "PresetElementComparator.h"
#include "PresetException.h"
#include "PresetInfo.h"
#include "UserPresetFolder.h"

#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class WendrosilAudioProcessor;

// The preset model of one plug-in instance: the factory presets compiled into
// the plug-in, the user presets in the user's preset folder with their
// favourite flags in "favourites.txt" there, the current preset and whether
// the parameters have moved away from it since it was loaded.
//
// Everything runs on the message thread except audioProcessorParameterChanged,
// which runs on whichever thread changed the parameter.
class PresetManager : public juce::AudioProcessorListener, public juce::Timer
{
public:
    explicit PresetManager(WendrosilAudioProcessor& owner);
    ~PresetManager() override;

    void audioProcessorParameterChanged(juce::AudioProcessor* changedProcessor, int parameterIndex,
                                        float newValue) override;
    void audioProcessorChanged(juce::AudioProcessor* changedProcessor, const ChangeDetails& details) override;
    void timerCallback() override;

    void addListener(PresetChangeListener* listener);
    void removeListener(PresetChangeListener* listener);

    // The first preset, factory presets first, whose name or id matches; a
    // default record (id 0) when there is none. Names compare ignoring case.
    PresetInfo findPreset(const juce::String& name) const;
    PresetInfo findPreset(int id) const;

    juce::File getPresetDirectory() const;

    // The file of the user preset with this name: always a direct child of the
    // preset folder. A name that would lead anywhere else (one holding a
    // separator, say) gives juce::File().
    juce::File getPresetFile(const juce::String& name) const;

    // Bring the user list and the favourite flags in line with the folder.
    void updateUserPresets();
    void updateFavourites();

    // Loads the preset and makes it current. Throws PresetException, before
    // anything changes, for an unknown id or a file that is missing or is not
    // a preset document.
    void setCurrentPreset(int id);
    // Steps through the list as it is shown, past any preset that fails to
    // load; throws the first failure only when no other preset loads.
    void setCurrentPresetRelative(int offset);
    // Throws PresetException for a name that the favourites file cannot hold.
    void setPresetFavouriteState(int id, bool isFavourite);
    void deletePreset(int id);

    // Applies a preset document to the parameters; a document without a root
    // element changes nothing. The framework's reader parses it, so it must be
    // one of the plug-in's own: text from outside goes through XmlTreeReader
    // and the overload taking the root element, which changes nothing and
    // gives false for a document that could not be saved back.
    void readPreset(juce::XmlDocument& document);
    bool readPreset(const juce::XmlElement& root);

    // The default real value of the parameter with this ID, or 0 when the
    // default preset holds no such ID. Parses the document once per process.
    static float getDefaultValue(const juce::String& parameterId);

    // Control characters (line breaks, tabs and the like) have no place in a
    // preset name: such a name is refused at save and is never a favourite.
    static bool holdsControlCharacter(const juce::String& name);
    static bool canBeFavourite(const juce::String& name);

    // How many entries of the preset folder this instance has looked at so
    // far: what the folder has cost it.
    std::uint64_t folderEntriesLookedAt() const { return userFolder.entriesLookedAt(); }

    WendrosilAudioProcessor& processor;
    juce::Array<PresetInfo> factoryPresets;
    juce::Array<PresetInfo> userPresets; // in name order, ignoring case
    PresetInfo currentPreset;
    ParameterSnapshot parameterSnapshot; // normalised values by parameter index
    std::atomic<bool> isModified{false};
    juce::Array<PresetChangeListener*> listeners;
    std::atomic<bool> isLoading{false};
    int nextUserPresetId = 1000;

private:
    static void fillDefaultValues();
    static void log(const juce::String& text);

    void buildFactoryPresets();
    void applyFolderChanges(const std::unordered_set<juce::String>& keys,
                            const std::unordered_map<juce::String, int>& listedIndex);
    int indexOfUserPreset(const juce::String& key,
                          const std::unordered_map<juce::String, int>& listedIndex) const;
    void insertUserPresets(std::vector<PresetInfo> added);
    juce::String presetPathFor(const juce::String& name) const;
    juce::String readDocumentText(const PresetInfo& preset) const;
    juce::String readUserPresetText(const PresetInfo& preset) const;
    void takeParameterSnapshot();
    void makeCurrent(const PresetInfo& preset);
    bool applyFavouriteFlag(PresetInfo& preset, bool isFavourite);
    std::vector<juce::String> listedNames() const;
    void announceModified();

    static juce::HashMap<juce::String, float> s_defaultValues;

    // The user preset folder as last looked at, and the favourites file in
    // it; what the favourites file looked like at the last read, and whether
    // that look can be trusted to show any later change.
    UserPresetFolder userFolder{getPresetDirectory()};
    FavouritesFile favouritesFile{getPresetDirectory()};
    FileStamp favouritesStamp;
    bool favouritesStampSettled = false;
    // Names a file must not have to be listed: the factory presets', by key.
    std::unordered_set<juce::String> factoryKeys;
    // The user list has changed since the favourites were last applied.
    bool favouritesNeedApplying = true;

    // Carries the first change after a load from whichever thread made it to
    // the message thread. That thread only raises isModified, counts the
    // change (modifiedChanges) and raises this notice, which logs and notifies
    // on the message thread. Posting a message instead would take the message
    // queue's lock on the audio thread and allocate there whenever the queue
    // is empty.
    //
    // Changes from clean to modified so far, and how many of them the message
    // thread has seen.
    std::atomic<unsigned> modifiedChanges{0};
    unsigned seenModifiedChanges = 0;
    // Last, so that it is gone before anything it delivers to.
    CrossThreadNotice modifiedNotice{[this] { announceModified(); }};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetManager)
};
