/*
 * Tests the processor's state blob: four magic bytes, a little-endian text length, the document
 * text and a final zero byte, written by getStateInformation and read back by setStateInformation.
 * The fixture owns a fresh processor and wraps saving, restoring and cutting the text out of a
 * blob, while the free helpers build documents and blobs by hand so that unusual or damaged input
 * can be restored. ChangeCounter listens to every parameter, so a test can assert exactly which
 * parameters a restore reported as changed. Damaged input must leave every value and the state's
 * root type as they were.
 */
#include "WendrosilAudioProcessor.h"
#include "support/StateBlob.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Counts the parameter changes that reach listeners.
struct ChangeCounter : juce::AudioProcessorParameter::Listener
{
    // Parameter IDs in the order their changes arrived; a parameter that changes twice is listed
    // twice.
    juce::StringArray changed;
    // Held by reference: the processor must outlive the counter, because the destructor walks its
    // parameters again.
    juce::AudioProcessor& processor;

    // Registers with each parameter the processor has now, so a counter only sees changes made
    // after it is built.
    explicit ChangeCounter(juce::AudioProcessor& p) : processor(p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener(this);
    }
    // Unregisters from the same parameters so that no callback can reach a destroyed counter.
    ~ChangeCounter() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener(this);
    }
    // Maps the index back to an ID through the processor's own list; the result of dynamic_cast is
    // dereferenced, so every parameter must be a RangedAudioParameter.
    void parameterValueChanged(int index, float) override
    {
        changed.add(
            dynamic_cast<juce::RangedAudioParameter*>(processor.getParameters()[index])->getParameterID());
    }
    // Gestures are not counted; only value changes matter to these tests.
    void parameterGestureChanged(int, bool) override {}
};

// Hands the text to stateBlobWith; the tests restore the result as a blob with an intact header
// around exactly that text.
juce::MemoryBlock blobWithText(const juce::String& text)
{
    return stateBlobWith(text.toStdString());
}

// Matches the prefix of a saved document, a declaration then one space before the root, e.g. ("W",
// "") gives "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <W></W>".
juce::String documentWith(const juce::String& root, const juce::String& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + root + ">" + children + "</" + root + ">";
}

// The value is inserted without escaping, so tests can feed any text at all, e.g. param("dry",
// "abc").
juce::String param(const juce::String& id, const juce::String& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

// Each test gets its own processor, so every test starts from the default values.
class StateBlob : public ::testing::Test
{
protected:
    WendrosilAudioProcessor processor;

    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        processor.getStateInformation(block);
        return block;
    }

    void restore(const juce::MemoryBlock& block)
    {
        // setStateInformation takes an int size, so the block's size is narrowed here.
        processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    }

    // Skips the 8-byte header and drops the final zero byte: a 109-byte blob gives 100 bytes of
    // text from offset 8. The block must be at least 9 bytes long.
    juce::String textOf(const juce::MemoryBlock& block)
    {
        return juce::String::fromUTF8(static_cast<const char*>(block.getData()) + 8,
                                      static_cast<int>(block.getSize()) - 9);
    }
};

TEST_F(StateBlob, DefaultBlobHasMagicLengthSingleLineTextAndZeroByte)
{
    const auto block = save();
    // More than 9 bytes means the text itself is not empty.
    ASSERT_GT(block.getSize(), 9u);
    EXPECT_EQ(std::memcmp(block.getData(), "VC2!", 4), 0);
    // The length field counts only the text: the 8 header bytes and the final zero are excluded,
    // hence size - 9.
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(static_cast<const char*>(block.getData()) + 4),
              block.getSize() - 9);
    EXPECT_EQ(static_cast<const char*>(block.getData())[block.getSize() - 1], 0);

    const auto text = textOf(block);
    // Pins the exact start of the document, including the full-precision digits with which a float
    // value is written.
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Wendrosil><PARAM id=\"bypass\" "
                                "value=\"0.0\"/><PARAM id=\"compAttack\" value=\"9.999994277954102\"/>"));
    EXPECT_TRUE(text.endsWith("<PARAM id=\"wet\" value=\"0.2004562020301819\"/></Wendrosil>"));
    // The whole document is saved on one line, with neither carriage returns nor line feeds.
    EXPECT_FALSE(text.containsAnyOf("\r\n"));
    // The first mention of decayTime must be the one that carries this value.
    EXPECT_EQ(text.indexOf("decayTime\" value=\"1.490000009536743\""), text.indexOf("decayTime"));
}

TEST_F(StateBlob, RoundTripRestoresEveryParameter)
{
    const auto saved = save();
    // Compares values in the parameter's own units rather than normalised 0..1 values.
    auto realValue = [](juce::AudioProcessorParameter* p)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p);
        return ranged->convertFrom0to1(ranged->getValue());
    };
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back(realValue(parameter));

    // A fixed seed keeps the scrambled values the same on every run.
    juce::Random random(42);
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost(random.nextFloat());

    // Every parameter was moved away from its saved value, so each one must come back from the
    // blob.
    restore(saved);
    for (int i = 0; i < processor.getParameters().size(); ++i)
        EXPECT_FLOAT_EQ(realValue(processor.getParameters()[i]), values[(size_t)i]) << i;
}

TEST_F(StateBlob, RestoringAnUnchangedStateTellsNoListener)
{
    // A non-default value, so the saved state is more than the defaults.
    processor.wetParameter->setValueNotifyingHost(0.7f);
    const auto saved = save();
    ChangeCounter counter(processor);
    restore(saved);
    EXPECT_TRUE(counter.changed.isEmpty()) << counter.changed.joinIntoString(",");

    // Now only dry differs from the saved state, so it must be the single parameter reported.
    processor.dryParameter->setValueNotifyingHost(0.25f);
    counter.changed.clear();
    restore(saved);
    EXPECT_EQ(counter.changed, juce::StringArray("dry"));

    // Any values at all, skewed ranges included, come back as the same numbers.
    juce::Random random(7);
    // Twenty rounds of random values; restoring a state just saved must neither notify nor alter a
    // single byte of the next save, so values survive their conversion to text exactly.
    for (int round = 0; round < 20; ++round)
    {
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost(random.nextFloat());
        const auto before = save();
        counter.changed.clear();
        restore(before);
        EXPECT_TRUE(counter.changed.isEmpty()) << counter.changed.joinIntoString(",");
        EXPECT_EQ(save(), before);
    }
}

TEST_F(StateBlob, BadBlobsChangeNothing)
{
    // One valid blob; each copy below is damaged in exactly one way.
    auto good = blobWithText(documentWith("Wendrosil", param("dry", "0.5")));

    auto wrongMagic = good;
    static_cast<char*>(wrongMagic.getData())[0] = 'X';
    auto zeroLength = good;
    std::memset(static_cast<char*>(zeroLength.getData()) + 4, 0, 4);
    auto negativeLength = good;
    // Byte 7 is the most significant byte of the little-endian length; setting its top bit makes
    // the length negative as a signed 32-bit number.
    static_cast<unsigned char*>(negativeLength.getData())[7] = 0x80;
    // The header alone, with no text behind it.
    juce::MemoryBlock eightBytes(good.getData(), 8);
    const auto notXml = blobWithText("this is not xml <<<");
    const auto otherRoot = blobWithText(documentWith("Reverb", param("dry", "0.5")));
    // The trailing 0xC4 opens a two-byte UTF-8 sequence that has no continuation byte.
    const auto malformedUtf8 =
        stateBlobWith(documentWith("Wendrosil", param("dry", "0.5")).toStdString() + "\xc4");

    // Built after the bad blobs so that only the restores themselves are counted.
    ChangeCounter counter(processor);
    for (const juce::MemoryBlock* block : std::initializer_list<const juce::MemoryBlock*>{
             &wrongMagic, &zeroLength, &negativeLength, &eightBytes, &notXml, &otherRoot, &malformedUtf8})
        restore(*block);
    // A null pointer with a zero size must be ignored as well.
    processor.setStateInformation(nullptr, 0);

    EXPECT_TRUE(counter.changed.isEmpty()) << counter.changed.joinIntoString(",");
    // 1.0 is dry's default, so the value of 0.5 in the good document never got through.
    EXPECT_EQ(processor.dryParameter->get(), 1.0f);
    EXPECT_EQ(processor.parameterState->state.getType().toString(), "Wendrosil");
}

// A root written in other letter case is accepted and then saved back in that same case.
TEST_F(StateBlob, RootNameIsComparedIgnoringCaseAndKeptAsWritten)
{
    restore(blobWithText(documentWith("WENDROSIL", param("dry", "0.5"))));
    EXPECT_FLOAT_EQ(processor.dryParameter->get(), 0.5f);
    EXPECT_TRUE(textOf(save()).contains("<WENDROSIL>"));
}

TEST_F(StateBlob, OverlongLengthReadsOnlyTheDataThatIsThere)
{
    auto block = blobWithText(documentWith("Wendrosil", param("wet", "0.25")));
    // A claimed length far past the end of the blob; restore must read only the bytes that are
    // actually present.
    const juce::uint32 huge = 0x7ffffff0;
    // memcpy copies the value in the host's byte order, which the little-endian field takes as it
    // stands on a little-endian host.
    std::memcpy(static_cast<char*>(block.getData()) + 4, &huge, 4);
    restore(block);
    EXPECT_FLOAT_EQ(processor.wetParameter->get(), 0.25f);
}

TEST_F(StateBlob, ValuesAreLimitedRoundedAndReadAsLeadingNumbers)
{
    // dry 2.0 is clamped to 1.0, roomSize 0.503 comes back as 0.5, compRatio -5 is raised to 1.0,
    // and eqMode "1.0" selects choice 1.
    restore(blobWithText(documentWith("Wendrosil", param("dry", "2.0") + param("roomSize", "0.503") +
                                                       param("compRatio", "-5") + param("eqMode", "1.0"))));
    EXPECT_EQ(processor.dryParameter->get(), 1.0f);
    EXPECT_FLOAT_EQ(processor.roomSizeParameter->get(), 0.5f);
    EXPECT_EQ(processor.compRatioParameter->get(), 1.0f);
    EXPECT_EQ(processor.eqModeParameter->getIndex(), 1);

    // Text with no leading number restores as 0.
    restore(blobWithText(documentWith("Wendrosil", param("dry", "abc"))));
    EXPECT_EQ(processor.dryParameter->get(), 0.0f);
}

// Texts that are not numbers a user wrote ("nan", "inf", which the
// framework's number reader takes) restore as other text does, and every
// value is saved as the number its parameter holds, never as its text.
TEST_F(StateBlob, NonNumberTextsRestoreAsTextAndValuesAreSavedAsNumbers)
{
    for (const char* text : {"nan", "-nan", "NaN", "inf", "-inf", "Infinity"})
    {
        SCOPED_TRACE(text);
        // Sets known values first, so that a value left over from the previous round cannot make
        // the check pass.
        restore(blobWithText(documentWith("Wendrosil", param("dry", "0.5") + param("diffusion", "0.5"))));
        restore(blobWithText(documentWith("Wendrosil", param("dry", text) + param("diffusion", text))));
        EXPECT_EQ(processor.dryParameter->get(), 0.0f);
        EXPECT_EQ(processor.diffusionParameter->get(), 0.0f);
    }

    // " 0.25 dB" restores as 0.25, "1e999" and "7abc" as values over the range that end up at 1.0;
    // the save must then write those numbers, not the texts given.
    restore(blobWithText(documentWith("Wendrosil", param("dry", " 0.25 dB") + param("wet", "1e999") +
                                                       param("roomSize", "7abc"))));
    const auto saved = textOf(save());
    EXPECT_TRUE(saved.contains("<PARAM id=\"dry\" value=\"0.25\"/>")) << saved;
    EXPECT_TRUE(saved.contains("<PARAM id=\"wet\" value=\"1.0\"/>")) << saved;
    EXPECT_TRUE(saved.contains("<PARAM id=\"roomSize\" value=\"1.0\"/>")) << saved;
}

// The state text has the size limit of preset files: a longer one is refused
// as damaged and changes nothing; one at the limit restores.
TEST_F(StateBlob, StateTextsOverSixteenMebibytesAreRefused)
{
    // 16 MiB, 16,777,216 bytes of document text.
    constexpr size_t limit = 16 * 1024 * 1024;
    // Pads the empty attribute of an extra <x a=""/> element with 'a' until the text is exactly
    // size bytes; size must not be smaller than the unpadded text.
    const auto documentOfSize = [](size_t size, const char* wet)
    {
        std::string text = documentWith("Wendrosil", param("wet", wet) + "<x a=\"\"/>").toStdString();
        const auto padding = size - text.size();
        text.insert(text.size() - std::strlen("\"/></Wendrosil>"), padding, 'a');
        return text;
    };

    // Within the limit with room for what saving it adds: the missing
    // parameters, and the line breaks and indents of a preset file.
    const auto withinLimit = documentOfSize(limit - 16 * 1024, "0.25");
    restore(stateBlobWith(withinLimit));
    EXPECT_FLOAT_EQ(processor.wetParameter->get(), 0.25f);

    // One byte over the limit: the restore is refused and wet keeps the 0.25 it had.
    restore(stateBlobWith(documentOfSize(limit + 1, "0.75")));
    EXPECT_FLOAT_EQ(processor.wetParameter->get(), 0.25f);
}

TEST_F(StateBlob, MissingChildrenKeepTheirValueAndAreAppended)
{
    // Normalised 1.0 selects the last choice, index 1, checked below.
    processor.eqModeParameter->setValueNotifyingHost(1.0f);
    processor.roomSizeParameter->setValueNotifyingHost(0.8f);
    ChangeCounter counter(processor);
    restore(
        blobWithText(documentWith("Wendrosil", param("wet", "0.5") + "<PARAM id=\"unknown\" value=\"3\"/>")));
    // Only wet is reported, though eqMode, roomSize and dry are absent from the document.
    EXPECT_EQ(counter.changed, juce::StringArray("wet"));
    EXPECT_FLOAT_EQ(processor.roomSizeParameter->get(), 0.8f);

    EXPECT_FLOAT_EQ(processor.wetParameter->get(), 0.5f);
    EXPECT_EQ(processor.eqModeParameter->getIndex(), 1);
    EXPECT_EQ(processor.dryParameter->get(), 1.0f);

    const auto text = textOf(save());
    // A child no parameter knows is kept and written back on the next save.
    EXPECT_TRUE(text.contains("<PARAM id=\"unknown\" value=\"3\"/>"));
    // The written children keep their order (wet, then the unknown one); missing parameters follow
    // after them, dry before eqMode before roomSize.
    EXPECT_GT(text.indexOf("\"eqMode\""), text.indexOf("\"unknown\""));
    EXPECT_GT(text.indexOf("\"unknown\""), text.indexOf("\"wet\""));
    EXPECT_GT(text.indexOf("\"eqMode\""), text.indexOf("\"dry\""));
    EXPECT_GT(text.indexOf("\"roomSize\""), text.indexOf("\"eqMode\""));
}

TEST_F(StateBlob, ChildWithoutValueTakesTheDefault)
{
    processor.roomSizeParameter->setValueNotifyingHost(0.9f);
    restore(blobWithText(documentWith("Wendrosil", "<PARAM id=\"roomSize\"/>")));
    // A PARAM with no value attribute goes back to the default of 0.5, not the 0.9 set just
    // before.
    EXPECT_FLOAT_EQ(processor.roomSizeParameter->get(), 0.5f);
}

TEST_F(StateBlob, MultiLineDocumentRestoresToo)
{
    // CRLF line ends, a blank line and indentation must not stop the restore.
    const juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Wendrosil>\r\n  " +
                              param("decayTime", "4.55") + "\r\n</Wendrosil>\r\n";
    restore(blobWithText(text));
    EXPECT_FLOAT_EQ(processor.decayTimeParameter->get(), 4.55f);
}
} // namespace
