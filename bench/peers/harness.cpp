// harness.cpp -- the main program of vyrpeers: collects the rows of every bench source, times
// engine and peer alternately and prints one table. Builds on harness.h and the C++ library.
//
// Usage: vyrpeers [--rounds N] [--sample-ms M] [word ...]
//   words select the rows whose hot path or peer contains one of them (no words: every row).
// Exit status: 0 when every measured row reached its goal and passed its check, 1 otherwise.
#include "harness.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// A function-local static, so registrar objects built during static initialization in other
// sources can insert before main regardless of their initialization order.
std::multimap<int, VyrBenchFactory>& Factories()
{
    static std::multimap<int, VyrBenchFactory> factories;
    return factories;
}

double Now()
{
    // steady_clock is monotonic; the result is in seconds as a double.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Seconds for `count` calls of f.
double Sample(const std::function<void()>& f, long count)
{
    // Times count back-to-back calls; callers divide by count to get the time per call.
    double start = Now();
    for (long i = 0; i < count; i++)
        f();
    return Now() - start;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    // For an even count the two middle values are averaged, e.g. {3,1,2,4} sorts to 1,2,3,4 and
    // gives 2.5; main rejects rounds < 1, so v is never empty.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// "123 ns", "4.56 us", "7.89 ms" for a time per call.
std::string Figure(double seconds)
{
    char text[32];
    // Picks the unit from the size, e.g. 2.5e-7 prints "250.0 ns" and 3.2e-5 prints "32.00 us".
    if (seconds < 1e-6)
        snprintf(text, sizeof text, "%.1f ns", seconds * 1e9);
    else if (seconds < 1e-3)
        snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
    else
        snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    return text;
}

bool Selected(const VyrBenchRow& row, const std::vector<std::string>& words)
{
    if (words.empty())
        return true;
    // A substring match against either Path or Peer; one matching word is enough.
    for (const std::string& w : words)
        if (row.Path.find(w) != std::string::npos || row.Peer.find(w) != std::string::npos)
            return true;
    return false;
}

}  // namespace

VyrBenchRegistrar::VyrBenchRegistrar(int order, VyrBenchFactory factory)
{
    // Equal order keys keep their insertion order in the multimap.
    Factories().insert(std::make_pair(order, factory));
}

int main(int argc, char** argv)
{
    int rounds = 15;
    double sampleMs = 4;
    std::vector<std::string> words;
    for (int i = 1; i < argc; i++) {
        // An option given as the last argument, with no value after it, falls through to become a
        // selection word.
        if (!strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--sample-ms") && i + 1 < argc)
            sampleMs = atof(argv[++i]);
        else if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h")) {
            printf("usage: vyrpeers [--rounds N] [--sample-ms M] [word ...]\n"
                   "Times each hot path of the engine beside its peer library, alternating, and\n"
                   "prints the medians per call and their ratio (peer time / engine time).\n");
            return 0;
        } else
            words.push_back(argv[i]);
    }
    // A non-numeric value parses to 0 and is rejected here; status 2 keeps bad arguments apart
    // from missed goals.
    if (rounds < 1 || sampleMs <= 0) {
        fprintf(stderr, "vyrpeers: --rounds and --sample-ms must be positive\n");
        return 2;
    }

    // Each column is two characters wider than its field width, matching the dash counts of the
    // separator line.
    printf("| %-44s | %-38s | %10s | %10s | %6s | %-7s | %-4s |\n", "hot path", "peer", "peer", "engine", "ratio",
           "goal", "met");
    printf("|%s|%s|%s|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(40, '-').c_str(),
           std::string(12, '-').c_str(), std::string(12, '-').c_str(), std::string(8, '-').c_str(),
           std::string(9, '-').c_str(), std::string(6, '-').c_str());
    fflush(stdout);

    int missed = 0;
    for (const auto& entry : Factories()) {
        std::vector<VyrBenchRow> rows;
        // The rows are built only now, one factory at a time, in order-key order.
        entry.second(rows);
        for (const VyrBenchRow& row : rows) {
            if (!Selected(row, words))
                continue;
            // Prepare runs only for selected rows, so rows that are left out never build their
            // data.
            if (row.Prepare)
                row.Prepare();
            // Warm both up, then find a repeat count that fills one sample.
            row.Engine();
            row.PeerWork();
            // Calibration: from a count of 1 with the slower side taking 0.5 ms and a 4 ms target,
            // the next count is 0.004/0.0005*1.1 = 8.8, truncated to 8; a zero time multiplies the
            // count by 16, and the count is capped near 2^30.
            long count = 1;
            for (;;) {
                double t = std::max(Sample(row.Engine, count), Sample(row.PeerWork, count));
                if (t >= sampleMs / 1e3 || count > (1L << 30))
                    break;
                count = t <= 0 ? count * 16 : std::max(count + 1, long(double(count) * sampleMs / 1e3 / t * 1.1));
            }
            std::vector<double> engine, peer;
            // The order alternates, with odd rounds timing the engine first and even rounds the
            // peer first, so any gain or loss of the first sample in a pair falls on each side in
            // turn.
            for (int r = 0; r < rounds; r++) {
                if (r % 2) {
                    engine.push_back(Sample(row.Engine, count) / double(count));
                    peer.push_back(Sample(row.PeerWork, count) / double(count));
                } else {
                    peer.push_back(Sample(row.PeerWork, count) / double(count));
                    engine.push_back(Sample(row.Engine, count) / double(count));
                }
            }
            double e = Median(engine), p = Median(peer);
            // The ratio is 0 when the engine median is 0.
            double ratio = e > 0 ? p / e : 0;
            // The check runs after timing; a row without a check counts as passed.
            bool checked = !row.Check || row.Check();
            const char* met = "-";
            // Rows with neither a goal nor a check show "-" and never count as missed; e.g. goal
            // 0.67 with peer 100 ns and engine 160 ns gives ratio 0.625 and "no", while a failed
            // check gives "FAIL".
            if (row.Goal > 0 || row.Check) {
                bool ok = checked && (row.Goal <= 0 || ratio >= row.Goal);
                met = !checked ? "FAIL" : (ok ? "yes" : "no");
                missed += ok ? 0 : 1;
            }
            printf("| %-44s | %-38s | %10s | %10s | %6.2f | %-7s | %-4s |\n", row.Path.c_str(), row.Peer.c_str(),
                   Figure(p).c_str(), Figure(e).c_str(), ratio, row.GoalText.empty() ? "-" : row.GoalText.c_str(), met);
            // Flushed per row so the table appears while later rows are still running.
            fflush(stdout);
        }
    }
    printf("\nratio = peer time / engine time (medians of %d alternating samples of %.0f ms); above 1 the engine is faster.\n",
           rounds, sampleMs);
    return missed ? 1 : 0;
}
