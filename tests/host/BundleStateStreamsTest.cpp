#include "support/BundleHost.h"
#include "support/RawVst3.h"
#include "support/StateBlob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

// The component state as hosts hand it over: streams that give less than they
// are asked for at each read, as the VST3 contract allows, with or without
// telling their size, and streams far larger than any state.
namespace
{
using namespace Steinberg;

// A stream of `size` bytes, the state's and then filler, that gives at most
// `chunk` bytes per read and counts what it gave. It offers ISizeableStream
// only when `sizeable`. It lives on the caller's stack.
class ChunkedStream : public IBStream, public ISizeableStream
{
public:
    ChunkedStream(const juce::MemoryBlock& dataToGive, int64 totalSize, int32 bytesPerRead, bool tellsItsSize)
        : data(dataToGive), size(totalSize), chunk(bytesPerRead), sizeable(tellsItsSize)
    {
    }
    virtual ~ChunkedStream() = default;

    tresult PLUGIN_API queryInterface(const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual(iid, IBStream::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
            *object = static_cast<IBStream*>(this);
        else if (sizeable && FUnknownPrivate::iidEqual(iid, ISizeableStream::iid))
            *object = static_cast<ISizeableStream*>(this);
        else
        {
            *object = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto count = std::clamp<int64>(std::min<int64>(numBytes, chunk), 0, size - position);
        const auto fromData = std::clamp<int64>(static_cast<int64>(data.getSize()) - position, 0, count);
        if (fromData > 0)
            std::memcpy(buffer, static_cast<const char*>(data.getData()) + position,
                        static_cast<size_t>(fromData));
        std::memset(static_cast<char*>(buffer) + fromData, 'A', static_cast<size_t>(count - fromData));
        position += count;
        given += count;
        if (numBytesRead != nullptr)
            *numBytesRead = static_cast<int32>(count);
        return kResultOk;
    }
    tresult PLUGIN_API write(void*, int32, int32*) override { return kNotImplemented; }
    tresult PLUGIN_API seek(int64 offset, int32 mode, int64* result) override
    {
        const auto origin = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : size;
        position = std::clamp<int64>(origin + offset, 0, size);
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }
    tresult PLUGIN_API tell(int64* result) override
    {
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }
    tresult PLUGIN_API getStreamSize(int64& result) override
    {
        result = size;
        return kResultOk;
    }
    tresult PLUGIN_API setStreamSize(int64) override { return kNotImplemented; }

    int64 bytesGiven() const { return given; }

private:
    const juce::MemoryBlock& data;
    const int64 size;
    const int32 chunk;
    const bool sizeable;
    int64 position = 0, given = 0;
};

class BundleStateStreams : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hosted instance keeps the bundle loaded for the raw components.
        hosted = bundle_host::load();
        ASSERT_NE(hosted, nullptr);
        wetId = static_cast<Vst::ParamID>(bundle_host::vst3IdFor("wet").getIntValue());
    }

    // The normalised "wet" of a new instance after the component loads
    // `stream` (its answer in `result`), as the controller then reports it.
    double wetAfterLoading(IBStream& stream, tresult& result)
    {
        raw_vst3::FreshComponent fresh(bundle_host::bundlePath());
        raw_vst3::ConnectedController connected(fresh);
        if (!fresh.isValid() || !connected.isValid())
            return -1.0;
        result = fresh.getComponent().setState(&stream);
        const juce::MemoryBlock nothing("x", 1);
        raw_vst3::StateStream any(nothing);
        connected.get().setComponentState(&any);
        return connected.get().getParamNormalized(wetId);
    }

    std::unique_ptr<juce::AudioPluginInstance> hosted;
    Vst::ParamID wetId = 0;
};

// However few bytes each read gives, the whole state is read and loaded.
TEST_F(BundleStateStreams, AStateGivenInShortReadsLoadsWhole)
{
    // Values all through the document, so that a state cut anywhere shows.
    std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Wendrosil>";
    for (int band = 0; band < 16; ++band)
        document += "<PARAM id=\"eq" + std::string(band < 10 ? "0" : "") + std::to_string(band) +
                    "_q\" value=\"1.5\"/>";
    document += "<PARAM id=\"wet\" value=\"0.25\"/></Wendrosil>";
    const auto blob = stateBlobWith(document);

    tresult result = kResultFalse;
    raw_vst3::StateStream whole(blob);
    const auto expected = wetAfterLoading(whole, result);
    ASSERT_EQ(result, kResultOk);
    const juce::MemoryBlock noState("x", 1);
    raw_vst3::StateStream unreadable(noState);
    ASSERT_NE(wetAfterLoading(unreadable, result), expected) << "the state changes nothing";

    for (const int32 bytesPerRead : {1, 64, 1000, 65536})
        for (const bool sizeable : {true, false})
        {
            SCOPED_TRACE(std::to_string(bytesPerRead) + " bytes per read" + (sizeable ? ", sizeable" : ""));
            ChunkedStream stream(blob, static_cast<int64>(blob.getSize()), bytesPerRead, sizeable);
            EXPECT_EQ(wetAfterLoading(stream, result), expected);
            EXPECT_EQ(result, kResultOk);
            EXPECT_EQ(stream.bytesGiven(), static_cast<int64>(blob.getSize()));
        }
}

// 100 MB that is no state is refused, and read no further than a little
// past the largest state the plug-in takes (16 MiB): what it costs does not
// grow with what the host hands over.
TEST_F(BundleStateStreams, HundredsOfMegabytesAreRefusedWithoutBeingReadWhole)
{
    const juce::MemoryBlock nothing;
    constexpr int64 hundredMegabytes = 100 * 1000 * 1000;
    constexpr int64 readAtMost = 17 * 1024 * 1024;
    for (const bool sizeable : {true, false})
    {
        SCOPED_TRACE(sizeable ? "sizeable" : "of unknown size");
        ChunkedStream stream(nothing, hundredMegabytes, 1 << 20, sizeable);
        raw_vst3::FreshComponent fresh(bundle_host::bundlePath());
        ASSERT_TRUE(fresh.isValid());
        EXPECT_NE(fresh.getComponent().setState(&stream), kResultOk);
        EXPECT_LE(stream.bytesGiven(), readAtMost);
    }
}
} // namespace
