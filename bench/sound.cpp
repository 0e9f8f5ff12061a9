// sound.cpp -- the mixer's load in a game: 16 looping wave voices at their own volumes, pans
// and rates plus one MIDI voice (our sequencer driving FluidSynth with the General MIDI
// SoundFont through a four-part tune), mixed into 22050 Hz 16-bit stereo. Beside it: the waves alone, FluidSynth alone
// with the same song, and SDL's own mixing call adding 16 streams at a volume (no pan, no
// resampling). The counter "x_realtime" says how many times faster than real time each runs.
// Builds on the sound helpers, the mixing plug-in's MIDI voice, FluidSynth, SDL and Google
// Benchmark.
#include "bench/sndtune.h"
#include "sound/sndutil/sndconv.h"
#include "sound/sndutil/sndmixer.h"
#include "sound/sndutil/sndwrite.h"
#include "sound/vyrdxaudio/sndelem.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <math.h>
#include <memory>
#include <vector>

namespace {

const int kRate = 22050;
const int kFrames = 1024;  // one audio callback
const char* const kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// A second or two of a tone with some noise, 16-bit, at `rate`.
std::string WaveImage(int index, int channels, int rate)
{
    const int frames = rate + index * rate / 8;
    std::string samples;
    uint32_t seed = 77u + uint32_t(index);
    for (int i = 0; i < frames; i++) {
        for (int c = 0; c < channels; c++) {
            seed = seed * 1103515245u + 12345u;
            const double tone = 9000 * sin(2 * 3.14159265358979 * (220.0 + 40 * index + c * 3) * i / rate);
            const int v = int(tone) + int((seed >> 16) % 2001) - 1000;
            samples.push_back(char(v & 0xFF));
            samples.push_back(char((v >> 8) & 0xFF));
        }
    }
    return VyrWriteWaveImage(channels, rate, 16, samples);
}

// The benchmarks' tune, converted as `vyrasset midi` does.
std::string Song()
{
    const std::string file = VyrBenchTuneFile();
    std::string image, error;
    VyrConvertMidiFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), image, error);
    return image;
}

// The mixer with its voices, built once per benchmark.
class Scene {
public:
    Scene(bool waves, bool midi)
    {
        m_Mixer.SetFormat(kRate, 2, 16);
        if (waves) {
            static const int rates[] = {22050, 11025, 44100, 22050};
            for (int i = 0; i < 16; i++) {
                const std::string image = WaveImage(i, 1 + (i & 1), rates[i % 4]);
                VyrWaveFormat format;
                if (VyrSoundClass::GetFormat(image.data(), uint32_t(image.size()), format) != OK)
                    continue;
                std::unique_ptr<VyrWaveVoice> pVoice(new VyrWaveVoice);
                pVoice->SetSamples(format);
                pVoice->SetFrequency(0, kRate);
                pVoice->SetVolumePan(-150 * i, (i * 1300) % 20001 - 10000);
                pVoice->SetLooping(1);
                pVoice->m_Playing = 1;
                m_Mixer.AddVoice(pVoice.get());
                m_Waves.push_back(std::move(pVoice));
            }
        }
        if (midi) {
            std::string reason;
            const std::string song = Song();
            if (m_Synth.Create(kSoundFont, kRate, reason) != OK ||
                VyrSoundClass::ParseMidiStream(song.data(), uint32_t(song.size()), m_Song) != OK) {
                m_Error = "no General MIDI SoundFont at " + std::string(kSoundFont) + ": " + reason;
                return;
            }
            m_Midi.m_pSink = &m_Synth;
            m_Midi.m_Sequencer.SetSequence(&m_Song, kRate);
            m_Midi.m_Sequencer.SetLooping(1);
            m_Midi.m_Playing = 1;
            m_Mixer.AddVoice(&m_Midi);
        }
    }

    VyrSoundMixer m_Mixer;
    std::vector<std::unique_ptr<VyrWaveVoice>> m_Waves;
    VyrFluidSynth m_Synth;
    VyrMidiSequence m_Song;
    VyrMidiVoice m_Midi;
    std::string m_Error;
};

void RealTime(benchmark::State& state)
{
    state.counters["x_realtime"] =
        benchmark::Counter(double(state.iterations()) * kFrames / kRate, benchmark::Counter::kIsRate);
}

void MixScene(benchmark::State& state, bool waves, bool midi)
{
    Scene scene(waves, midi);
    if (!scene.m_Error.empty()) {
        state.SkipWithError(scene.m_Error.c_str());
        return;
    }
    std::vector<int16_t> out(2 * kFrames);
    for (auto _ : state) {
        scene.m_Mixer.MixStereo16(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    RealTime(state);
}

void BM_Mix16WavesAndMidi(benchmark::State& state)
{
    MixScene(state, true, true);
}

void BM_Mix16Waves(benchmark::State& state)
{
    MixScene(state, true, false);
}

void BM_FluidSynthSongAlone(benchmark::State& state)
{
    MixScene(state, false, true);
}

// SDL's mixing call over 16 ready 22050 Hz stereo streams at a volume: no pan, no resampling,
// no looping. What our wave voices do beyond it is the price of those.
void BM_SdlMixAudio16(benchmark::State& state)
{
    std::vector<std::vector<int16_t>> streams(16, std::vector<int16_t>(2 * kFrames));
    uint32_t seed = 5;
    for (auto& s : streams)
        for (int16_t& v : s)
            v = int16_t((seed = seed * 1103515245u + 12345u) >> 18) - 8192;
    std::vector<int16_t> out(2 * kFrames);
    for (auto _ : state) {
        SDL_memset(out.data(), 0, out.size() * sizeof(int16_t));
        for (size_t i = 0; i < streams.size(); i++)
            SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()), reinterpret_cast<const Uint8*>(streams[i].data()),
                               AUDIO_S16SYS, Uint32(out.size() * sizeof(int16_t)), int(100 - 4 * i));
        benchmark::DoNotOptimize(out.data());
    }
    RealTime(state);
}

BENCHMARK(BM_Mix16WavesAndMidi);
BENCHMARK(BM_Mix16Waves);
BENCHMARK(BM_FluidSynthSongAlone);
BENCHMARK(BM_SdlMixAudio16);

}  // namespace
