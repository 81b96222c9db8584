// The visible part of the scene: a centre in metres and a zoom in screen
// pixels per metre, with scene y pointing up as in the station. Pure: each
// function returns a new view.
(function (root, factory) {
  if (typeof module === 'object' && module.exports) module.exports = factory();
  else root.VelaView = factory();
})(typeof self !== 'undefined' ? self : this, function () {
  'use strict';

  // The station's limits: 1 m to 500 m across.
  const MIN_SPAN = 1;
  const MAX_SPAN = 500;

  function create(width, height) {
    return { cx: 2, cy: 2, scale: Math.max(1, Math.min(width, height) / 6), width, height };
  }

  function clampScale(view, scale) {
    const span = Math.min(view.width, view.height) || 1;
    return Math.min(span / MIN_SPAN, Math.max(span / MAX_SPAN, scale));
  }

  // Scene metres to CSS pixels of the canvas.
  function sceneToScreen(view) {
    return [view.scale, 0, 0, -view.scale, view.width / 2 - view.cx * view.scale,
      view.height / 2 + view.cy * view.scale];
  }

  function screenToScene(view, sx, sy) {
    return {
      x: view.cx + (sx - view.width / 2) / view.scale,
      y: view.cy - (sy - view.height / 2) / view.scale,
    };
  }

  function resize(view, width, height) {
    return Object.assign({}, view, { width, height });
  }

  // Moves the scene with the pointer: dx, dy in screen pixels.
  function panBy(view, dx, dy) {
    return Object.assign({}, view, { cx: view.cx - dx / view.scale, cy: view.cy + dy / view.scale });
  }

  // Zooms by `factor` keeping the scene point under (sx, sy) where it is.
  function zoomAt(view, factor, sx, sy) {
    const scale = clampScale(view, view.scale * factor);
    const anchor = screenToScene(view, sx, sy);
    return Object.assign({}, view, {
      scale,
      cx: anchor.x - (sx - view.width / 2) / scale,
      cy: anchor.y + (sy - view.height / 2) / scale,
    });
  }

  // Shows the bounds {minX, minY, maxX, maxY} whole, with a margin around.
  function fit(view, bounds, margin) {
    const m = margin === undefined ? 0.1 : margin;
    const w = Math.max(bounds.maxX - bounds.minX, MIN_SPAN);
    const h = Math.max(bounds.maxY - bounds.minY, MIN_SPAN);
    const scale = clampScale(view, Math.min(view.width / (w * (1 + 2 * m)), view.height / (h * (1 + 2 * m))));
    return Object.assign({}, view, {
      scale,
      cx: (bounds.minX + bounds.maxX) / 2,
      cy: (bounds.minY + bounds.maxY) / 2,
    });
  }

  // The smallest bounds holding every given bounds and point; null for none.
  function union(items) {
    let result = null;
    for (const item of items) {
      if (!item) continue;
      const b = 'minX' in item ? item : { minX: item.x, minY: item.y, maxX: item.x, maxY: item.y };
      if (![b.minX, b.minY, b.maxX, b.maxY].every(isFinite)) continue;
      result = result ? {
        minX: Math.min(result.minX, b.minX), minY: Math.min(result.minY, b.minY),
        maxX: Math.max(result.maxX, b.maxX), maxY: Math.max(result.maxY, b.maxY),
      } : Object.assign({}, b);
    }
    return result;
  }

  return { create, sceneToScreen, screenToScene, resize, panBy, zoomAt, fit, union, MIN_SPAN, MAX_SPAN };
});
