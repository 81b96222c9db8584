"""The live view in a real browser: Debian's Chromium, headless, driven by
Selenium, opens the page that mosquitto serves with the shipped
configuration; two simulated sites (vela-sim into vela-locate --mqtt)
publish into the same broker.

    /usr/bin/python3 tests/web/test_web_browser.py BUILD_DIR SOURCE_DIR
"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_harness as h  # noqa: E402

BUILD_DIR = SOURCE_DIR = None
WAIT_S = 30
SITE_A_TAGS = [101, 102, 103]
SITE_B_TAGS = [201, 202]


class LiveViewInChromium(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="vela-web-")
        self.dir = self.tmp.name
        self.broker = h.Broker(os.path.join(SOURCE_DIR, "web", "mosquitto-web.conf"),
                               os.path.join(BUILD_DIR, "web"), self.dir)
        self.sites = []
        self.subscriber = None
        self.driver = None

    def tearDown(self):
        if self.driver:
            # The last picture, to look at when the test failed.
            self.driver.save_screenshot(os.path.join(BUILD_DIR, "tests", "web", "last-live-view.png"))
            self.driver.quit()
        for site in self.sites:
            site.stop()
        if self.subscriber:
            self.subscriber.stop()
        self.broker.stop()
        self.tmp.cleanup()

    def start_site(self, station_id, name, tags, seed, flip_x=False):
        view = h.write_site_files(os.path.join(self.dir, station_id), flip_x=flip_x)
        site = h.Site(BUILD_DIR, self.broker, station_id, name, tags, self.dir, seed=seed, view_file=view)
        self.sites.append(site)
        return site

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def picker_sites(self):
        return self.js("return Array.from(document.querySelectorAll('#site-picker option'))"
                       ".filter(o => o.value).map(o => [o.value, o.dataset.status, o.textContent]);")

    def table(self):
        """{tag: (x, y, z, age)} as the page's table shows them."""
        rows = self.js("""
            return Array.from(document.querySelectorAll('#tag-table tr[data-tag]')).map(tr => [
              tr.dataset.tag,
              ...['x', 'y', 'z', 'age'].map(f => tr.querySelector('td[data-field="' + f + '"]').textContent)]);""")
        return {row[0]: tuple(row[1:]) for row in rows}

    def connection_state(self):
        return self.js("return document.getElementById('connection-state').dataset.state;")

    def test_login(self):
        # A broker that wants a login: the page says so and shows its
        # form; with the right login it connects, and keeps the password
        # only when "remember" is ticked.
        passwords = os.path.join(self.dir, "passwords")
        h.subprocess.run(["mosquitto_passwd", "-c", "-b", passwords, "viewer", "Secr3t-pass"], check=True)
        conf = open(self.broker.conf, encoding="utf-8").read()
        with open(self.broker.conf, "w", encoding="utf-8") as f:
            f.write(conf.replace("allow_anonymous true\n", "allow_anonymous false\npassword_file %s\n" % passwords))
        self.broker.start()
        self.driver = h.start_chromium(self.dir)
        self.driver.get(self.broker.page_url)
        h.wait_for(lambda: self.connection_state() == "refused", WAIT_S, "the refused login")
        self.assertTrue(self.js("return !document.getElementById('settings').hidden;"))
        stored = "return localStorage.getItem('vela.web.options') || '';"
        for remember in (False, True):
            self.js("document.getElementById('broker-user').value = 'viewer';"
                    "document.getElementById('broker-password').value = 'Secr3t-pass';"
                    "document.getElementById('broker-remember').checked = arguments[0];"
                    "document.querySelector('#settings button[type=submit]').click();", remember)
            h.wait_for(lambda: self.connection_state() == "connected", WAIT_S, "the login to be taken")
            self.assertEqual("Secr3t-pass" in self.js(stored), remember)
        # Remembered, it logs in by itself on the next visit.
        self.driver.get(self.broker.page_url)
        h.wait_for(lambda: self.connection_state() == "connected", WAIT_S, "a login from storage")

    def test_live_view(self):
        self.broker.start()
        site_a = self.start_site("site-a", "Hall A", SITE_A_TAGS, seed=3)
        self.driver = h.start_chromium(self.dir)
        self.driver.get(self.broker.page_url + "?broker=%s&site=site-a" % self.broker.ws_url)

        # The page, served by mosquitto, connects back and lists the site.
        h.wait_for(lambda: self.connection_state() == "connected", WAIT_S, "the page to connect")
        h.wait_for(lambda: ("site-a", "online", "Hall A — online") in map(tuple, self.picker_sites()), WAIT_S,
                   "site-a online in the picker")
        self.assertEqual(self.js("return document.getElementById('site-picker').value;"), "site-a")
        # Served by mosquitto (no Content-Type), the feed still runs in a
        # worker, off the main thread.
        self.assertEqual(self.js("return velaPage.feed;"), "worker")

        # It draws the site's tags, one table row each, and the floor plan.
        wanted = {h.eui64(t) for t in SITE_A_TAGS}
        h.wait_for(lambda: set(self.table()) == wanted and all(r[0] for r in self.table().values()), WAIT_S,
                   "a table row with a position for each tag of site-a")
        h.wait_for(lambda: self.js("return velaPage.planShown();"), WAIT_S, "the floor plan")
        h.wait_for(lambda: self.js("return velaPage.drawnTags;") == len(SITE_A_TAGS), WAIT_S,
                   "the three tags drawn")

        # Zones of the site, retained, with their names, and a zone event.
        zones = h.EXAMPLE_ZONES
        h.publish(self.broker, "vela/site-a/zones", h.json.dumps(zones), retain=True)
        h.wait_for(lambda: self.js("return Array.from(document.querySelectorAll('#zone-list li[data-zone]'))"
                                   ".map(li => li.textContent);") == ["Loading bay", "Charging point"], WAIT_S,
                   "the zones listed")
        event = {"id": "e0c7a52-0001", "event_type": "region_entry", "fence_id": zones[0]["id"],
                 "provider_id": h.eui64(101), "entry_time": "2026-12-15T13:08:20.954Z"}
        h.publish(self.broker, "/omlox/json/fence_events/" + zones[0]["id"], h.json.dumps(event))
        h.wait_for(lambda: "Tag 101 entered Loading bay" in self.js(
            "return document.getElementById('zone-events').textContent;"), WAIT_S, "the zone event")

        # The broker goes away and comes back: the page notices and
        # reconnects by itself, and the site is there again.
        self.broker.stop()
        h.wait_for(lambda: self.connection_state() != "connected", WAIT_S, "the page to notice the broker left")
        self.broker.start()
        h.wait_for(lambda: self.connection_state() == "connected", WAIT_S, "the page to reconnect")
        h.wait_for(lambda: ("site-a", "online") in [tuple(s[:2]) for s in self.picker_sites()], WAIT_S,
                   "site-a back online")
        self.subscriber = h.LastPositions(self.broker)
        h.wait_for(lambda: self.subscriber.snapshot()[1] > 30, WAIT_S, "positions after the restart")
        h.wait_for(lambda: all(float(r[3].split()[0]) < 1.5 for r in self.table().values() if r[3].endswith(" s")),
                   WAIT_S, "fresh positions in the table after the restart")

        # A second site appears in the picker while the first stays shown.
        self.start_site("site-b", "Hall B", SITE_B_TAGS, seed=4, flip_x=True)
        h.wait_for(lambda: ("site-b", "online", "Hall B — online") in map(tuple, self.picker_sites()), WAIT_S,
                   "site-b in the picker")
        self.assertEqual([s[0] for s in self.picker_sites()], ["site-a", "site-b"])
        self.assertEqual(set(self.table()), wanted, "site-b's tags are not in site-a's table")

        # The floor plan lies where the station puts it: the red mark of the
        # image at its place in metres, the plan's background beside it.
        shot = h.read_png(self.driver.get_screenshot_as_png())
        canvas = self.js("const r = document.getElementById('plan').getBoundingClientRect();"
                         "return [r.left, r.top, r.width, r.height];")

        def screen(x, y):
            p = self.js("return velaPage.sceneToScreen(arguments[0], arguments[1]);", x, y)
            return canvas[0] + p["x"], canvas[1] + p["y"]

        self.assertEqual(h.pixel_at(shot, *screen(-1.75, 9.0)), h.RED, "the red mark at (-1.75 m, 9 m)")
        self.assertEqual(h.pixel_at(shot, *screen(-1.75, 9.9)), h.RED, "the red mark's top edge")
        self.assertEqual(h.pixel_at(shot, *screen(-1.75, 6.0)), h.HALL_FLOOR, "the hall at (-1.75 m, 6 m)")
        self.assertEqual(h.pixel_at(shot, *screen(-1.75, 10.5)), h.OFFICE_FLOOR, "the office above the mark")
        # Not an empty picture: the plan area holds the plan's colours, the
        # anchors' and the tags'.
        colours = set()
        left, top, width, height = (int(v) for v in canvas)
        for y in range(top, top + height, 4):
            for x in range(left, left + width, 4):
                colours.add(h.pixel_at(shot, x, y))
        self.assertIn(h.RED, colours)
        self.assertIn((246, 134, 86), colours, "an anchor's colour")
        self.assertGreater(len(colours), 20)

        # Site A's device stops: the table ends on the last published
        # positions, to the millimetre it shows.
        site_a.stop()
        h.wait_for(lambda: ("site-a", "offline") in [tuple(s[:2]) for s in self.picker_sites()], WAIT_S,
                   "site-a offline")
        last, _ = self.subscriber.snapshot()

        def table_matches():
            rows = self.table()
            for tag in wanted:
                shown = rows.get(tag)
                if not shown or tag not in last:
                    return False
                for text, value in zip(shown[:3], last[tag]):
                    if abs(float(text) - value) > 0.0005 + 1e-9:
                        return False
            return True

        h.wait_for(table_matches, WAIT_S, "the table to show the last published positions")
        # Not heard for two seconds: greyed, as in the station.
        h.wait_for(lambda: self.js("return document.querySelectorAll('#tag-table tr.stale').length;")
                   == len(SITE_A_TAGS), WAIT_S, "stale rows")

        # Choosing the other site shows its tags only.
        self.js("const p = document.getElementById('site-picker'); p.value = 'site-b';"
                "p.dispatchEvent(new Event('change'));")
        h.wait_for(lambda: set(self.table()) == {h.eui64(t) for t in SITE_B_TAGS}, WAIT_S, "site-b's table")
        self.assertIn("site=site-b", self.driver.current_url)


if __name__ == "__main__":
    BUILD_DIR, SOURCE_DIR = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
