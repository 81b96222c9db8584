"""The live view's speed in headless Chromium: how long after its
computation a position is on the page's canvas, and how long the page takes
to draw a frame, with one simulated site of N tags at R Hz (vela-sim into
vela-locate --mqtt, mosquitto with the shipped web configuration).

    /usr/bin/python3 bench/web_view_bench.py [--tags 100] [--rate 10] [--seconds 20] [BUILD_DIR]

Latency: from the position's timestamp_generated (vela-locate stamps it when
the engine hands the position out, microseconds after the report is read)
to the end of the page's draw of the frame that first shows it, both on
this machine's clock; each drawn position counts once. Frame time: the
page's own drawing of one frame (JavaScript and canvas calls), and the time
between two animation frames. Results are printed as a table row for
docs/scaling.md.
"""

import argparse
import os
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "web"))
import web_harness as h  # noqa: E402


def percentile(values, p):
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", default=os.path.join(here, "..", "build"))
    parser.add_argument("--tags", type=int, default=100)
    parser.add_argument("--rate", type=float, default=10)
    parser.add_argument("--seconds", type=float, default=20)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    source = os.path.abspath(os.path.join(here, ".."))

    with tempfile.TemporaryDirectory(prefix="vela-web-bench-") as work:
        broker = h.Broker(os.path.join(source, "web", "mosquitto-web.conf"), os.path.join(build, "web"), work)
        broker.start()
        site = driver = None
        try:
            view = h.write_site_files(os.path.join(work, "site"))
            tags = list(range(1, args.tags + 1))
            site = h.Site(build, broker, "bench", "Bench", tags, work, rate=args.rate, seed=5, view_file=view)
            driver = h.start_chromium(work, 1400, 860)
            driver.get(broker.page_url + "?broker=%s&site=bench&measure" % broker.ws_url)
            h.wait_for(lambda: driver.execute_script("return window.velaPage && velaPage.drawnTags;") == args.tags,
                       60, "all %d tags drawn" % args.tags)
            time.sleep(2)
            driver.execute_script("velaPage.resetMeasurements();")
            start = time.monotonic()
            time.sleep(args.seconds)
            latencies = driver.execute_script("return velaPage.latencies();")
            frames = driver.execute_script("return velaPage.frames();")
            handling = driver.execute_script("return velaPage.handling();")
            elapsed = time.monotonic() - start
            if not site.running():
                raise SystemExit("the simulated site ended early; see %s" % work)
        finally:
            if driver:
                driver.quit()
            if site:
                site.stop()
            broker.stop()

    draw = [f["draw"] for f in frames]
    interval = [f["interval"] for f in frames if f["interval"] == f["interval"]]
    expected = args.tags * args.rate * elapsed
    print("| tags x rate | positions drawn (of sent) | latency p50 | p95 | p99 | max "
          "| frame draw mean | p95 | frames/s |")
    print("|---|---|---|---|---|---|---|---|---|")
    print("| %d x %g Hz | %d (%.0f %%) | %.0f ms | %.0f ms | %.0f ms | %.0f ms | %.1f ms | %.1f ms | %.0f |" % (
        args.tags, args.rate, len(latencies), 100 * len(latencies) / expected if expected else 0,
        percentile(latencies, 50), percentile(latencies, 95), percentile(latencies, 99),
        max(latencies) if latencies else float("nan"),
        sum(draw) / len(draw) if draw else float("nan"), percentile(draw, 95), len(frames) / elapsed))
    print("(interval between frames: mean %.1f ms, p95 %.1f ms; %d messages handled, %.3f ms each in the "
          "page's handler; load average %s)" % (
        sum(interval) / len(interval) if interval else float("nan"), percentile(interval, 95),
        handling["messages"], handling["ms"] / max(1, handling["messages"]),
        " ".join(open("/proc/loadavg").read().split()[:3])))


if __name__ == "__main__":
    main()
