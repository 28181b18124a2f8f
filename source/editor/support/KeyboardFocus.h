#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <initializer_list>

// Keys a user types belong to the host unless a text field is open. Buttons
// want the keyboard focus by default (then Return and space press whatever
// was clicked last), and a click on a component that does not want it hands
// the focus to the first one in the window that does. This turns both off for
// every component of `root`'s tree except text fields and `keyTakers`
// (components that handle keys of their own): a click on them leaves the
// focus where it was. Message thread; for the components the tree holds now.
inline void leaveKeysToTextFields(juce::Component& root,
                                  std::initializer_list<const juce::Component*> keyTakers)
{
    if (dynamic_cast<juce::TextEditor*>(&root) != nullptr ||
        std::find(keyTakers.begin(), keyTakers.end(), &root) != keyTakers.end())
        return;

    root.setWantsKeyboardFocus(false);
    root.setMouseClickGrabsKeyboardFocus(false);

    for (auto* child : root.getChildren())
        leaveKeysToTextFields(*child, keyTakers);
}
