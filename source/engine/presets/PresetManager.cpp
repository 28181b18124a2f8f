#include "PresetManager.h"

#include <BinaryData.h>

juce::HashMap<juce::String, float> PresetManager::s_defaultValues;

float PresetManager::getDefaultValue(const juce::String& parameterId)
{
    // Called only from constructors on the message thread, so the map takes no lock.
    if (s_defaultValues.size() == 0)
        fillDefaultValues();

    return s_defaultValues.contains(parameterId) ? s_defaultValues[parameterId] : 0.0f;
}

void PresetManager::fillDefaultValues()
{
    const juce::String text(BinaryData::Default1_xml, static_cast<size_t>(BinaryData::Default1_xmlSize));
    const auto root = juce::XmlDocument(text).getDocumentElement();
    if (root == nullptr)
        return;

    for (auto* element : root->getChildIterator())
    {
        if (!element->getTagName().equalsIgnoreCase("PARAM"))
            continue;

        const auto id = element->getStringAttribute("id");
        const auto value = static_cast<float>(element->getDoubleAttribute("value"));
        s_defaultValues.set(id, value);
    }
}
