// What arrives from the broker, read into plain objects: which kind of
// message a topic carries, the station status, the site, omlox Locations,
// zones (omlox Fence objects) and fence events. Every reader returns null
// for a message it cannot use, never throws.
(function (root, factory) {
  if (typeof module === 'object' && module.exports) module.exports = factory();
  else root.VelaMessages = factory();
})(typeof self !== 'undefined' ? self : this, function () {
  'use strict';

  const DEFAULT_ROOT = '/omlox/json/location_updates/pub';
  const FENCE_EVENT_ROOT = '/omlox/json/fence_events';

  // One decoder for every message: making one per message costs more than
  // the parse.
  const decoder = new TextDecoder();

  function parseJson(text) {
    try {
      return JSON.parse(typeof text === 'string' ? text : decoder.decode(text));
    } catch (e) {
      return undefined;
    }
  }

  function isNumber(value) {
    return typeof value === 'number' && isFinite(value);
  }

  function asText(payload) {
    return typeof payload === 'string' ? payload : decoder.decode(payload);
  }

  // The topic's kind and the IDs it names. `root` is the positions' topic root.
  function topicKind(topic, root) {
    const positions = (root || DEFAULT_ROOT).replace(/\/+$/, '') + '/';
    if (topic.startsWith(positions) && topic.length > positions.length)
      return { kind: 'location', providerId: topic.slice(positions.length) };
    if (topic.startsWith(FENCE_EVENT_ROOT + '/')) {
      const fenceId = topic.slice(FENCE_EVENT_ROOT.length + 1);
      // providers/... and trackables/... repeat the same events.
      if (fenceId && !fenceId.includes('/')) return { kind: 'fence_event', fenceId };
      return { kind: 'other' };
    }
    const parts = topic.split('/');
    if (parts.length === 3 && parts[0] === 'vela' && parts[1]) {
      const kinds = { status: 'status', site: 'site', floorplan: 'floorplan', zones: 'zones' };
      if (kinds[parts[2]]) return { kind: kinds[parts[2]], stationId: parts[1] };
    }
    return { kind: 'other' };
  }

  function parseStatus(payload) {
    const text = asText(payload).trim();
    return text === 'online' || text === 'offline' ? text : null;
  }

  function parseFloorPlan(plan) {
    if (plan === null || plan === undefined) return null;
    if (typeof plan !== 'object' || typeof plan.topic !== 'string') return null;
    const out = { topic: plan.topic, flip_x: plan.flip_x === true, flip_y: plan.flip_y === true };
    for (const key of ['x_scale', 'y_scale', 'x_offset', 'y_offset'])
      out[key] = isNumber(plan[key]) ? plan[key] : 0;
    return out;
  }

  // The site message; anchors and tags without a usable ID or position are
  // left out.
  function parseSite(payload) {
    const site = parseJson(payload);
    if (!site || typeof site !== 'object' || typeof site.station_id !== 'string' || !site.station_id)
      return null;
    const anchors = (Array.isArray(site.anchors) ? site.anchors : [])
      .filter((a) => a && isNumber(a.x) && isNumber(a.y) && (isNumber(a.id) || typeof a.id === 'string'))
      .map((a) => ({ id: String(a.id), label: typeof a.label === 'string' ? a.label : '',
        x: a.x, y: a.y, z: isNumber(a.z) ? a.z : 0 }));
    const tags = (Array.isArray(site.tags) ? site.tags : [])
      .filter((t) => t && typeof t.id === 'string' && t.id)
      .map((t) => ({ id: t.id, label: typeof t.label === 'string' && t.label.trim() ? t.label : t.id }));
    return {
      stationId: site.station_id,
      name: typeof site.name === 'string' && site.name ? site.name : site.station_id,
      anchors,
      tags,
      floorPlan: parseFloorPlan(site.floor_plan),
      updated: typeof site.updated === 'string' ? site.updated : '',
    };
  }

  // An omlox Location: the tag (provider_id), its position in metres, the
  // 95 % accuracy radius (null when absent) and when it was computed (ms
  // since the epoch, NaN when unknown).
  function parseLocation(payload, topicProviderId) {
    const location = parseJson(payload);
    if (!location || typeof location !== 'object') return null;
    const position = location.position;
    const c = position && Array.isArray(position.coordinates) ? position.coordinates : null;
    if (!c || c.length < 2 || !isNumber(c[0]) || !isNumber(c[1])) return null;
    const providerId = typeof location.provider_id === 'string' && location.provider_id
      ? location.provider_id : topicProviderId;
    if (!providerId) return null;
    return {
      providerId,
      x: c[0],
      y: c[1],
      z: isNumber(c[2]) ? c[2] : 0,
      accuracy: isNumber(location.accuracy) && location.accuracy > 0 ? location.accuracy : null,
      source: typeof location.source === 'string' ? location.source : '',
      generated: Date.parse(location.timestamp_generated),
    };
  }

  function isPoint(p) {
    return Array.isArray(p) && p.length >= 2 && isNumber(p[0]) && isNumber(p[1]);
  }

  // omlox Fence objects with a GeoJSON Polygon (outer ring) or a Point with
  // a radius, in local metres.
  function parseZones(payload) {
    const list = parseJson(payload);
    if (!Array.isArray(list)) return null;
    const zones = [];
    for (const fence of list) {
      if (!fence || typeof fence !== 'object' || !fence.region) continue;
      const id = typeof fence.id === 'string' ? fence.id : String(fence.id);
      const name = typeof fence.name === 'string' && fence.name ? fence.name : id;
      const region = fence.region;
      if (region.type === 'Polygon' && Array.isArray(region.coordinates) && Array.isArray(region.coordinates[0])) {
        const ring = region.coordinates[0].filter(isPoint).map((p) => [p[0], p[1]]);
        if (ring.length >= 3) zones.push({ id, name, kind: 'polygon', points: ring });
      } else if (region.type === 'Point' && isPoint(region.coordinates) && isNumber(fence.radius) && fence.radius > 0) {
        zones.push({ id, name, kind: 'circle', x: region.coordinates[0], y: region.coordinates[1], radius: fence.radius });
      }
    }
    return zones;
  }

  // An omlox FenceEvent: entry or exit, the fence, the tag and when.
  function parseFenceEvent(payload, topicFenceId) {
    const event = parseJson(payload);
    if (!event || typeof event !== 'object') return null;
    const type = event.event_type === 'region_entry' ? 'entry' : event.event_type === 'region_exit' ? 'exit' : null;
    if (!type) return null;
    const fenceId = typeof event.fence_id === 'string' ? event.fence_id : topicFenceId;
    const tag = typeof event.provider_id === 'string' && event.provider_id ? event.provider_id
      : typeof event.trackable_id === 'string' ? event.trackable_id : '';
    const timeText = type === 'entry' ? event.entry_time : event.exit_time;
    const time = Date.parse(timeText);
    return { id: typeof event.id === 'string' ? event.id : '', type, fenceId, tag, time };
  }

  // The MIME type of an image by its first bytes (PNG, JPEG, GIF, BMP,
  // WebP); '' for anything else.
  function imageType(bytes) {
    const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    const starts = (offset, values) => values.every((v, i) => b[offset + i] === v);
    if (starts(0, [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])) return 'image/png';
    if (starts(0, [0xff, 0xd8, 0xff])) return 'image/jpeg';
    if (starts(0, [0x47, 0x49, 0x46, 0x38]) && (b[4] === 0x37 || b[4] === 0x39) && b[5] === 0x61) return 'image/gif';
    if (starts(0, [0x42, 0x4d]) && b.length > 2) return 'image/bmp';
    if (starts(0, [0x52, 0x49, 0x46, 0x46]) && starts(8, [0x57, 0x45, 0x42, 0x50])) return 'image/webp';
    return '';
  }

  return {
    DEFAULT_ROOT, FENCE_EVENT_ROOT, topicKind, parseStatus, parseSite, parseLocation, parseZones,
    parseFenceEvent, imageType,
  };
});
