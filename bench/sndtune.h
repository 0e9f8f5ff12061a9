// sndtune.h -- the tune both sound benchmarks play (vyrbench's mixer load and the peer table's
// MIDI row), as a standard MIDI file: what a game's music converted by `vyrasset midi` is made
// from. Builds on the C++ standard library only.
#ifndef VYR_BENCH_SNDTUNE_H
#define VYR_BENCH_SNDTUNE_H

#include <algorithm>
#include <stdint.h>
#include <string>
#include <utility>
#include <vector>

// Four bars of a tune in a standard MIDI file (format 0, 96 ticks a beat): piano chords, a
// bass line, a flute melody in eighths and drums.
inline std::string VyrBenchTuneFile()
{
    std::vector<std::pair<uint32_t, std::string>> timed = {
        {0, std::string("\xC0\x00", 2)}, {0, "\xC1\x21"}, {0, "\xC2\x49"}};
    auto note = [&](uint32_t at, uint32_t length, int channel, int key, int velocity) {
        timed.push_back({at, std::string{char(0x90 | channel), char(key), char(velocity)}});
        timed.push_back({at + length, std::string{char(0x80 | channel), char(key), char(0)}});
    };
    static const int roots[] = {48, 53, 55, 48};
    static const int melody[] = {72, 74, 76, 79, 77, 76, 74, 72};
    for (uint32_t beat = 0; beat < 16; beat++) {
        const uint32_t at = beat * 96;
        const int root = roots[beat / 4];
        for (int interval : {12, 16, 19})
            note(at, 90, 0, root + interval, 70);
        note(at, 90, 1, root - 12, 90);
        for (uint32_t half = 0; half < 2; half++) {
            note(at + 48 * half, 40, 2, melody[(2 * beat + half) % 8], 80);
            note(at + 48 * half, 20, 9, 42, 60);
        }
        note(at, 40, 9, beat % 2 ? 38 : 36, 100);
    }
    std::stable_sort(timed.begin(), timed.end(),
                     [](const std::pair<uint32_t, std::string>& a, const std::pair<uint32_t, std::string>& b) {
                         return a.first < b.first;
                     });
    std::string track;
    uint32_t tick = 0;
    for (const auto& t : timed) {
        const uint32_t delta = t.first - tick;  // below 128 ticks here: one byte
        track += char(delta) + t.second;
        tick = t.first;
    }
    track += char(16 * 96 - tick) + std::string("\xFF\x2F\x00", 3);  // the end of the fourth bar
    auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    return "MThd" + be32(6) + std::string("\x00\x00\x00\x01\x00\x60", 6) + "MTrk" + be32(uint32_t(track.size())) + track;
}

#endif
