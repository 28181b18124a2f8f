/*
 * Makes preset documents from real processor instances. Each method builds its own fresh
 * processor, so no state carries over between calls. makeDocument sets the parameters, and
 * reloadDocument pushes a document through setStateInformation as a host restore does. Both read
 * the result back through multiLineDocumentOf, so a written file and its round trip are serialised
 * the same way.
 */
#include "PresetDocumentWriter.h"

#include "WendrosilAudioProcessor.h"

namespace
{
void setSettled(juce::RangedAudioParameter& parameter, float value)
{
    parameter.setValueNotifyingHost(parameter.convertTo0to1(value));

    // A restore sets the normalised form of the saved value; stop once that
    // no longer moves the parameter.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        // A value between two steps of a stepped or rounded range normalises, maps back to the
        // nearest step and normalises to a different float. Repeating until nothing moves reaches
        // a value that a later restore leaves unchanged; after 8 rounds the value is left where it
        // is.
        const auto normalised = parameter.convertTo0to1(parameter.convertFrom0to1(parameter.getValue()));
        if (normalised == parameter.getValue())
            return;
        parameter.setValueNotifyingHost(normalised);
    }
}

// Orders PARAM elements by ID, character by character, as the state tree holds them.
struct ById
{
    static int compareElements(const juce::XmlElement* a, const juce::XmlElement* b)
    {
        // String::compare is case-sensitive and compares characters by their code points, so
        // capitals sort before lower-case letters.
        return a->getStringAttribute("id").compare(b->getStringAttribute("id"));
    }
};

juce::String multiLineDocumentOf(WendrosilAudioProcessor& processor)
{
    // A state that cannot be turned into XML gives empty text.
    const auto xml = processor.parameterState->copyState().createXml();
    return xml != nullptr ? xml->toString() : juce::String();
}
} // namespace

juce::String PresetDocumentWriter::makeDocument(const ParameterValues& values,
                                                juce::StringArray& notHeld) const
{
    WendrosilAudioProcessor processor;
    ParameterValues missing;
    // IDs without a parameter are collected rather than set, so they can be written into the XML
    // afterwards.
    for (const auto& [id, value] : values)
    {
        if (auto* parameter = processor.parameterState->getParameter(id))
            setSettled(*parameter, value);
        else
            missing.push_back({id, value});
    }

    // With every ID held, the document takes the same path as makeDefaultDocument and
    // reloadDocument.
    if (missing.empty())
        return multiLineDocumentOf(processor);

    const auto xml = processor.parameterState->copyState().createXml();
    for (const auto& [id, value] : missing)
    {
        // New elements are appended at the end; the sort below moves them among the others.
        auto* element = xml->createNewChildElement("PARAM");
        element->setAttribute("id", id);
        // Formatted through juce::var, as a stored double value is written.
        element->setAttribute("value", juce::var((double)value).toString());
        notHeld.add(id);
    }
    ById order;
    xml->sortChildElements(order);
    return xml->toString();
}

juce::String PresetDocumentWriter::makeDefaultDocument() const
{
    WendrosilAudioProcessor processor;
    return multiLineDocumentOf(processor);
}

juce::String PresetDocumentWriter::reloadDocument(const juce::String& document) const
{
    WendrosilAudioProcessor processor;
    const auto xml = juce::parseXML(document);
    // Unparseable text gives an empty string. That never equals a real document, so the caller
    // reports the file as not stable.
    if (xml == nullptr)
        return {};

    juce::MemoryBlock blob;
    // Wraps the XML in the binary form that setStateInformation reads, the same form a host hands
    // back on restore.
    juce::AudioProcessor::copyXmlToBinary(*xml, blob);
    processor.setStateInformation(blob.getData(), (int)blob.getSize());
    return multiLineDocumentOf(processor);
}
