// sound.cpp -- rows of the peer table for the sound mixer: one audio callback (1024 frames of
// 22050 Hz stereo) of 16 looping wave voices at their own volumes and pans beside SDL's mixing
// call over the same 16 streams at a volume, and of MIDI music (the converted MIDI file played
// by our sequencer into FluidSynth) beside FluidSynth's own MIDI file player rendering the
// same file. Builds on the sound helpers, the mixing plug-in's MIDI voice, SDL, FluidSynth and
// harness.h.
#include "harness.h"

#include "bench/sndtune.h"
#include "sound/sndutil/sndconv.h"
#include "sound/sndutil/sndmixer.h"
#include "sound/sndutil/sndwrite.h"
#include "sound/vyrdxaudio/sndelem.h"

#include <SDL.h>
#include <fluidsynth.h>

#include <algorithm>
#include <math.h>
#include <unistd.h>

namespace {

const int kRate = 22050;
const int kFrames = 1024;
const int kVoices = 16;
const char* const kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// --- 16 wave voices ---

struct WaveScene {
    VyrSoundMixer Mixer;
    std::vector<std::unique_ptr<VyrWaveVoice>> Voices;
    std::vector<std::vector<int16_t>> Streams;  // the same sounds as ready stereo streams
    std::vector<size_t> Positions;
    std::vector<int16_t> Out = std::vector<int16_t>(2 * kFrames);

    WaveScene()
    {
        Mixer.SetFormat(kRate, 2, 16);
        uint32_t seed = 11;
        for (int v = 0; v < kVoices; v++) {
            const int frames = kRate / 2 + v * 997;
            std::string samples;
            std::vector<int16_t> stream;
            for (int i = 0; i < frames; i++) {
                seed = seed * 1103515245u + 12345u;
                const int s = int(9000 * sin(2 * 3.14159265358979 * (180.0 + 37 * v) * i / kRate)) +
                              int((seed >> 16) % 801) - 400;
                samples.push_back(char(s & 0xFF));
                samples.push_back(char((s >> 8) & 0xFF));
                stream.push_back(int16_t(s));
                stream.push_back(int16_t(s));
            }
            const std::string image = VyrWriteWaveImage(1, kRate, 16, samples);
            VyrWaveFormat format;
            VyrSoundClass::GetFormat(image.data(), uint32_t(image.size()), format);
            std::unique_ptr<VyrWaveVoice> pVoice(new VyrWaveVoice);
            pVoice->SetSamples(format);
            pVoice->SetFrequency(0, kRate);
            pVoice->SetVolumePan(-100 * v, (v * 1300) % 20001 - 10000);
            pVoice->SetLooping(1);
            pVoice->m_Playing = 1;
            Mixer.AddVoice(pVoice.get());
            Voices.push_back(std::move(pVoice));
            Streams.push_back(stream);
            Positions.push_back(0);
        }
    }

    void Engine() { Mixer.MixStereo16(Out.data(), kFrames); }

    // SDL adds each stream at a volume (0..128), clipping as it goes; streams loop like the voices.
    void Peer()
    {
        memset(Out.data(), 0, Out.size() * sizeof(int16_t));
        for (int v = 0; v < kVoices; v++) {
            const std::vector<int16_t>& s = Streams[size_t(v)];
            size_t& at = Positions[size_t(v)];
            size_t done = 0;
            while (done < Out.size()) {
                const size_t n = std::min(Out.size() - done, s.size() - at);
                SDL_MixAudioFormat(reinterpret_cast<Uint8*>(&Out[done]), reinterpret_cast<const Uint8*>(&s[at]),
                                   AUDIO_S16SYS, Uint32(n * sizeof(int16_t)), 128 - 4 * v);
                done += n;
                at = (at + n) % s.size();
            }
        }
    }
};

// --- MIDI music ---

fluid_settings_t* PeerSettings()
{
    fluid_settings_t* pSettings = new_fluid_settings();
    fluid_settings_setnum(pSettings, "synth.sample-rate", kRate);
    fluid_settings_setint(pSettings, "synth.reverb.active", 0);
    fluid_settings_setint(pSettings, "synth.chorus.active", 0);
    fluid_settings_setstr(pSettings, "player.timing-source", "sample");
    return pSettings;
}

struct MidiScene {
    // Ours: the file converted as `vyrasset midi` does, our sequencer, our FluidSynth holder.
    VyrSoundMixer Mixer;
    VyrFluidSynth Synth;
    VyrMidiSequence Song;
    VyrMidiVoice Voice;
    // The peer: FluidSynth's MIDI file player on a synthesizer of its own, same settings.
    fluid_settings_t* pSettings = nullptr;
    fluid_synth_t* pSynth = nullptr;
    fluid_player_t* pPlayer = nullptr;
    std::string File = VyrBenchTuneFile();
    std::vector<int16_t> Out = std::vector<int16_t>(2 * kFrames);
    bool Ready = false;

    MidiScene()
    {
        std::string image, error, reason;
        Mixer.SetFormat(kRate, 2, 16);
        if (!VyrConvertMidiFile(reinterpret_cast<const uint8_t*>(File.data()), File.size(), image, error) ||
            VyrSoundClass::ParseMidiStream(image.data(), uint32_t(image.size()), Song) != OK ||
            Synth.Create(kSoundFont, kRate, reason) != OK)
            return;
        Voice.m_pSink = &Synth;
        Voice.m_Sequencer.SetSequence(&Song, kRate);
        Voice.m_Sequencer.SetLooping(1);
        Voice.m_Playing = 1;
        Mixer.AddVoice(&Voice);

        pSettings = PeerSettings();
        pSynth = new_fluid_synth(pSettings);
        if (fluid_synth_sfload(pSynth, kSoundFont, 1) == FLUID_FAILED)
            return;
        pPlayer = new_fluid_player(pSynth);
        fluid_player_add_mem(pPlayer, File.data(), File.size());
        fluid_player_set_loop(pPlayer, -1);
        fluid_player_play(pPlayer);
        Ready = true;
    }
    ~MidiScene()
    {
        if (pPlayer) {
            fluid_player_stop(pPlayer);
            delete_fluid_player(pPlayer);
        }
        if (pSynth)
            delete_fluid_synth(pSynth);
        if (pSettings)
            delete_fluid_settings(pSettings);
    }

    void Engine() { Mixer.MixStereo16(Out.data(), kFrames); }
    void Peer()
    {
        if (Ready)
            fluid_synth_write_s16(pSynth, kFrames, Out.data(), 0, 2, Out.data(), 1, 2);
    }
};

void Rows(std::vector<VyrBenchRow>& rows)
{
    std::shared_ptr<std::unique_ptr<WaveScene>> waves = std::make_shared<std::unique_ptr<WaveScene>>();
    rows.push_back({"Mix 16 waves (volume, pan), 1024 frames", "SDL_MixAudioFormat of 16 streams",
                    [waves] { (*waves)->Engine(); VyrBenchKeep((*waves)->Out[7]); },
                    [waves] { (*waves)->Peer(); VyrBenchKeep((*waves)->Out[7]); }, 0.8, ">= 0.8", nullptr,
                    [waves] { waves->reset(new WaveScene); }});
    // Without the General MIDI SoundFont there is no music to time.
    if (access(kSoundFont, R_OK) != 0)
        return;
    std::shared_ptr<std::unique_ptr<MidiScene>> midi = std::make_shared<std::unique_ptr<MidiScene>>();
    rows.push_back({"MIDI music into FluidSynth, 1024 frames", "FluidSynth's own MIDI file player",
                    [midi] { (*midi)->Engine(); VyrBenchKeep((*midi)->Out[7]); },
                    [midi] { (*midi)->Peer(); VyrBenchKeep((*midi)->Out[7]); }, 0.9, ">= 0.9",
                    [midi] { return (*midi)->Ready; }, [midi] { midi->reset(new MidiScene); }});
}

VyrBenchRegistrar static_Registrar(50, &Rows);

}  // namespace
