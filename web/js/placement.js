// Where the floor plan lies: the station's image-to-scene transform, and
// the small affine-matrix arithmetic the view builds on. Matrices are
// [a, b, c, d, e, f] as the canvas takes them: a point (x, y) maps to
// (a x + c y + e, b x + d y + f).
(function (root, factory) {
  if (typeof module === 'object' && module.exports) module.exports = factory();
  else root.VelaPlacement = factory();
})(typeof self !== 'undefined' ? self : this, function () {
  'use strict';

  const IDENTITY = Object.freeze([1, 0, 0, 1, 0, 0]);

  // The station's placement: a pixel is first moved by the offsets, then
  // divided by the scales; scene y points up while image rows count down, so
  // the plan stands upright when image y is negated; "flip_x" mirrors it
  // left to right (negates scene x), "flip_y" top to bottom (keeps image y as
  // scene y). Without a usable scale the image is not placed: the identity,
  // one pixel per metre, as the station draws it then.
  function imageToScene(plan) {
    if (!plan) return IDENTITY.slice();
    const xScale = Number(plan.x_scale);
    const yScale = Number(plan.y_scale);
    if (!isFinite(xScale) || !isFinite(yScale) || xScale === 0 || yScale === 0)
      return IDENTITY.slice();
    const sx = plan.flip_x ? -1 : 1;
    const sy = plan.flip_y ? 1 : -1;
    const xOffset = Number(plan.x_offset) || 0;
    const yOffset = Number(plan.y_offset) || 0;
    return [sx / xScale, 0, 0, sy / yScale, -sx * xOffset / xScale, -sy * yOffset / yScale];
  }

  // first `inner`, then `outer`.
  function multiply(outer, inner) {
    const [a1, b1, c1, d1, e1, f1] = outer;
    const [a2, b2, c2, d2, e2, f2] = inner;
    return [
      a1 * a2 + c1 * b2,
      b1 * a2 + d1 * b2,
      a1 * c2 + c1 * d2,
      b1 * c2 + d1 * d2,
      a1 * e2 + c1 * f2 + e1,
      b1 * e2 + d1 * f2 + f1,
    ];
  }

  function apply(m, x, y) {
    return { x: m[0] * x + m[2] * y + m[4], y: m[1] * x + m[3] * y + m[5] };
  }

  function invert(m) {
    const [a, b, c, d, e, f] = m;
    const det = a * d - b * c;
    if (!det) return null;
    return [d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det];
  }

  // The scene rectangle {minX, minY, maxX, maxY} an image of width x height
  // pixels covers.
  function imageBounds(plan, width, height) {
    const m = imageToScene(plan);
    const corners = [[0, 0], [width, 0], [0, height], [width, height]].map(([x, y]) => apply(m, x, y));
    return {
      minX: Math.min(...corners.map((p) => p.x)),
      minY: Math.min(...corners.map((p) => p.y)),
      maxX: Math.max(...corners.map((p) => p.x)),
      maxY: Math.max(...corners.map((p) => p.y)),
    };
  }

  return { IDENTITY, imageToScene, multiply, apply, invert, imageBounds };
});
