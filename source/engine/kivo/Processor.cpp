/*
 * Implements the neutral host-facing answers of the node base class: the bus layout built from
 * counts, no MIDI, no programs, no saved state, no tail and a generic editor. Derived nodes must
 * supply prepareToPlay and processBlock, and may replace the name. The Graphviz helpers give each
 * node an id taken from its own address, so a parent can print edges to its children by asking
 * each child for its id.
 */
#include "Processor.h"

#include <cstdint>
#include <iostream>

namespace kivo
{
Processor::Processor(int numInputBuses, int numOutputBuses)
    : juce::AudioProcessor(createBusesProperties(numInputBuses, numOutputBuses))
{
    // Derived nodes may overwrite this; getName returns it as it stands.
    name = "KIVO processor";
}

Processor::~Processor() = default;

juce::AudioProcessor::BusesProperties Processor::createBusesProperties(int numInputBuses, int numOutputBuses)
{
    BusesProperties properties;
    for (int i = 0; i < numInputBuses; ++i)
        properties.addBus(true, "Input " + juce::String(i), juce::AudioChannelSet::stereo(), true);
    for (int i = 0; i < numOutputBuses; ++i)
        properties.addBus(false, "Output " + juce::String(i), juce::AudioChannelSet::stereo(), true);
    return properties;
}

const juce::String Processor::getName() const
{
    return name;
}

void Processor::releaseResources() {}

double Processor::getTailLengthSeconds() const
{
    return 0.0;
}

bool Processor::acceptsMidi() const
{
    return false;
}

bool Processor::producesMidi() const
{
    return false;
}

juce::AudioProcessorEditor* Processor::createEditor()
{
    return new juce::GenericAudioProcessorEditor(*this);
}

bool Processor::hasEditor() const
{
    return true;
}

int Processor::getNumPrograms()
{
    return 0;
}

int Processor::getCurrentProgram()
{
    return 0;
}

void Processor::setCurrentProgram(int) {}

const juce::String Processor::getProgramName(int)
{
    return {};
}

void Processor::changeProgramName(int, const juce::String&) {}

// Nothing is saved or restored here; a node's owner keeps the state.
void Processor::getStateInformation(juce::MemoryBlock&) {}

void Processor::setStateInformation(const void*, int) {}

std::vector<Processor*> Processor::getChildren()
{
    return {};
}

void Processor::DBG_printGraphvizNode(const juce::String& indent)
{
    // For a node named "KIVO processor" this prints something like: x12345678 [label="KIVO
    // processor"];
    std::cout << indent << DBG_getNodeIdForGraphviz(DBG_nodeIdDefault) << " [label=\"" << getName()
              << "\"];\n";
}

juce::String Processor::DBG_getNodeIdForGraphviz(DBG_nodeIdType)
{
    // On a 64-bit platform the cast keeps only the low 32 bits: an address 0x7f0012345678 gives
    // "x12345678".
    const auto address = static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(this));
    return juce::String::formatted("x%x", address);
}
} // namespace kivo
