/*
 * Feeds damaged XML texts, each of which would set "wet" to 0.5 if read as written, through the
 * two ways a document reaches the processor: a state blob handed to setStateInformation and a user
 * preset file chosen through the manager. Each case runs inside a HangGuard scope and then checks
 * that every normalised parameter value is what it was before. The preset path also checks whether
 * the file was refused with a PresetException carrying the exact message. A refused file must
 * leave the saved state text, the current preset name and the listener's events as they were.
 */
#include "support/HangGuard.h"
#include "support/PresetTestSupport.h"
#include "support/StateBlob.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace preset_test;

struct DamagedText
{
    const char* what;
    std::string text;
    bool refused; // otherwise read, without changing any parameter
};

// Texts from damaged sessions and preset files. Each would set "wet" to 0.5
// if it were read as it stands.
std::vector<DamagedText> damagedTexts()
{
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const std::string wet = "<PARAM id=\"wet\" value=\"0.5\"/>";
    const std::string document = presetDocument({{"wet", "0.5"}}).toStdString();

    // The real parameter comes first, then 100000 opened and 100000 closed <a> elements, so the
    // text is well formed apart from its depth.
    std::string deep = "<Wendrosil>" + wet;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    for (int i = 0; i < 100000; ++i)
        deep += "</a>";
    deep += "</Wendrosil>";

    // Each entity l1 to l9 is ten references to the one before, so &l9; would expand to 10^9
    // copies of "0.5", while the declarations themselves take only a few hundred bytes.
    std::string laughs = "<!DOCTYPE Wendrosil [<!ENTITY l0 \"0.5\">";
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" +
                  juce::String::repeatedString("&l" + juce::String(i - 1) + ";", 10).toStdString() + "\">";
    laughs += "]>";

    // Every case but the last must be refused; the last is an 8 MiB attribute (8 << 20 bytes of
    // 'x') on a root with no parameter elements, so reading it changes no parameter.
    return {
        {"instruction then text in the root", "<Wendrosil>" + wet + "<?x y?>text</Wendrosil>", true},
        {"instruction then text in a parameter",
         declaration + " <Wendrosil><PARAM id=\"wet\" value=\"0.5\"><?x y?>text</PARAM></Wendrosil>", true},
        {"instruction then blank and text", declaration + " <Wendrosil><?pi?>\r\n  t" + wet + "</Wendrosil>",
         true},
        {"instruction before the root", declaration + "<?x y?><Wendrosil>" + wet + "</Wendrosil>", true},
        {"cut short", document.substr(0, document.size() / 2), true},
        {"cut inside a tag", declaration + " <Wendrosil><PARAM id=\"wet\" value=\"0.5", true},
        {"bad UTF-8", "<Wendrosil><PARAM id=\"wet\" value=\"0.5\" note=\"\xc3\x28\"/></Wendrosil>", true},
        {"deep nesting", deep, true},
        {"DOCTYPE with entities",
         declaration + laughs + "<Wendrosil><PARAM id=\"wet\" value=\"&l9;\"/></Wendrosil>", true},
        {"huge attribute", "<Wendrosil huge=\"" + std::string(8 << 20, 'x') + "\"/>", false},
    };
}

class DamagedDocument : public PresetModelFixture
{
protected:
    juce::String stateText()
    {
        juce::MemoryBlock state;
        processor->getStateInformation(state);
        // Takes the text after the first 8 bytes of the state and leaves out its final byte, so
        // two states can be compared by that text alone.
        return juce::String::fromUTF8(static_cast<const char*>(state.getData()) + 8,
                                      static_cast<int>(state.getSize()) - 9);
    }
};

TEST_F(DamagedDocument, StateRestoreReturnsWithEveryParameterAsItWas)
{
    for (const auto& c : damagedTexts())
    {
        SCOPED_TRACE(c.what);
        const auto before = normalisedValues(*processor);
        const auto blob = stateBlobWith(c.text);
        {
            HangGuard guard(std::string("restoring a state with ") + c.what);
            processor->setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
        }
        // A damaged state must change nothing: the parameter values, the state tree's root type
        // and the manager's modified flag all stay as before.
        EXPECT_EQ(normalisedValues(*processor), before);
        EXPECT_EQ(processor->parameterState->state.getType().toString(), "Wendrosil");
        EXPECT_EQ(manager().isModified, false);
    }
}

TEST_F(DamagedDocument, UserPresetLoadReturnsWithEveryParameterAsItWas)
{
    for (const auto& c : damagedTexts())
    {
        SCOPED_TRACE(c.what);
        const auto file = writeFile("Damaged.xml", c.text);
        // Rescans the user presets so that idOf can find the file just written, then selects
        // preset 1 and drains the listener, so that any events checked below come only from the
        // damaged load.
        manager().updateUserPresets();
        manager().setCurrentPreset(1);
        listener.take();
        const auto before = normalisedValues(*processor);
        const auto stateBefore = stateText();

        juce::String refusal;
        {
            HangGuard guard(std::string("loading a preset file with ") + c.what);
            // A refusal arrives as a PresetException; its message is kept and checked below, and
            // the parameter checks run whether or not one came.
            try
            {
                manager().setCurrentPreset(idOf("Damaged"));
            }
            catch (const PresetException& e)
            {
                refusal = e.what();
            }
        }

        EXPECT_EQ(normalisedValues(*processor), before);
        EXPECT_FALSE(manager().isLoading);
        // A refused file must leave the state text, the preset name and the listener untouched; a
        // file that is read must leave the parameters alone and only take over the current preset
        // name.
        if (c.refused)
        {
            EXPECT_EQ(refusal, "File '" + file.getFullPathName() + "' is not a valid preset document");
            EXPECT_EQ(stateText(), stateBefore);
            EXPECT_EQ(manager().currentPreset.name, "Default");
            EXPECT_TRUE(listener.events.empty());
        }
        else
        {
            EXPECT_EQ(refusal, "");
            EXPECT_EQ(manager().currentPreset.name, "Damaged");
        }
    }
}
} // namespace
