// Helps jack-standalone.sh check the standalone app on a JACK server:
//
//   JackStandaloneCheck settings FILE      writes the app's settings: JACK at 48 kHz, input not muted,
//                                          only band 3 on, a +6 dB peak at 1 kHz
//   JackStandaloneCheck play               plays 1 kHz, then 100 Hz, through the app's ports and checks
//                                          the levels that come back
//   JackStandaloneCheck screenshot FILE    checks that the response display in an xwd screenshot of
//                                          the app's window shows that peak
//
// Exit code 0 when the check passes; otherwise one line on standard error says why.

#include "../TestSignals.h"

#include <suite/Colors.h>

#include <jack/jack.h>

#include <atomic>
#include <iostream>
#include <thread>

namespace
{
constexpr float peakFrequency = 1000.0f, peakGainDb = 6.0f;

int fail (const juce::String& message)
{
    std::cerr << "JackStandaloneCheck: " << message << std::endl;
    return 1;
}

int writeSettings (const juce::File& file)
{
    TarnovaAudioProcessor processor;
    TestSignals::soloBand (processor, 3, BandType::Peak, peakFrequency, 1.0f, peakGainDb);
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    // The keys and the audio set-up element are those JUCE's standalone holder reads back.
    juce::XmlElement audioSetup ("DEVICESETUP");
    audioSetup.setAttribute ("deviceType", "JACK");
    audioSetup.setAttribute ("audioOutputDeviceName", "system");
    audioSetup.setAttribute ("audioInputDeviceName", "system");
    audioSetup.setAttribute ("audioDeviceRate", TestSignals::sampleRate);

    file.getParentDirectory().createDirectory();
    juce::PropertiesFile settings (file, {});
    settings.setValue ("audioSetup", &audioSetup);
    settings.setValue ("shouldMuteInput", false);
    settings.setValue ("filterState", state.toBase64Encoding());
    return settings.saveIfNeeded() ? 0 : fail ("cannot write " + file.getFullPathName());
}

/** A JACK client that sends a sine into the app and records what comes out. */
struct SineThroughApp
{
    static constexpr double toneSeconds = 1.5;

    jack_client_t* client = nullptr;
    jack_port_t* out = nullptr;
    jack_port_t* in = nullptr;
    double rate = 0.0;
    std::vector<float> recorded;
    std::atomic<size_t> frames { 0 };
    double phase = 0.0;

    double frequencyAt (size_t frame) const { return (double) frame < toneSeconds * rate ? 1000.0 : 100.0; }

    static int process (jack_nframes_t numFrames, void* self) { return static_cast<SineThroughApp*> (self)->process (numFrames); }

    int process (jack_nframes_t numFrames)
    {
        auto* send = static_cast<float*> (jack_port_get_buffer (out, numFrames));
        const auto* receive = static_cast<const float*> (jack_port_get_buffer (in, numFrames));
        auto frame = frames.load();

        for (jack_nframes_t i = 0; i < numFrames; ++i, ++frame)
        {
            phase = std::fmod (phase + frequencyAt (frame) / rate, 1.0);
            send[i] = 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * phase);

            if (frame < recorded.size())
                recorded[frame] = receive[i];
        }

        frames = frame;
        return 0;
    }

    double levelDb (double fromSeconds, double toSeconds) const
    {
        const auto first = (size_t) (fromSeconds * rate), last = (size_t) (toSeconds * rate);
        double sum = 0.0;

        for (auto i = first; i < last; ++i)
            sum += (double) recorded[i] * recorded[i];

        const auto sentRms = 0.25 / std::sqrt (2.0);
        return juce::Decibels::gainToDecibels (std::sqrt (sum / (double) (last - first)) / sentRms, -200.0);
    }
};

int play()
{
    SineThroughApp sine;
    sine.client = jack_client_open ("tarnova-check", JackNoStartServer, nullptr);

    if (sine.client == nullptr)
        return fail ("no JACK server");

    sine.rate = jack_get_sample_rate (sine.client);
    sine.recorded.assign ((size_t) (2.0 * SineThroughApp::toneSeconds * sine.rate), 0.0f);
    sine.out = jack_port_register (sine.client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    sine.in = jack_port_register (sine.client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback (sine.client, SineThroughApp::process, &sine);

    if (! juce::exactlyEqual (sine.rate, TestSignals::sampleRate))
        return fail ("the server runs at " + juce::String (sine.rate) + " Hz");

    // The app's ports appear once it has opened its device.
    for (int attempt = 0; jack_port_by_name (sine.client, "Tarnova:out_1") == nullptr; ++attempt)
    {
        if (attempt == 300)
            return fail ("the app's ports Tarnova:in_1 and Tarnova:out_1 did not appear");

        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    if (jack_activate (sine.client) != 0 || jack_connect (sine.client, "tarnova-check:out", "Tarnova:in_1") != 0
        || jack_connect (sine.client, "tarnova-check:out", "Tarnova:in_2") != 0
        || jack_connect (sine.client, "Tarnova:out_1", "tarnova-check:in") != 0)
        return fail ("cannot connect to the app's ports");

    while (sine.frames < sine.recorded.size())
        std::this_thread::sleep_for (std::chrono::milliseconds (50));

    jack_client_close (sine.client);

    // Each window leaves half a second for the switch to the tone and the round trip.
    const auto atPeak = sine.levelDb (0.5, SineThroughApp::toneSeconds);
    const auto farBelow = sine.levelDb (SineThroughApp::toneSeconds + 0.5, 2.0 * SineThroughApp::toneSeconds);
    std::cout << "1 kHz: " << atPeak << " dB, 100 Hz: " << farBelow << " dB" << std::endl;

    if (std::abs (atPeak - peakGainDb) > 0.3 || std::abs (farBelow) > 0.3)
        return fail ("expected +6 dB at 1 kHz and 0 dB at 100 Hz");

    return 0;
}

/** Reads a ZPixmap xwd file of 24 or 32 bits per pixel, as xwd writes on a true-colour display. */
juce::Image readXwd (const juce::File& file)
{
    juce::MemoryBlock data;

    if (! file.loadFileAsData (data) || data.getSize() < 100)
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const auto field = [&] (int index) { return juce::ByteOrder::bigEndianInt (bytes + 4 * index); };

    const auto headerSize = field (0), byteOrder = field (7), bytesPerLine = field (12), numColours = field (19);
    const auto width = (int) field (4), height = (int) field (5), bitsPerPixel = (int) field (11);
    const auto pixelsStart = headerSize + 12 * numColours;

    if (field (2) != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24) || pixelsStart + bytesPerLine * (size_t) height > data.getSize())
        return {};

    juce::Image image (juce::Image::RGB, width, height, false);

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto* p = bytes + pixelsStart + (size_t) y * bytesPerLine + (size_t) x * (size_t) (bitsPerPixel / 8);
            const auto value =
                byteOrder == 0
                    ? (juce::uint32) (p[0] | (p[1] << 8) | (p[2] << 16))
                    : (juce::uint32) ((p[bitsPerPixel / 8 - 3] << 16) | (p[bitsPerPixel / 8 - 2] << 8) | p[bitsPerPixel / 8 - 1]);
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (value >> 16), (juce::uint8) (value >> 8), (juce::uint8) value));
        }
    }

    return image;
}

int checkScreenshot (const juce::File& file)
{
    const auto image = readXwd (file);

    if (! image.isValid())
        return fail (file.getFullPathName() + ": not an xwd screenshot this check can read");

    // The editor fills the bottom of the window, centred; its display is at (20, 75), 960 by 280.
    constexpr int editorWidth = 1000, editorHeight = 695, displayWidth = 960, displayHeight = 280;
    const juce::Rectangle<int> display ((image.getWidth() - editorWidth) / 2 + 20, image.getHeight() - editorHeight + 75, displayWidth,
                                        displayHeight);

    const auto isCurve = [] (juce::Colour c)
    {
        const auto near = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= 24; };
        return near (c.getRed(), suite::Colors::accent.getRed()) && near (c.getGreen(), suite::Colors::accent.getGreen())
               && near (c.getBlue(), suite::Colors::accent.getBlue());
    };

    // The top of the curve in each column; the peak is the middle of the columns that reach highest.
    std::vector<int> tops;

    for (int x = 1; x < displayWidth - 1; ++x)
        for (int y = 0; y < displayHeight; ++y)
            if (isCurve (image.getPixelAt (display.getX() + x, display.getY() + y)))
            {
                tops.push_back (y);
                break;
            }
            else if (y == displayHeight - 1)
                tops.push_back (-1);

    const auto columnsWithCurve = (int) std::count_if (tops.begin(), tops.end(), [] (int y) { return y >= 0; });
    auto highest = displayHeight, firstHighest = -1, lastHighest = -1;

    for (int x = 0; x < (int) tops.size(); ++x)
    {
        if (tops[(size_t) x] >= 0 && tops[(size_t) x] < highest)
        {
            highest = tops[(size_t) x];
            firstHighest = x;
        }

        if (tops[(size_t) x] == highest)
            lastHighest = x;
    }

    const auto highestColumn = 1 + (firstHighest + lastHighest) / 2;

    // +6 dB is an eighth of the display above its middle, at x = 960 ln (50) / ln (1000).
    std::cout << "curve in " << columnsWithCurve << " columns, highest at " << highestColumn << ", " << highest << std::endl;

    if (columnsWithCurve < displayWidth - 10)
        return fail ("the display draws no curve");

    if (std::abs (highestColumn - 543) > 4 || std::abs (highest - (displayHeight / 2 - displayHeight / 8)) > 4)
        return fail ("the curve's peak is not at 1 kHz and +6 dB");

    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::String mode = argc > 1 ? argv[1] : "";
    const auto file = argc > 2 ? juce::File (juce::String::fromUTF8 (argv[2])) : juce::File();

    if (mode == "settings" && argc == 3)
        return writeSettings (file);

    if (mode == "play" && argc == 2)
        return play();

    if (mode == "screenshot" && argc == 3)
        return checkScreenshot (file);

    return fail ("usage: JackStandaloneCheck settings FILE | play | screenshot FILE");
}
