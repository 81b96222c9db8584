// Reading what the broker sends: topics, status, the site, omlox Locations,
// zones and fence events. Anything malformed gives null, never an exception.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const M = require('../js/messages.js');

const ROOT = '/omlox/json/location_updates/pub';

test('topics by kind', () => {
  const cases = [
    ['vela/hall-2/status', undefined, { kind: 'status', stationId: 'hall-2' }],
    ['vela/hall-2/site', undefined, { kind: 'site', stationId: 'hall-2' }],
    ['vela/hall-2/floorplan', undefined, { kind: 'floorplan', stationId: 'hall-2' }],
    ['vela/hall-2/zones', undefined, { kind: 'zones', stationId: 'hall-2' }],
    [ROOT + '/00:00:00:00:00:00:00:C8', undefined, { kind: 'location', providerId: '00:00:00:00:00:00:00:C8' }],
    ['site-a/00:00:00:00:00:00:00:01', 'site-a/', { kind: 'location', providerId: '00:00:00:00:00:00:00:01' }],
    ['/omlox/json/fence_events/3fa85f64-5717-4562-b3fc-2c963f66afa6', undefined,
      { kind: 'fence_event', fenceId: '3fa85f64-5717-4562-b3fc-2c963f66afa6' }],
    ['/omlox/json/fence_events/providers/x', undefined, { kind: 'other' }],
    ['vela/hall-2/other', undefined, { kind: 'other' }],
    ['vela//site', undefined, { kind: 'other' }],
    [ROOT + '/', undefined, { kind: 'other' }],
    ['elsewhere', undefined, { kind: 'other' }],
  ];
  for (const [topic, root, want] of cases) assert.deepEqual(M.topicKind(topic, root), want, topic);
});

test('status is online or offline', () => {
  assert.equal(M.parseStatus('online'), 'online');
  assert.equal(M.parseStatus(new TextEncoder().encode('offline')), 'offline');
  assert.equal(M.parseStatus('maybe'), null);
  assert.equal(M.parseStatus(''), null);
});

const siteText = JSON.stringify({
  station_id: 'hall-2',
  name: 'Hall 2',
  anchors: [{ id: 0, label: 'Door', x: 0, y: 0, z: 3 }, { id: 5, label: '', x: 12.5, y: -0.1, z: 2.75 },
    { id: 6, x: 'far', y: 0 }],
  tags: [{ id: '00:00:00:00:00:00:00:C8', label: 'Forklift 7' }, { id: '00:00:00:00:00:00:01:A3', label: ' ' },
    { label: 'no id' }],
  floor_plan: { topic: 'vela/hall-2/floorplan', x_scale: 41.5, y_scale: 40.25, x_offset: 120, y_offset: 833.5,
    flip_x: true, flip_y: false },
  updated: '2026-12-15T09:05:07.042Z',
});

test('the site message', () => {
  const site = M.parseSite(siteText);
  assert.equal(site.stationId, 'hall-2');
  assert.equal(site.name, 'Hall 2');
  assert.deepEqual(site.anchors, [
    { id: '0', label: 'Door', x: 0, y: 0, z: 3 },
    { id: '5', label: '', x: 12.5, y: -0.1, z: 2.75 },
  ]);
  // A blank label falls back to the ID.
  assert.deepEqual(site.tags, [
    { id: '00:00:00:00:00:00:00:C8', label: 'Forklift 7' },
    { id: '00:00:00:00:00:00:01:A3', label: '00:00:00:00:00:00:01:A3' },
  ]);
  assert.deepEqual(site.floorPlan, { topic: 'vela/hall-2/floorplan', x_scale: 41.5, y_scale: 40.25,
    x_offset: 120, y_offset: 833.5, flip_x: true, flip_y: false });
  assert.equal(site.updated, '2026-12-15T09:05:07.042Z');
  // As bytes too (MQTT payloads arrive as bytes).
  assert.deepEqual(M.parseSite(new TextEncoder().encode(siteText)), site);
});

test('a site without a plan, and broken sites', () => {
  const bare = M.parseSite('{"station_id":"s","floor_plan":null}');
  assert.deepEqual(bare, { stationId: 's', name: 's', anchors: [], tags: [], floorPlan: null, updated: '' });
  for (const bad of ['', '{', '[]', 'null', '{"name":"no id"}', '{"station_id":""}', '{"station_id":7}'])
    assert.equal(M.parseSite(bad), null, bad);
  // A floor plan without its topic is no floor plan.
  assert.equal(M.parseSite('{"station_id":"s","floor_plan":{"x_scale":1}}').floorPlan, null);
});

const location = {
  accuracy: 0.21, crs: 'local',
  position: { coordinates: [12.7294269, 1.5479044, 1.0149], type: 'Point' },
  properties: { vela: { filter: 'None', seq: 1, tag: 200 } },
  provider_id: '00:00:00:00:00:00:00:C8', provider_type: 'uwb', source: 'site-b',
  timestamp_generated: '2026-12-15T13:08:20.954Z',
};

test('an omlox Location', () => {
  assert.deepEqual(M.parseLocation(JSON.stringify(location)), {
    providerId: '00:00:00:00:00:00:00:C8', x: 12.7294269, y: 1.5479044, z: 1.0149, accuracy: 0.21,
    source: 'site-b', generated: Date.UTC(2026, 11, 15, 13, 8, 20, 954),
  });
  const noAccuracy = Object.assign({}, location, { accuracy: undefined, provider_id: undefined });
  const parsed = M.parseLocation(JSON.stringify(noAccuracy), 'FROM:TOPIC');
  assert.equal(parsed.accuracy, null);
  assert.equal(parsed.providerId, 'FROM:TOPIC');
  const flat = Object.assign({}, location, { position: { type: 'Point', coordinates: [1, 2] } });
  assert.equal(M.parseLocation(JSON.stringify(flat)).z, 0);
});

test('broken Locations give null', () => {
  const broken = [
    'not json',
    '{}',
    JSON.stringify(Object.assign({}, location, { position: null })),
    JSON.stringify(Object.assign({}, location, { position: { coordinates: ['1', 2] } })),
    JSON.stringify(Object.assign({}, location, { position: { coordinates: [1] } })),
    JSON.stringify(Object.assign({}, location, { provider_id: '' })),
  ];
  for (const text of broken) assert.equal(M.parseLocation(text), null, text);
});

test('zones: polygons and circles in local metres', () => {
  const zones = M.parseZones(JSON.stringify([
    { id: 'a1', name: 'Loading bay', region: { type: 'Polygon', coordinates: [[[0, 0], [4, 0], [4, 3], [0, 3], [0, 0]]] } },
    { id: 'b2', region: { type: 'Point', coordinates: [5, 5] }, radius: 1.5 },
    { id: 'c3', name: 'no radius', region: { type: 'Point', coordinates: [5, 5] } },
    { id: 'd4', name: 'two points', region: { type: 'Polygon', coordinates: [[[0, 0], [1, 1]]] } },
    { id: 'e5', name: 'line', region: { type: 'LineString', coordinates: [[0, 0], [1, 1]] } },
    null,
  ]));
  assert.deepEqual(zones, [
    { id: 'a1', name: 'Loading bay', kind: 'polygon', points: [[0, 0], [4, 0], [4, 3], [0, 3], [0, 0]] },
    { id: 'b2', name: 'b2', kind: 'circle', x: 5, y: 5, radius: 1.5 },
  ]);
  assert.equal(M.parseZones('{"not":"a list"}'), null);
  assert.equal(M.parseZones('['), null);
});

test('fence events: entry and exit with their time', () => {
  const entry = M.parseFenceEvent(JSON.stringify({
    id: 'e1', event_type: 'region_entry', fence_id: 'a1', provider_id: '00:00:00:00:00:00:00:C8',
    entry_time: '2026-12-15T13:08:20.954Z',
  }));
  assert.deepEqual(entry, { id: 'e1', type: 'entry', fenceId: 'a1', tag: '00:00:00:00:00:00:00:C8',
    time: Date.UTC(2026, 11, 15, 13, 8, 20, 954) });
  const exit = M.parseFenceEvent(JSON.stringify({
    id: 'e2', event_type: 'region_exit', trackable_id: 'T-1', exit_time: '2026-12-15T13:09:00.000Z',
  }), 'from-topic');
  assert.equal(exit.type, 'exit');
  assert.equal(exit.fenceId, 'from-topic');
  assert.equal(exit.tag, 'T-1');
  for (const bad of ['{', '{"event_type":"enter"}', '[]']) assert.equal(M.parseFenceEvent(bad, 'x'), null, bad);
});

test('image type by the first bytes', () => {
  const bytes = (...values) => new Uint8Array(values);
  assert.equal(M.imageType(bytes(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0)), 'image/png');
  assert.equal(M.imageType(bytes(0xff, 0xd8, 0xff, 0xe0)), 'image/jpeg');
  assert.equal(M.imageType(new TextEncoder().encode('GIF89a..')), 'image/gif');
  assert.equal(M.imageType(new TextEncoder().encode('BM6...')), 'image/bmp');
  assert.equal(M.imageType(new TextEncoder().encode('RIFF\0\0\0\0WEBPVP8 ')), 'image/webp');
  assert.equal(M.imageType(new TextEncoder().encode('RIFF\0\0\0\0WAVEfmt ')), '');
  assert.equal(M.imageType(new TextEncoder().encode('<svg/>')), '');
  assert.equal(M.imageType(bytes()), '');
});
