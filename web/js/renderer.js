// Draws one frame of the plan on a canvas: the floor plan where the
// station places it, zones, anchors, and tags with trails, accuracy circles
// and labels, stale tags faded.
(function (root) {
  'use strict';
  const P = root.VelaPlacement;
  const V = root.VelaView;
  const T = root.VelaTracks;

  // The station's disc size (metres) and anchor colour; discs never shrink
  // below a few pixels so that a wide view still shows them.
  const DISC_SIZE = 0.3;
  const MIN_DISC_PX = 3;
  const LABEL_OFFSET = 0.15;
  const ANCHOR_COLOUR = 'rgb(246, 134, 86)';
  const BACKGROUND = '#ffffff';

  // Two stacked canvases: the plan's layer (floor plan, zones, anchors),
  // drawn again only when it changes, and the tags' layer above it, drawn
  // every frame with positions.
  function createRenderer(staticCanvas, canvas) {
    // Opaque: the compositor need not blend the plan's layer with the page.
    const staticCtx = staticCanvas.getContext('2d', { alpha: false });
    const tagCtx = canvas.getContext('2d');
    let ctx = staticCtx;
    let drawnStatic = null;

    function setScene(m, dpr) {
      ctx.setTransform(dpr * m[0], dpr * m[1], dpr * m[2], dpr * m[3], dpr * m[4], dpr * m[5]);
    }

    function drawPlan(state, toScreen, dpr) {
      const plan = state.plan;
      if (!plan || !plan.image) return;
      const m = P.multiply(toScreen, P.imageToScene(plan.placement));
      ctx.save();
      setScene(m, dpr);
      ctx.imageSmoothingEnabled = true;
      ctx.drawImage(plan.image, 0, 0);
      ctx.restore();
      // The image's outline, one pixel wide, as the station draws it.
      const corners = [[0, 0], [plan.image.width, 0], [plan.image.width, plan.image.height], [0, plan.image.height]]
        .map(([x, y]) => P.apply(m, x, y));
      ctx.save();
      ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
      ctx.strokeStyle = '#000';
      ctx.lineWidth = 1;
      ctx.beginPath();
      corners.forEach((p, i) => (i ? ctx.lineTo(p.x, p.y) : ctx.moveTo(p.x, p.y)));
      ctx.closePath();
      ctx.stroke();
      ctx.restore();
    }

    function drawZones(state, toScreen) {
      ctx.lineWidth = 2;
      ctx.font = '13px sans-serif';
      for (const zone of state.zones || []) {
        ctx.beginPath();
        let labelAt;
        if (zone.kind === 'polygon') {
          zone.points.forEach(([x, y], i) => {
            const p = P.apply(toScreen, x, y);
            if (i) ctx.lineTo(p.x, p.y);
            else ctx.moveTo(p.x, p.y);
          });
          ctx.closePath();
          const cx = zone.points.reduce((s, p) => s + p[0], 0) / zone.points.length;
          const cy = zone.points.reduce((s, p) => s + p[1], 0) / zone.points.length;
          labelAt = P.apply(toScreen, cx, cy);
        } else {
          const c = P.apply(toScreen, zone.x, zone.y);
          ctx.arc(c.x, c.y, zone.radius * Math.abs(toScreen[0]), 0, 2 * Math.PI);
          labelAt = c;
        }
        const active = state.activeZones && state.activeZones.has(zone.id);
        ctx.fillStyle = active ? 'rgba(220, 40, 40, 0.18)' : 'rgba(40, 120, 220, 0.12)';
        ctx.strokeStyle = active ? 'rgba(200, 30, 30, 0.9)' : 'rgba(30, 90, 200, 0.8)';
        ctx.fill();
        ctx.stroke();
        ctx.fillStyle = ctx.strokeStyle;
        ctx.textAlign = 'center';
        ctx.fillText(zone.name, labelAt.x, labelAt.y);
        ctx.textAlign = 'start';
      }
    }

    function discRadius(scale) {
      return Math.max(MIN_DISC_PX, (DISC_SIZE / 2) * scale);
    }

    function drawAnchors(state, toScreen, scale) {
      const r = discRadius(scale);
      ctx.font = '13px sans-serif';
      for (const anchor of state.anchors || []) {
        const p = P.apply(toScreen, anchor.x, anchor.y);
        ctx.fillStyle = ANCHOR_COLOUR;
        ctx.beginPath();
        ctx.arc(p.x, p.y, r, 0, 2 * Math.PI);
        ctx.fill();
        const l = P.apply(toScreen, anchor.x + LABEL_OFFSET, anchor.y + LABEL_OFFSET);
        ctx.fillStyle = '#000';
        ctx.fillText(anchor.label ? anchor.id + ' ' + anchor.label : anchor.id, l.x, l.y);
      }
    }

    // Trails fade in four steps (the station fades each disc by 1/N): one
    // path per step holds every disc of that step, so a tag costs a few
    // fills whatever its trail's length.
    const FADE_STEPS = [1, 0.75, 0.5, 0.25];

    function drawTags(state, toScreen, scale) {
      const r = discRadius(scale);
      const [a, , , d, e, f] = toScreen; // no rotation: x' = a x + e, y' = d y + f
      const length = state.trailLength;
      const labelDx = LABEL_OFFSET * a;
      const labelDy = LABEL_OFFSET * d;
      let drawn = 0;
      ctx.font = '14px sans-serif';
      ctx.lineWidth = 1;
      for (const tag of state.tags) {
        if (!tag.located) continue;
        const faded = T.opacity(tag, state.now);
        const colours = tag.colours || (tag.colours = T.tagColours(tag));
        const n = tag.trail.length;
        const first = n < length ? 0 : tag.trailNext;
        ctx.fillStyle = colours.disc;
        for (const step of FADE_STEPS) {
          ctx.beginPath();
          let any = false;
          for (let i = 0; i < n; ++i) {
            const age = n - 1 - i;
            const alpha = 1 - age / length;
            // The step this disc's opacity rounds up to.
            if (Math.ceil(alpha * 4) / 4 !== step) continue;
            const p = tag.trail[(first + i) % n];
            const x = a * p.x + e;
            const y = d * p.y + f;
            ctx.moveTo(x + r, y);
            ctx.arc(x, y, r, 0, 2 * Math.PI);
            any = true;
          }
          if (!any) continue;
          ctx.globalAlpha = step * faded;
          ctx.fill();
        }
        ctx.globalAlpha = faded;
        const x = a * tag.x + e;
        const y = d * tag.y + f;
        if (tag.accuracy) {
          ctx.strokeStyle = colours.accuracy;
          ctx.beginPath();
          ctx.arc(x, y, tag.accuracy * scale, 0, 2 * Math.PI);
          ctx.stroke();
        }
        ctx.fillText(state.labelOf(tag.id), x + labelDx, y + labelDy);
        ++drawn;
      }
      ctx.globalAlpha = 1;
      return drawn;
    }

    // state: {view, staticVersion (changes when the plan's layer must be
    // drawn again), plan: {image, placement}, zones, activeZones, anchors,
    // tags (iterable of records), labelOf(id), trailLength, now}.
    // Returns how many tags were drawn.
    function fitCanvas(target, width, height) {
      if (target.width !== width || target.height !== height) {
        target.width = width;
        target.height = height;
        return true;
      }
      return false;
    }

    function draw(state) {
      const dpr = root.devicePixelRatio || 1;
      const width = Math.round(state.view.width * dpr);
      const height = Math.round(state.view.height * dpr);
      const toScreen = V.sceneToScreen(state.view);
      const resized = fitCanvas(staticCanvas, width, height);
      fitCanvas(canvas, width, height);
      if (resized || !drawnStatic || drawnStatic.version !== state.staticVersion || drawnStatic.view !== state.view) {
        ctx = staticCtx;
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.globalAlpha = 1;
        ctx.fillStyle = BACKGROUND;
        ctx.fillRect(0, 0, width, height);
        drawPlan(state, toScreen, dpr);
        ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
        drawZones(state, toScreen);
        drawAnchors(state, toScreen, state.view.scale);
        drawnStatic = { version: state.staticVersion, view: state.view };
      }
      ctx = tagCtx;
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(0, 0, width, height);
      ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
      return drawTags(state, toScreen, state.view.scale);
    }

    return { draw };
  }

  root.VelaRenderer = { createRenderer };
})(self);
