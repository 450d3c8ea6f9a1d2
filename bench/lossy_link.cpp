// velkari-bench-lossylink: a listener and the real service through the seeded
// lossy relay (drop, duplicate, reorder each way), on simulated time, and the
// twenty-second link cut while a track plays.
//   velkari-bench-lossylink [minutes] [seeds] [track-seconds]
// For 0, 10, 20 and 30% loss each way and each seed: tracks started, sessions
// lost (and reconnects that were not answered), sessions the service gave up on,
// seconds without sound, the longest silence and the worst time from a lost
// session to sound again. Then, for cuts starting at each second of a track,
// the time from the link's return until the listener hears the station again,
// and the same for cuts of 20 s to 10 minutes.
// First of all, the time from Connect to the first track's sound on a clean link.

#include "listeningrig.h"

#include <cstdio>
#include <cstdlib>

using velkari::server::test::ListeningRig;

namespace {

void lossyRuns(double minutes, int seeds, int trackSeconds)
{
    std::printf("%4s %5s %7s %5s %7s %6s %8s %8s %8s\n", "loss", "seed", "tracks", "lost",
                "unanswd", "sdrops", "silent_s", "longest", "recovery");
    for (int loss : {0, 10, 20, 30}) {
        for (int seed = 1; seed <= seeds; ++seed) {
            ListeningRig rig(static_cast<uint32_t>(seed * 7919 + loss), loss / 100.0, trackSeconds);
            rig.run(minutes * 60);
            const ListeningRig::Figures f = rig.figures();
            std::printf("%3d%% %5d %7d %5d %7d %6d %8.1f %8.1f %8.1f\n", loss, seed,
                        f.tracksStarted, f.sessionsLost, f.reconnectsFailed, f.serverDrops,
                        f.secondsSilent, f.longestSilence, f.worstRecovery);
            std::fflush(stdout);
        }
    }
}

double cutRun(int offsetSeconds, int trackSeconds)
{
    ListeningRig rig(1, 0.0, trackSeconds);
    return rig.healAfterCut(offsetSeconds);
}

} // namespace

int main(int argc, char** argv)
{
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10;
    const int seeds = argc > 2 ? std::atoi(argv[2]) : 3;
    const int trackSeconds = argc > 3 ? std::atoi(argv[3]) : 45;
    {
        // From Connect to the first sound of a track on a clean link: the player's
        // connection and the service, tick by tick of the window's 50 ms timer.
        ListeningRig rig(1, 0.0, trackSeconds);
        while (!rig.sounding() && rig.seconds() < 60)
            rig.tick();
        std::printf("connect to first sound, clean link: %.2f s of the player's ticks\n\n",
                    rig.sounding() ? rig.seconds() : -1.0);
    }
    std::printf("lossy link, %.0f minutes per run, tracks of %d s\n", minutes, trackSeconds);
    lossyRuns(minutes, seeds, trackSeconds);

    std::printf("\n20 s link cut starting N s into a track: seconds from the link's return "
                "to sound (-1: not back within 60 s)\n");
    double worst = 0;
    int failed = 0;
    for (int offset = 0; offset < trackSeconds; ++offset) {
        const double t = cutRun(offset, trackSeconds);
        std::printf("%3d s: %5.2f\n", offset, t);
        if (t < 0)
            ++failed;
        else
            worst = std::max(worst, t);
    }
    std::printf("worst %.2f s, %d cuts not healed\n", worst, failed);

    std::printf("\nlink cuts of N s starting 10 s into a track: seconds from the link's "
                "return to sound (-1: not back within 60 s)\n");
    for (int cut : {20, 60, 150, 600}) {
        ListeningRig rig(1, 0.0, trackSeconds);
        std::printf("%4d s cut: %5.2f\n", cut, rig.healAfterCut(10, cut));
    }
    return 0;
}
