// Pan and zoom: scene y up, the point under the pointer stays put, the
// station's limits hold, fitting shows the content whole.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const V = require('../js/view.js');

const close = (a, b, m) => assert.ok(Math.abs(a - b) < 1e-9, `${m}: ${a} != ${b}`);

test('scene y points up on screen', () => {
  const view = { cx: 0, cy: 0, scale: 50, width: 400, height: 300 };
  const m = V.sceneToScreen(view);
  // (x, y) -> (a x + c y + e, b x + d y + f)
  assert.equal(m[0] * 1 + m[4], 250);
  assert.equal(m[3] * 1 + m[5], 100, 'one metre up is 50 px higher');
  const back = V.screenToScene(view, 250, 100);
  close(back.x, 1, 'x');
  close(back.y, 1, 'y');
});

test('zoom keeps the point under the pointer in place', () => {
  const view = { cx: 3, cy: -2, scale: 40, width: 640, height: 480 };
  for (const [factor, sx, sy] of [[1.5, 100, 50], [0.5, 600, 470], [3, 320, 240]]) {
    const before = V.screenToScene(view, sx, sy);
    const zoomed = V.zoomAt(view, factor, sx, sy);
    const after = V.screenToScene(zoomed, sx, sy);
    close(after.x, before.x, `x at factor ${factor}`);
    close(after.y, before.y, `y at factor ${factor}`);
    close(zoomed.scale, view.scale * factor, 'scale');
  }
});

test('zoom stops at 1 m and 500 m across', () => {
  const view = { cx: 0, cy: 0, scale: 40, width: 600, height: 400 };
  assert.equal(V.zoomAt(view, 1e6, 0, 0).scale, 400, 'the smaller side shows 1 m');
  assert.equal(V.zoomAt(view, 1e-6, 0, 0).scale, 400 / 500, 'the smaller side shows 500 m');
});

test('panning moves the scene with the pointer', () => {
  const view = { cx: 1, cy: 1, scale: 20, width: 200, height: 200 };
  const moved = V.panBy(view, 40, -20);
  const p = V.screenToScene(view, 100, 100);
  const q = V.screenToScene(moved, 140, 80);
  close(q.x, p.x, 'x');
  close(q.y, p.y, 'y');
});

test('fit shows the bounds whole and centred', () => {
  const view = V.fit(V.create(800, 400), { minX: -5, minY: 0, maxX: 15, maxY: 4 }, 0.1);
  const m = V.sceneToScreen(view);
  for (const [x, y] of [[-5, 0], [15, 4], [15, 0], [-5, 4]]) {
    const sx = m[0] * x + m[4];
    const sy = m[3] * y + m[5];
    assert.ok(sx >= 0 && sx <= 800 && sy >= 0 && sy <= 400, `${x},${y} at ${sx},${sy}`);
  }
  close(view.cx, 5, 'centre x');
  close(view.cy, 2, 'centre y');
  // A single point still gets a sensible (1 m) view.
  assert.ok(isFinite(V.fit(V.create(300, 300), { minX: 2, minY: 2, maxX: 2, maxY: 2 }).scale));
});

test('union takes bounds and points, skips the rest', () => {
  assert.equal(V.union([]), null);
  assert.deepEqual(V.union([{ x: 1, y: 2 }, null, { minX: -1, minY: 0, maxX: 0, maxY: 5 }, { x: NaN, y: 0 }]),
    { minX: -1, minY: 0, maxX: 1, maxY: 5 });
});
