// Tags as the page keeps them: stale after two seconds as in the station,
// trails that keep the newest points and fade the older ones, the station's
// colour sequence, and the age text.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const T = require('../js/tracks.js');

const at = (x, y) => ({ x, y, z: 1, accuracy: 0.2, generated: 0 });

test('a tag is stale only after more than two seconds without a position', () => {
  const store = T.createStore();
  const tag = store.update('A', at(1, 2), 1000);
  assert.equal(T.isStale(tag, 1000), false);
  assert.equal(T.isStale(tag, 3000), false, 'exactly two seconds');
  assert.equal(T.isStale(tag, 3001), true);
  assert.equal(T.opacity(tag, 3001), T.STALE_OPACITY);
  store.update('A', at(1, 2), 3500);
  assert.equal(T.isStale(tag, 3600), false, 'a new position makes it live again');
  assert.equal(T.opacity(tag, 3600), 1);
});

test('a trail keeps the newest points, oldest first, fading by 1/N', () => {
  const store = T.createStore({ trailLength: 4 });
  let tag;
  for (let i = 1; i <= 3; ++i) tag = store.update('A', at(i, 0), i);
  assert.deepEqual(T.trailPoints(tag, 4).map((p) => [p.x, p.alpha]), [[1, 0.5], [2, 0.75], [3, 1]]);
  for (let i = 4; i <= 9; ++i) tag = store.update('A', at(i, 0), i);
  assert.deepEqual(T.trailPoints(tag, 4).map((p) => [p.x, p.alpha]), [[6, 0.25], [7, 0.5], [8, 0.75], [9, 1]]);
  assert.equal(tag.x, 9);
  assert.equal(tag.version, 9);
});

test('colours follow the station sequence and survive a clear', () => {
  const store = T.createStore();
  const hues = ['a', 'b', 'c'].map((id) => store.touch(id).hue);
  const expected = [0.1 + 0.568034, 0.1 + 2 * 0.568034 - 1, 0.1 + 3 * 0.568034 - 1];
  hues.forEach((h, i) => assert.ok(Math.abs(h - expected[i]) < 1e-12, `${h} vs ${expected[i]}`));
  assert.equal(store.touch('a').hue, hues[0], 'a known tag keeps its colour');
  store.clear();
  assert.equal(store.size, 0);
  assert.ok(Math.abs(store.touch('z').hue - expected[0]) < 1e-12);
  assert.equal(store.get('z').located, false, 'touched, not yet located');
});

test('colour conversion', () => {
  assert.equal(T.hsvColour(0, 1, 1), 'rgb(255, 0, 0)');
  assert.equal(T.hsvColour(1 / 3, 1, 1), 'rgb(0, 255, 0)');
  assert.equal(T.hsvColour(0.5, 0, 0.5), 'rgb(128, 128, 128)');
  assert.equal(T.hsvColour(2 / 3, 1, 1, 0.5), 'rgb(0, 0, 128)');
});

test('age text', () => {
  const cases = [[0, '0.0 s'], [400, '0.4 s'], [9999, '10.0 s'], [12000, '12 s'], [185000, '3 min 5 s'],
    [7800000, '2 h 10 min'], [-1, ''], [NaN, '']];
  for (const [ms, text] of cases) assert.equal(T.ageText(ms), text, String(ms));
});
