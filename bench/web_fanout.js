// How far one mosquitto carries the live view: S sites publishing T tags at R
// Hz each, and V viewers over WebSockets, each watching one site as the page
// does (a subscription per tag of its site, plus every site's status and site
// message). mosquitto runs with the shipped web configuration on free
// loopback ports; one MQTT.js client per site publishes (omlox Location
// messages as vela-locate writes them), V MQTT.js clients view; all in this
// one node process.
//
//   node bench/web_fanout.js [--sites 50] [--tags 10] [--rate 10] [--viewers 200] [--seconds 20] [BUILD_DIR]
//
// Prints what was offered, what reached the viewers, their latency (from
// the message's timestamp_generated to its arrival at the viewer) and the
// broker's CPU time, as a table row for docs/scaling.md.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const net = require('net');
const { spawn, execFileSync } = require('child_process');

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf('--' + name);
  return i >= 0 ? Number(args[i + 1]) : fallback;
};
const sites = option('sites', 50);
const tags = option('tags', 10);
const rate = option('rate', 10);
const viewers = option('viewers', 200);
const seconds = option('seconds', 20);
// --tcp: the viewers use plain MQTT instead of WebSockets, for comparison.
const viewersOverTcp = args.includes('--tcp');
const positional = args.filter((a, i) => !a.startsWith('--') && !(i > 0 && args[i - 1].startsWith('--')
  && args[i - 1] !== '--tcp'));
const source = path.resolve(__dirname, '..');
const build = path.resolve(positional[0] || path.join(source, 'build'));
const mqtt = require(path.join(build, 'web-npm', 'node_modules', 'mqtt'));

const ROOT = '/omlox/json/location_updates/pub';
const eui64 = (id) => Array.from({ length: 8 }, (_, i) => ((Math.floor(id / 2 ** (8 * (7 - i)))) & 0xff)
  .toString(16).toUpperCase().padStart(2, '0')).join(':');
const tagId = (site, tag) => 1000 * (site + 1) + tag;

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function waitFor(condition, ms, what) {
  return new Promise((resolve, reject) => {
    const deadline = Date.now() + ms;
    const poll = () => {
      if (condition()) return resolve();
      if (Date.now() > deadline) return reject(new Error('timed out waiting for ' + what));
      setTimeout(poll, 50);
    };
    poll();
  });
}

function cpuSeconds(pid) {
  const fields = fs.readFileSync('/proc/' + pid + '/stat', 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100; // utime + stime in ticks of 1/100 s
}

function percentile(values, p) {
  if (!values.length) return NaN;
  const sorted = Float64Array.from(values).sort();
  return sorted[Math.min(sorted.length - 1, Math.round((p / 100) * (sorted.length - 1)))];
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vela-fanout-'));
  const mqttPort = await freePort();
  const wsPort = await freePort();
  let conf = fs.readFileSync(path.join(source, 'web', 'mosquitto-web.conf'), 'utf8')
    .replace(/^listener 1883$/m, 'listener ' + mqttPort + ' 127.0.0.1')
    .replace(/^listener 9001$/m, 'listener ' + wsPort)
    .replace(/^http_dir .*$/m, 'http_dir ' + path.join(build, 'web'));
  if (process.getuid() === 0) conf += 'user root\n';
  fs.writeFileSync(path.join(work, 'mosquitto.conf'), conf);
  let mosquittoPath = '/usr/sbin/mosquitto';
  try {
    mosquittoPath = execFileSync('which', ['mosquitto']).toString().trim() || mosquittoPath;
  } catch (e) { /* the Debian path */ }
  const broker = spawn(mosquittoPath, ['-c', path.join(work, 'mosquitto.conf')], { stdio: 'ignore' });
  const cleanup = () => {
    broker.kill();
    fs.rmSync(work, { recursive: true, force: true });
  };
  try {
    await new Promise((r) => setTimeout(r, 300));
    // One connection per site, as each site's vela-locate or station has.
    const publishers = Array.from({ length: sites },
      () => mqtt.connect('mqtt://127.0.0.1:' + mqttPort, { reconnectPeriod: 500 }));
    await waitFor(() => publishers.every((p) => p.connected), 20000, 'the publishers');

    // Retained status and site of each site, as vela-locate publishes them.
    for (let s = 0; s < sites; ++s) {
      const id = 'site-' + s;
      const publisher = publishers[s];
      publisher.publish('vela/' + id + '/status', 'online', { retain: true, qos: 1 });
      publisher.publish('vela/' + id + '/site', JSON.stringify({
        station_id: id, name: 'Site ' + s, anchors: [], floor_plan: null, updated: new Date().toISOString(),
        tags: Array.from({ length: tags }, (_, t) => ({ id: eui64(tagId(s, t)), label: 'Tag ' + tagId(s, t) })),
      }), { retain: true, qos: 1 });
    }

    // The viewers: each watches one site, as the page does.
    const latencies = [];
    let received = 0;
    let receivedInWindow = 0;
    let measuring = false;
    const clients = [];
    for (let v = 0; v < viewers; ++v) {
      const s = v % sites;
      const url = viewersOverTcp ? 'mqtt://127.0.0.1:' + mqttPort : 'ws://127.0.0.1:' + wsPort;
      const client = mqtt.connect(url, { reconnectPeriod: 1000, resubscribe: true });
      client.on('connect', () => {
        const topics = ['vela/+/status', 'vela/+/site'];
        for (let t = 0; t < tags; ++t) topics.push(ROOT + '/' + eui64(tagId(s, t)));
        client.subscribe(topics);
      });
      client.on('message', (topic, payload) => {
        if (!topic.startsWith(ROOT)) return;
        ++received;
        if (!measuring) return;
        ++receivedInWindow;
        const generated = Date.parse(JSON.parse(payload).timestamp_generated);
        if (latencies.length < 2e6) latencies.push(Date.now() - generated);
      });
      clients.push(client);
    }
    await waitFor(() => clients.every((c) => c.connected), 60000, 'the viewers to connect');
    await new Promise((r) => setTimeout(r, 1000));

    // Positions for every tag of every site at `rate`, spread over each
    // period.
    let sent = 0;
    let sentInWindow = 0;
    const period = 1000 / rate;
    const all = sites * tags;
    let next = 0;
    const started = Date.now();
    const timer = setInterval(() => {
      const due = Math.floor(((Date.now() - started) / period) * all);
      for (; next < due; ++next) {
        const i = next % all;
        const s = Math.floor(i / tags);
        const id = tagId(s, i % tags);
        const payload = JSON.stringify({
          accuracy: 0.21, crs: 'local', position: { coordinates: [Math.random() * 20, Math.random() * 10, 1], type: 'Point' },
          properties: { vela: { filter: 'None', seq: next & 255, tag: id } }, provider_id: eui64(id),
          provider_type: 'uwb', source: 'site-' + s, timestamp_generated: new Date().toISOString(),
        });
        publishers[s].publish(ROOT + '/' + eui64(id), payload);
        ++sent;
        if (measuring) ++sentInWindow;
      }
    }, 5);

    await new Promise((r) => setTimeout(r, 2000));
    const cpuStart = cpuSeconds(broker.pid);
    const selfStart = process.cpuUsage();
    measuring = true;
    const windowStart = Date.now();
    await new Promise((r) => setTimeout(r, seconds * 1000));
    measuring = false;
    const elapsed = (Date.now() - windowStart) / 1000;
    const brokerCpu = cpuSeconds(broker.pid) - cpuStart;
    const self = process.cpuUsage(selfStart);
    clearInterval(timer);

    const expected = sentInWindow * (viewers / sites);
    console.log('| sites x tags x rate | viewers | positions in/s | positions out/s (expected) | latency p50 | p95 '
      + '| p99 | broker CPU | bench process CPU |');
    console.log('|---|---|---|---|---|---|---|---|---|');
    console.log('| ' + sites + ' x ' + tags + ' x ' + rate + ' Hz | ' + viewers + (viewersOverTcp ? ' (MQTT)' : '') + ' | ' + Math.round(sentInWindow / elapsed)
      + ' | ' + Math.round(receivedInWindow / elapsed) + ' (' + Math.round(expected / elapsed) + ') | '
      + percentile(latencies, 50).toFixed(0) + ' ms | ' + percentile(latencies, 95).toFixed(0) + ' ms | '
      + percentile(latencies, 99).toFixed(0) + ' ms | ' + Math.round((100 * brokerCpu) / elapsed) + ' % | '
      + Math.round((100 * (self.user + self.system)) / 1e6 / elapsed) + ' % |');
    console.log('(load average ' + os.loadavg().map((l) => l.toFixed(1)).join(' ') + '; ' + sent + ' sent, '
      + received + ' received in all)');
    for (const c of clients) c.end(true);
    for (const p of publishers) p.end(true);
  } finally {
    cleanup();
  }
}

main().then(() => process.exit(0), (error) => {
  console.error('web_fanout: ' + error.message);
  process.exit(1);
});
