#include <PluginEditor.h>
#include <benchmark/benchmark.h>

// The display repaints about 30 times a second whether or not anything changed, so one full paint
// has to stay small: well under 1.5 ms for the 960 by 280 display.

namespace
{
/** A processor prepared at 48 kHz on "Vocal Clarity": all five bands on, every design in use. */
struct PreparedProcessor
{
    PreparedProcessor()
    {
        processor.prepareToPlay (48000.0, 512);
        processor.setCurrentProgram (3);
    }

    TarnovaAudioProcessor processor;
};

void paintRepeatedly (benchmark::State& state, juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        component.paintEntireComponent (g, false);
        benchmark::ClobberMemory();
    }
}
} // namespace

static void displayPaint960x280 (benchmark::State& state)
{
    PreparedProcessor prepared;
    SpectrumAnalyzer display { prepared.processor.parameters, prepared.processor };
    display.setSize (960, 280);

    paintRepeatedly (state, display);
}

BENCHMARK (displayPaint960x280)->Unit (benchmark::kMicrosecond);

static void editorPaint1000x695 (benchmark::State& state)
{
    PreparedProcessor prepared;
    TarnovaAudioProcessorEditor editor { prepared.processor };

    paintRepeatedly (state, editor);
}

BENCHMARK (editorPaint1000x695)->Unit (benchmark::kMicrosecond);
