// The tags as the page knows them: the latest position of each, a short
// trail of the previous ones, when it was last heard, and its colour. Stale
// after two seconds without a position, as in the station.
(function (root, factory) {
  if (typeof module === 'object' && module.exports) module.exports = factory();
  else root.VelaTracks = factory();
})(typeof self !== 'undefined' ? self : this, function () {
  'use strict';

  const STALE_AFTER_MS = 2000;
  const STALE_OPACITY = 0.3;
  const TRAIL_LENGTH = 10;
  // The station's colour sequence: the hue steps on by this for each new tag,
  // from 0.1, at saturation 0.55 and value 0.98.
  const HUE_START = 0.1;
  const HUE_STEP = 0.568034;

  function createStore(options) {
    const trailLength = (options && options.trailLength) || TRAIL_LENGTH;
    const tags = new Map();
    let hue = HUE_START;

    function record(id) {
      let tag = tags.get(id);
      if (!tag) {
        hue += HUE_STEP;
        if (hue >= 1) hue -= 1;
        tag = { id, hue, x: 0, y: 0, z: 0, accuracy: null, lastHeard: -Infinity, generated: NaN,
          located: false, trail: [], trailNext: 0, version: 0 };
        tags.set(id, tag);
      }
      return tag;
    }

    return {
      // A new position of `id` heard at `now` (ms).
      update(id, position, now) {
        const tag = record(id);
        tag.x = position.x;
        tag.y = position.y;
        tag.z = position.z;
        tag.accuracy = position.accuracy === undefined ? null : position.accuracy;
        tag.generated = position.generated;
        tag.lastHeard = now;
        tag.located = true;
        const point = { x: position.x, y: position.y };
        if (tag.trail.length < trailLength) tag.trail.push(point);
        else tag.trail[tag.trailNext] = point;
        tag.trailNext = (tag.trailNext + 1) % trailLength;
        tag.version += 1;
        return tag;
      },
      // Makes sure the tag has a record (and so its colour) before its first
      // position.
      touch: record,
      get: (id) => tags.get(id),
      has: (id) => tags.has(id),
      remove: (id) => tags.delete(id),
      clear() {
        tags.clear();
        hue = HUE_START;
      },
      all: () => tags.values(),
      get size() { return tags.size; },
      trailLength,
    };
  }

  // The trail oldest first, each point with its opacity: the newest 1, each
  // older one 1/N less, as the station fades its trail discs.
  function trailPoints(tag, trailLength) {
    const n = tag.trail.length;
    const length = trailLength || TRAIL_LENGTH;
    // Until the ring is full the oldest point is the first; then it is the
    // one written next.
    const start = n < length ? 0 : tag.trailNext;
    const points = [];
    for (let i = 0; i < n; ++i) {
      const p = tag.trail[(start + i) % n];
      const age = n - 1 - i;
      points.push({ x: p.x, y: p.y, alpha: 1 - age / length });
    }
    return points;
  }

  function isStale(tag, now) {
    return now - tag.lastHeard > STALE_AFTER_MS;
  }

  function opacity(tag, now) {
    return isStale(tag, now) ? STALE_OPACITY : 1;
  }

  // "0.4 s", "12 s", "3 min 5 s", "2 h 10 min": the time since last heard.
  function ageText(ms) {
    if (!isFinite(ms) || ms < 0) return '';
    if (ms < 10000) return (ms / 1000).toFixed(1) + ' s';
    const seconds = Math.floor(ms / 1000);
    if (seconds < 60) return seconds + ' s';
    if (seconds < 3600) return Math.floor(seconds / 60) + ' min ' + (seconds % 60) + ' s';
    return Math.floor(seconds / 3600) + ' h ' + Math.floor((seconds % 3600) / 60) + ' min';
  }

  // HSV (each 0..1) to "rgb(r, g, b)", with the value scaled by `darken`
  // (0.5 is the station's darker(200)).
  function hsvColour(h, s, v, darken) {
    const value = v * (darken === undefined ? 1 : darken);
    const i = Math.floor(h * 6) % 6;
    const f = h * 6 - Math.floor(h * 6);
    const p = value * (1 - s);
    const q = value * (1 - f * s);
    const t = value * (1 - (1 - f) * s);
    const [r, g, b] = [[value, t, p], [q, value, p], [p, value, t], [p, q, value], [t, p, value], [value, p, q]][i];
    return 'rgb(' + Math.round(r * 255) + ', ' + Math.round(g * 255) + ', ' + Math.round(b * 255) + ')';
  }

  // The tag's disc and label colour (its hue darkened, as the station's
  // trail discs) and its accuracy circle's.
  function tagColours(tag) {
    return { disc: hsvColour(tag.hue, 0.55, 0.98, 0.5), accuracy: hsvColour(tag.hue, 0.9, 0.6) };
  }

  return { STALE_AFTER_MS, STALE_OPACITY, TRAIL_LENGTH, createStore, trailPoints, isStale, opacity, ageText,
    hsvColour, tagColours };
});
