#pragma once

#include "PresetInfo.h"

// Observer of the preset model. Every call arrives on the message thread.
class PresetChangeListener
{
public:
    virtual ~PresetChangeListener() = default;

    // A preset was made current; `preset` is a copy of the new current record.
    virtual void onPresetChanged(PresetInfo preset) = 0;

    virtual void onPresetModifiedStateChanged(bool isModified) = 0;

    // `preset` is a copy of the record that now carries the new favourite flag.
    virtual void onPresetFavouriteStateChanged(PresetInfo preset) = 0;

    // User presets were added or removed.
    virtual void onPresetListChanged() = 0;
};
