#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <ratio>

// Times a reference and the code measured against it in turn, once each per
// benchmark iteration (one block or one frame), each side on its own clock
// readings, so that a busy machine slows both sides alike and their ratio comes
// from the same run. Each iteration's time is the two sides' together: the
// benchmark registers with UseManualTime(). Anything untimed (filling blocks,
// clearing images, keeping results alive) stays outside timeInTurn().
class AlternatingTimer
{
public:
    using Clock = std::chrono::steady_clock;

    explicit AlternatingTimer(benchmark::State& benchmarkState) : state(benchmarkState) {}

    // Runs the reference, then the measured code, and adds each one's time.
    template <typename Reference, typename Measured>
    void timeInTurn(Reference&& reference, Measured&& measured)
    {
        const auto t0 = Clock::now();
        reference();
        const auto t1 = Clock::now();
        measured();
        const auto t2 = Clock::now();

        referenceTime += t1 - t0;
        measuredTime += t2 - t1;
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    }

    // Mean time per iteration in units of Period (std::micro, std::milli).
    template <typename Period> double measuredPerIteration() const
    {
        return perIteration<Period>(measuredTime);
    }
    template <typename Period> double referencePerIteration() const
    {
        return perIteration<Period>(referenceTime);
    }

    // Sets the counters: each side's mean time per iteration under its own
    // name, in units of Period, and "ratio" = measured / reference.
    template <typename Period> void report(const char* measuredName, const char* referenceName) const
    {
        const auto measured = measuredPerIteration<Period>();
        const auto reference = referencePerIteration<Period>();
        state.counters[measuredName] = measured;
        state.counters[referenceName] = reference;
        state.counters["ratio"] = measured / reference;
    }

private:
    template <typename Period> double perIteration(Clock::duration time) const
    {
        return std::chrono::duration<double, Period>(time).count() / static_cast<double>(state.iterations());
    }

    benchmark::State& state;
    Clock::duration measuredTime{}, referenceTime{};
};
