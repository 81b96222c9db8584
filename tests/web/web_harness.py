"""What the browser test and the live view's measurements run: a mosquitto
with the shipped configuration on free loopback ports, simulated sites
(vela-sim piped into vela-locate --mqtt), a subscriber that keeps the last
position of every tag, Debian's Chromium driven by Selenium, and a small PNG
reader and writer for the floor plan and the screenshots.

Everything runs on 127.0.0.1 and is stopped by the objects that started it.
"""

import json
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import time
import zlib

LOCATION_ROOT = "/omlox/json/location_updates/pub"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(condition, timeout, what, interval=0.05):
    """Polls `condition` until it returns something true; its value, or an
    AssertionError naming `what` after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def port_open(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.2):
            return True
    except OSError:
        return False


def find_mosquitto():
    return shutil.which("mosquitto") or shutil.which("mosquitto", path="/usr/sbin:/sbin")


class Broker:
    """mosquitto with the shipped web configuration, its two listeners moved
    to free loopback ports and its http_dir to the built page."""

    def __init__(self, shipped_conf, page_dir, workdir):
        self.mqtt_port = free_port()
        self.ws_port = free_port()
        self.conf = os.path.join(workdir, "mosquitto-web.conf")
        self.log = os.path.join(workdir, "mosquitto.log")
        text = open(shipped_conf, encoding="utf-8").read()
        replaced = {
            "listener 1883\n": "listener %d 127.0.0.1\n" % self.mqtt_port,
            "listener 9001\n": "listener %d\n" % self.ws_port,
            "http_dir /usr/share/veladisplay/web\n": "http_dir %s\n" % page_dir,
        }
        for old, new in replaced.items():
            if old not in text:
                raise AssertionError("the shipped configuration has no line %r" % old.strip())
            text = text.replace(old, new)
        if os.geteuid() == 0:
            # Started as root, mosquitto would become the "mosquitto" user,
            # who may not read the build tree.
            text += "user root\n"
        with open(self.conf, "w", encoding="utf-8") as f:
            f.write(text)
        self.process = None

    @property
    def mqtt_url(self):
        return "mqtt://127.0.0.1:%d" % self.mqtt_port

    @property
    def page_url(self):
        return "http://127.0.0.1:%d/" % self.ws_port

    @property
    def ws_url(self):
        return "ws://127.0.0.1:%d" % self.ws_port

    def start(self):
        program = find_mosquitto()
        if not program:
            raise AssertionError("mosquitto is not installed (scripts/deps.sh installs it)")
        log = open(self.log, "ab")
        self.process = subprocess.Popen([program, "-c", self.conf], stdout=log, stderr=subprocess.STDOUT)
        log.close()
        wait_for(lambda: self.process.poll() is not None or (port_open(self.mqtt_port) and port_open(self.ws_port)),
                 20, "mosquitto's listeners")
        if self.process.poll() is not None:
            raise AssertionError("mosquitto ended: " + open(self.log, encoding="utf-8", errors="replace").read())

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(10)
        self.process = None


def png_bytes(width, height, pixel):
    """A PNG (8-bit RGB) whose pixel (x, y) is pixel(x, y) -> (r, g, b)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))


def read_png(data):
    """(width, height, rows) of an 8-bit RGB or RGBA PNG such as Chromium's
    screenshots; rows[y] is a bytes object of width * channels."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos = 8
    idat = b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError("unsupported PNG layout")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def pixel_at(image, x, y):
    width, height, channels, rows = image
    x, y = int(round(x)), int(round(y))
    if not (0 <= x < width and 0 <= y < height):
        return None
    return tuple(rows[y][x * channels:x * channels + 3])


# The floor plan the sites publish: a building 24 m x 14 m drawn at 40 pixels
# a metre (960 x 560 pixels), the anchors' origin at pixel (120, 440): scene
# x -3..21 m, y -3..11 m when upright. A hall below, four offices above with
# their doors, and a red fire point at x -2.5..-1 m, y 8..10 m (pixels
# 20..80, 40..120), away from where the simulated tags walk.
PLAN_SIZE = (960, 560)
PLAN_PLACEMENT = {"scale": 40, "offset": (120, 440)}
RED = (220, 20, 20)
HALL_FLOOR = (248, 248, 242)
OFFICE_FLOOR = (232, 238, 248)
WALL = (90, 96, 110)
# Walls in metres: (x0, y0, x1, y1), horizontal or vertical.
WALLS = [(-2.8, -2.8, 20.8, -2.8), (-2.8, 10.8, 20.8, 10.8), (-2.8, -2.8, -2.8, 10.8), (20.8, -2.8, 20.8, 10.8),
         (-2.8, 7.5, 1.0, 7.5), (2.0, 7.5, 7.0, 7.5), (8.0, 7.5, 13.0, 7.5), (14.0, 7.5, 20.8, 7.5),
         (4.0, 7.5, 4.0, 10.8), (10.0, 7.5, 10.0, 10.8), (16.0, 7.5, 16.0, 10.8)]
WALL_HALF = 0.08


def plan_pixel(px, py):
    if 20 <= px < 80 and 40 <= py < 120:
        return RED
    x = (px + 0.5 - PLAN_PLACEMENT["offset"][0]) / PLAN_PLACEMENT["scale"]
    y = (PLAN_PLACEMENT["offset"][1] - py - 0.5) / PLAN_PLACEMENT["scale"]
    for x0, y0, x1, y1 in WALLS:
        if x0 - WALL_HALF <= x <= x1 + WALL_HALF and y0 - WALL_HALF <= y <= y1 + WALL_HALF:
            return WALL
    if -2.8 < x < 20.8 and 7.5 < y < 10.8:
        return OFFICE_FLOOR
    if -2.8 < x < 20.8 and -2.8 < y < 7.5:
        return HALL_FLOOR
    return (255, 255, 255)


def write_site_files(folder, flip_x=False):
    """The floor plan and the station's view configuration file placing it;
    returns the view file's path."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "plan.png"), "wb") as f:
        f.write(png_bytes(PLAN_SIZE[0], PLAN_SIZE[1], plan_pixel))
    scale = PLAN_PLACEMENT["scale"]
    ox, oy = PLAN_PLACEMENT["offset"]
    # The file keeps the flips in their first meaning: flipX="1" is an
    # upright plan, flipY="1" mirrors it left to right.
    view = os.path.join(folder, "VELAview_config.xml")
    with open(view, "w", encoding="utf-8") as f:
        f.write('<config>\n <view_cfg gridW="0.5" gridH="0.5" gridS="1" originS="1" saveFP="1" flipX="1" '
                'flipY="%d" scaleX="%g" scaleY="%g" offsetX="%g" offsetY="%g" fplan="plan.png"/>\n</config>\n'
                % (1 if flip_x else 0, scale, scale, ox, oy))
    return view


class Site:
    """One simulated site: vela-sim writing reports into vela-locate, which
    publishes positions, status and site to the broker."""

    def __init__(self, build_dir, broker, station_id, name, tag_ids, workdir, rate=10, seed=1,
                 view_file=None, extra=()):
        sim = os.path.join(build_dir, "tools", "vela-sim", "vela-sim")
        locate = os.path.join(build_dir, "tools", "vela-locate", "vela-locate")
        self.station_id = station_id
        self.err = open(os.path.join(workdir, station_id + ".log"), "wb")
        self.sim = subprocess.Popen(
            [sim, "--output", "-", "--tag-ids", ",".join(str(t) for t in tag_ids), "--rate", str(rate),
             "--seed", str(seed)], stdout=subprocess.PIPE, stderr=self.err)
        command = [locate, "-", "--quiet", "--mqtt", broker.mqtt_url, "--station-id", station_id,
                   "--site-name", name]
        if view_file:
            command += ["--plan-placement", view_file]
        self.locate = subprocess.Popen(command + list(extra), stdin=self.sim.stdout, stdout=subprocess.DEVNULL,
                                       stderr=self.err)
        self.sim.stdout.close()

    def stop(self, wait=20):
        """Ends the device; vela-locate reads the end of its input, sends
        what it has and ends."""
        if self.sim.poll() is None:
            self.sim.terminate()
        self.sim.wait(wait)
        try:
            self.locate.wait(wait)
        except subprocess.TimeoutExpired:
            self.locate.terminate()
            self.locate.wait(wait)
        self.err.close()

    def running(self):
        return self.sim.poll() is None and self.locate.poll() is None


class LastPositions:
    """mosquitto_sub on the positions' root: the last published position of
    every tag (by provider_id)."""

    def __init__(self, broker, root=LOCATION_ROOT):
        self.process = subprocess.Popen(
            ["mosquitto_sub", "-h", "127.0.0.1", "-p", str(broker.mqtt_port), "-v", "-t", root + "/#"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.last = {}
        self.count = 0
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        for line in self.process.stdout:
            topic, _, payload = line.rstrip("\n").partition(" ")
            try:
                message = json.loads(payload)
            except ValueError:
                continue
            with self.lock:
                self.last[message["provider_id"]] = message["position"]["coordinates"]
                self.count += 1

    def snapshot(self):
        with self.lock:
            return dict(self.last), self.count

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


# Two zones of site-a as omlox Fence objects in local metres: a polygon and
# a point with a radius.
EXAMPLE_ZONES = [
    {"id": "5f0c7a52-8f57-4a8e-9d0e-2b1c7d0a0001", "name": "Loading bay", "crs": "local",
     "region": {"type": "Polygon", "coordinates": [[[10, -2], [17, -2], [17, 2], [10, 2], [10, -2]]]}},
    {"id": "5f0c7a52-8f57-4a8e-9d0e-2b1c7d0a0002", "name": "Charging point", "crs": "local",
     "region": {"type": "Point", "coordinates": [2.5, 5.5]}, "radius": 1.2},
]


def publish(broker, topic, payload, retain=False):
    """mosquitto_pub of one message to the broker's MQTT listener."""
    command = ["mosquitto_pub", "-h", "127.0.0.1", "-p", str(broker.mqtt_port), "-t", topic, "-m", payload, "-q", "1"]
    subprocess.run(command + (["-r"] if retain else []), check=True, timeout=20)


def eui64(tag_id):
    return ":".join("%02X" % ((tag_id >> shift) & 0xFF) for shift in range(56, -8, -8))


def start_chromium(workdir, width=1280, height=800):
    """Debian's Chromium, headless, through Selenium and chromium-driver."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--disable-dev-shm-usage", "--force-device-scale-factor=1",
                     "--window-size=%d,%d" % (width, height),
                     "--user-data-dir=" + tempfile.mkdtemp(prefix="chromium-", dir=workdir)):
        options.add_argument(argument)
    driver_path = shutil.which("chromedriver") or "/usr/bin/chromedriver"
    service = Service(executable_path=driver_path, log_output=os.path.join(workdir, "chromedriver.log")) \
        if "log_output" in Service.__init__.__code__.co_varnames else \
        Service(executable_path=driver_path, log_path=os.path.join(workdir, "chromedriver.log"))
    return webdriver.Chrome(service=service, options=options)


def _main(argv):
    """Command line for scripts/web-demo.sh:
      web_harness.py site-files DIR [--flip-x]   the floor plan and its view file
      web_harness.py screenshot URL FILE         the page in Chromium once tags show
      web_harness.py example-zones               two zones as omlox Fence objects (JSON)
    """
    if argv == ["example-zones"]:
        print(json.dumps(EXAMPLE_ZONES))
        return 0
    if len(argv) >= 2 and argv[0] == "site-files":
        print(write_site_files(argv[1], flip_x="--flip-x" in argv[2:]))
        return 0
    if len(argv) == 3 and argv[0] == "screenshot":
        workdir = tempfile.mkdtemp(prefix="vela-shot-")
        driver = start_chromium(workdir, 1400, 860)
        try:
            driver.get(argv[1])
            wait_for(lambda: driver.execute_script(
                "return window.velaPage && velaPage.planShown() && velaPage.drawnTags > 0;"), 30,
                "the page to draw the plan and tags")
            time.sleep(3)  # a few seconds of trails
            driver.save_screenshot(argv[2])
        finally:
            driver.quit()
            shutil.rmtree(workdir, ignore_errors=True)
        return 0
    print(_main.__doc__)
    return 2


if __name__ == "__main__":
    import sys
    sys.exit(_main(sys.argv[1:]))
