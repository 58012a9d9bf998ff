/*
 * Checks the gain-reduction reporter that the processor hands out through its VST3 client
 * extensions when asked for the reporter's interface identifier. The tests pin down several
 * things: the identifier's byte layout; that each query creates a separate object holding one
 * reference; and that other identifiers, including a null one, are refused with the out pointer
 * cleared. They also check that the reporter answers its own interfaces, and that it reads minus
 * the processor's shared hostGainReduction value and keeps that value alive after the processor is
 * gone.
 */
#include "GainReductionReporter.h"
#include "VorelProcessor.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <gtest/gtest.h>

#include <cmath>

namespace vorel
{
namespace
{

using Presonus::IGainReductionInfo;

/** Asks the processor for the interface the way JUCE's VST3 client does: through the
    VST3ClientExtensions it finds on the processor. */
Steinberg::tresult queryController (VorelProcessor& processor, const Steinberg::TUID iid, void** obj)
{
    // A processor without the extensions gets kNotImplemented, which queryReporter then flags as a
    // failed expectation instead of crashing on a null cast.
    auto* extensions = dynamic_cast<juce::VST3ClientExtensions*> (&processor);
    return extensions == nullptr ? Steinberg::kNotImplemented : extensions->queryIEditController (iid, obj);
}

IGainReductionInfo* queryReporter (VorelProcessor& processor)
{
    // Starts null so that a refused or unimplemented query hands callers a null pointer, which
    // their own ASSERT_NE catches.
    void* obj = nullptr;
    EXPECT_EQ (queryController (processor, GainReductionReporter::interfaceId(), &obj), Steinberg::kResultOk);
    return static_cast<IGainReductionInfo*> (obj);
}

TEST (GainReductionReporter, UsesTheIdentifierTheInterfaceDeclares)
{
    // The SDK lays the four words out per platform; compare with an FUID built from them.
    EXPECT_TRUE (Steinberg::FUnknownPrivate::iidEqual (
        GainReductionReporter::interfaceId(), Steinberg::FUID (0x8e3c292c, 0x95924f9d, 0xb2590b1e, 0x100e4198).toTUID()));

    // The raw bytes are checked as well: under COM_COMPATIBLE the first word is stored in another
    // byte order, so its first byte differs between the two layouts while byte 15 is the same in
    // both.
    const auto* bytes = reinterpret_cast<const unsigned char*> (GainReductionReporter::interfaceId());
#if COM_COMPATIBLE
    EXPECT_EQ (bytes[0], 0x2c);
#else
    EXPECT_EQ (bytes[0], 0x8e);
    EXPECT_EQ (bytes[4], 0x95);
#endif
    EXPECT_EQ (bytes[15], 0x98);
}

TEST (GainReductionReporter, EachQueryGivesANewReporterWithOneReference)
{
    VorelProcessor processor;
    auto* first = queryReporter (processor);
    auto* second = queryReporter (processor);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_NE (first, second);

    // addRef answering 2 shows that each query left its reporter at exactly one reference, and the
    // matching release brings it back to one.
    EXPECT_EQ (first->addRef(), 2u);
    EXPECT_EQ (first->release(), 1u);
    EXPECT_EQ (second->addRef(), 2u);
    EXPECT_EQ (second->release(), 1u);

    // Stored before the second reporter's last release, so the surviving first reporter must still
    // read the processor's live value.
    processor.hostGainReduction->store (3.0f);
    EXPECT_EQ (second->release(), 0u); // deleted; the first is untouched
    EXPECT_EQ (first->getGainReductionValueInDb(), -3.0);
    EXPECT_EQ (first->release(), 0u);
}

TEST (GainReductionReporter, OtherInterfacesAreLeftToTheFramework)
{
    VorelProcessor processor;
    const Steinberg::TUID zeros {};

    for (const char* iid : { Steinberg::Vst::IEditController::iid.toTUID(), Steinberg::FUnknown::iid.toTUID(), zeros })
    {
        // Preset to a non-null value so the test sees that a refused query writes null instead of
        // leaving the pointer alone.
        void* obj = reinterpret_cast<void*> (0x1);
        EXPECT_EQ (queryController (processor, iid, &obj), Steinberg::kNoInterface);
        EXPECT_EQ (obj, nullptr);
    }

    void* obj = reinterpret_cast<void*> (0x1);
    // A null identifier is refused the same way.
    EXPECT_EQ (queryController (processor, nullptr, &obj), Steinberg::kNoInterface);
    EXPECT_EQ (obj, nullptr);
}

TEST (GainReductionReporter, AnswersItsOwnInterfacesWithAReference)
{
    VorelProcessor processor;
    auto* reporter = queryReporter (processor);
    ASSERT_NE (reporter, nullptr);

    void* unknown = nullptr;
    EXPECT_EQ (reporter->queryInterface (Steinberg::FUnknown::iid.toTUID(), &unknown), Steinberg::kResultOk);
    EXPECT_EQ (unknown, static_cast<void*> (reporter));

    void* same = nullptr;
    EXPECT_EQ (reporter->queryInterface (GainReductionReporter::interfaceId(), &same), Steinberg::kResultOk);
    EXPECT_EQ (same, static_cast<void*> (reporter));

    void* other = reinterpret_cast<void*> (0x1);
    EXPECT_EQ (reporter->queryInterface (Steinberg::Vst::IEditController::iid.toTUID(), &other), Steinberg::kNoInterface);
    EXPECT_EQ (other, nullptr);

    // The two successful queryInterface calls each added a reference to the one from the query, so
    // the count stands at three and takes three releases to reach zero.
    EXPECT_EQ (reporter->release(), 2u);
    EXPECT_EQ (reporter->release(), 1u);
    EXPECT_EQ (reporter->release(), 0u);
}

TEST (GainReductionReporter, ReportsMinusTheReduction)
{
    VorelProcessor processor;
    auto* reporter = queryReporter (processor);
    ASSERT_NE (reporter, nullptr);

    processor.hostGainReduction->store (6.0f);
    EXPECT_EQ (reporter->getGainReductionValueInDb(), -6.0);

    // 0.125 is exact in both float and double, so the widened value compares equal without
    // tolerance.
    processor.hostGainReduction->store (0.125f);
    EXPECT_EQ (reporter->getGainReductionValueInDb(), -0.125);

    // No reduction (also what a bypassed block publishes) reads as minus zero.
    processor.hostGainReduction->store (0.0f);
    const auto none = reporter->getGainReductionValueInDb();
    EXPECT_EQ (none, 0.0);
    EXPECT_TRUE (std::signbit (none));

    reporter->release();
}

TEST (GainReductionReporter, OutlivesItsProcessor)
{
    IGainReductionInfo* reporter = nullptr;
    // Watches the shared atomic: it must survive the processor's scope because the reporter still
    // holds it, and expire only with the reporter's last release.
    std::weak_ptr<std::atomic<float>> value;

    {
        VorelProcessor processor;
        reporter = queryReporter (processor);
        processor.hostGainReduction->store (4.5f);
        value = processor.hostGainReduction;
    }

    ASSERT_NE (reporter, nullptr);
    EXPECT_FALSE (value.expired());
    EXPECT_EQ (reporter->getGainReductionValueInDb(), -4.5);

    reporter->release();
    EXPECT_TRUE (value.expired());
}

TEST (GainReductionReporter, WithoutAValueReportsZero)
{
    // Built directly with no value; it starts with one reference, so a single release deletes it.
    auto* reporter = new GainReductionReporter (nullptr);
    const auto value = reporter->getGainReductionValueInDb();
    EXPECT_EQ (value, 0.0);
    // Unlike a stored zero, which reads as minus zero, a reporter with no value at all gives plus
    // zero.
    EXPECT_FALSE (std::signbit (value));
    EXPECT_EQ (reporter->release(), 0u);
}

} // namespace
} // namespace vorel
