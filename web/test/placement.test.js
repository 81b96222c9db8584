// The floor plan lands where the station puts it: the same formula as the
// station's image-to-scene transform, flips and the unplaced image included.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const P = require('../js/placement.js');
const V = require('../js/view.js');

const close = (actual, expected, message) =>
  assert.ok(Math.abs(actual - expected) < 1e-9, `${message}: ${actual} != ${expected}`);

// The station's transform written out: offsets first, then scales, then the
// orientation (scene y up; flip_x negates x, flip_y keeps image y).
function stationScene(plan, px, py) {
  const x = (px - plan.x_offset) / plan.x_scale;
  const y = (py - plan.y_offset) / plan.y_scale;
  return { x: plan.flip_x ? -x : x, y: plan.flip_y ? y : -y };
}

const placements = [
  { name: 'upright', x_scale: 41.5, y_scale: 40.25, x_offset: 120, y_offset: 833.5, flip_x: false, flip_y: false },
  { name: 'flip x', x_scale: 41.5, y_scale: 40.25, x_offset: 120, y_offset: 833.5, flip_x: true, flip_y: false },
  { name: 'flip y', x_scale: 20, y_scale: 25, x_offset: -30, y_offset: 10, flip_x: false, flip_y: true },
  { name: 'both flips', x_scale: 100, y_scale: 100, x_offset: 0, y_offset: 0, flip_x: true, flip_y: true },
];

for (const plan of placements) {
  test(`image pixels map as in the station: ${plan.name}`, () => {
    const m = P.imageToScene(plan);
    for (const [px, py] of [[0, 0], [plan.x_offset, plan.y_offset], [640, 480], [-5, 1234.5]]) {
      const got = P.apply(m, px, py);
      const want = stationScene(plan, px, py);
      close(got.x, want.x, `x of ${px},${py}`);
      close(got.y, want.y, `y of ${px},${py}`);
    }
  });
}

test('the origin pixel is the scene origin and one scale step is one metre', () => {
  const plan = placements[0];
  const m = P.imageToScene(plan);
  const origin = P.apply(m, plan.x_offset, plan.y_offset);
  close(origin.x, 0, 'x');
  close(origin.y, 0, 'y');
  // Upright: one metre to the right is x_scale pixels right; one metre up
  // (scene y) is y_scale pixels up the image (smaller row).
  const right = P.apply(m, plan.x_offset + plan.x_scale, plan.y_offset);
  close(right.x, 1, 'one metre along x');
  const up = P.apply(m, plan.x_offset, plan.y_offset - plan.y_scale);
  close(up.y, 1, 'one metre along y');
});

test('without a usable scale the image is not placed', () => {
  for (const plan of [null, undefined, { x_scale: 0, y_scale: 10 }, { x_scale: 10, y_scale: 0 },
    { x_scale: NaN, y_scale: 1 }, { x_scale: 'wide', y_scale: 1 }]) {
    assert.deepEqual(P.imageToScene(plan), [1, 0, 0, 1, 0, 0], JSON.stringify(plan));
  }
});

test('composition and inverse agree with applying one after the other', () => {
  const plan = placements[2];
  const view = V.fit(V.create(800, 600), { minX: -3, minY: -2, maxX: 14, maxY: 9 });
  const toScreen = V.sceneToScreen(view);
  const both = P.multiply(toScreen, P.imageToScene(plan));
  const scene = P.apply(P.imageToScene(plan), 37, 91);
  const direct = P.apply(toScreen, scene.x, scene.y);
  const composed = P.apply(both, 37, 91);
  close(composed.x, direct.x, 'screen x');
  close(composed.y, direct.y, 'screen y');
  const back = P.apply(P.invert(both), composed.x, composed.y);
  close(back.x, 37, 'image x back');
  close(back.y, 91, 'image y back');
  assert.equal(P.invert([0, 0, 0, 0, 1, 1]), null);
});

test('image bounds cover the placed image', () => {
  const plan = { x_scale: 10, y_scale: 20, x_offset: 100, y_offset: 50, flip_x: true, flip_y: false };
  const b = P.imageBounds(plan, 300, 200);
  // x = -(px - 100) / 10 over px 0..300; y = -(py - 50) / 20 over py 0..200.
  assert.deepEqual(b, { minX: -20, minY: -7.5, maxX: 10, maxY: 2.5 });
});
