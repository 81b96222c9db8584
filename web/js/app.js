// The live view: wires the broker connection, the sites, the tags and the
// drawing together. Messages only change the state; the plan is drawn at
// the display's frame rate, and the table a few times a second.
(function (root) {
  'use strict';
  const M = root.VelaMessages;
  const P = root.VelaPlacement;
  const V = root.VelaView;
  const T = root.VelaTracks;

  const TABLE_INTERVAL_MS = 250;
  // Even without new positions the frame is redrawn this often, so that
  // tags fade when they go stale.
  const IDLE_REDRAW_MS = 250;
  const LATENCY_SAMPLES = 20000;
  const FRAME_SAMPLES = 2000;

  const t = root.VelaTexts.forLanguage(navigator.language);
  const $ = (id) => document.getElementById(id);

  const elements = {
    picker: $('site-picker'),
    state: $('connection-state'),
    settings: $('settings'),
    settingsToggle: $('settings-toggle'),
    broker: $('broker-address'),
    user: $('broker-user'),
    password: $('broker-password'),
    remember: $('broker-remember'),
    canvas: $('plan'),
    staticCanvas: $('plan-static'),
    planArea: $('plan-area'),
    fit: $('fit'),
    message: $('plan-message'),
    tagBody: document.querySelector('#tag-table tbody'),
    zoneList: $('zone-list'),
    zoneEvents: $('zone-events'),
  };

  for (const element of document.querySelectorAll('[data-text]'))
    element.textContent = t(element.dataset.text);
  document.title = t('title');
  document.documentElement.lang = /^zh\b/i.test(navigator.language || '') ? 'zh-CN' : 'en';

  let storage = null;
  try {
    storage = root.localStorage;
  } catch (e) {
    storage = null;
  }
  const options = root.VelaOptions.load(location.search, location, storage);
  const measuring = new URLSearchParams(location.search).has('measure');

  const sites = root.VelaSites.createSites();
  const store = T.createStore();
  const renderer = root.VelaRenderer.createRenderer(elements.staticCanvas, elements.canvas);
  const table = root.VelaTagTable.createTagTable(elements.tagBody, t);
  const zonePanel = root.VelaZonePanel.createZonePanel(elements.zoneList, elements.zoneEvents, t);

  // The shown site.
  const current = {
    id: '',
    site: null,
    tagIds: [],
    labels: new Map(),
    plan: null, // {image, placement, url}
    planBytes: null,
    zones: [],
    activeZones: new Map(), // zone ID -> Set of tags inside
  };
  let view = V.create(1, 1);
  let userMovedView = false;
  let dirty = true;
  // Bumped whenever the plan's layer (floor plan, zones, anchors, view)
  // must be drawn again; positions only redraw the tags' layer.
  let staticVersion = 0;
  function changed() {
    dirty = true;
    ++staticVersion;
  }
  let lastDraw = 0;
  let lastTable = 0;
  let connectionState = 'connecting';
  let drawnTags = 0;
  const latencies = [];
  const frames = [];
  let lastFrameStart = 0;

  function setMessage(text) {
    elements.message.textContent = text;
    elements.message.hidden = !text;
  }

  // --- connection ----------------------------------------------------------

  const feedHandlers = {
    state(name, detail) {
      connectionState = name;
      elements.state.dataset.state = name;
      const texts = {
        connecting: t('connecting', detail),
        connected: t('connected', detail),
        reconnecting: t('reconnecting', options.broker),
        refused: t('loginRefused', detail),
        error: t('brokerError', detail),
      };
      elements.state.textContent = texts[name] || name;
      if (name === 'refused') elements.settings.hidden = false;
    },
    message: onMessage,
    locations: onLocations,
  };
  // Set once the feed (a worker, or the main thread) is ready.
  let connection = null;

  function topics() {
    const list = ['vela/+/status', 'vela/+/site'];
    if (current.id) {
      // The plan's image where the site message says, by default beside it.
      const plan = current.site && current.site.floorPlan;
      list.push(plan ? plan.topic : 'vela/' + current.id + '/floorplan', 'vela/' + current.id + '/zones');
      const positions = options.root.replace(/\/+$/, '');
      // Only the shown site's positions travel to this page.
      for (const id of current.tagIds) list.push(positions + '/' + id);
      for (const zone of current.zones) list.push(M.FENCE_EVENT_ROOT + '/' + zone.id);
    }
    return list;
  }

  function start() {
    elements.broker.value = options.broker;
    elements.user.value = options.user;
    elements.password.value = options.password;
    elements.remember.checked = options.remember;
    const problem = root.VelaOptions.brokerProblem(options.broker);
    if (!connection) return;
    if (problem) {
      elements.settings.hidden = false;
      connection.close();
      connectionState = 'off';
      elements.state.dataset.state = 'off';
      elements.state.textContent = options.broker ? t('badBroker', options.broker) : t('noBroker');
      return;
    }
    connection.setTopics(topics());
    connection.connect(options);
  }

  // --- messages --------------------------------------------------------------

  let handlerMs = 0;
  let handled = 0;
  function onMessage(topic, payload) {
    if (!measuring) return handleMessage(topic, payload);
    const begin = performance.now();
    handleMessage(topic, payload);
    handlerMs += performance.now() - begin;
    ++handled;
  }

  // Positions, newest per tag, as the feed batches them.
  function onLocations(locations, received) {
    const begin = measuring ? performance.now() : 0;
    const now = performance.now();
    for (const location of locations) store.update(location.providerId, location, now);
    dirty = true; // the tags' layer only
    if (measuring) {
      handlerMs += performance.now() - begin;
      handled += received;
    }
  }

  function handleMessage(topic, payload) {
    const plan = current.site && current.site.floorPlan;
    if (plan && topic === plan.topic) return showFloorPlan(payload);
    const what = M.topicKind(topic, options.root);
    switch (what.kind) {
    case 'status': {
      const status = M.parseStatus(payload);
      if (!status) return;
      sites.setStatus(what.stationId, status);
      refreshPicker();
      return;
    }
    case 'site': {
      if (payload.length === 0) {
        sites.forgetSite(what.stationId);
        refreshPicker();
        return;
      }
      const site = M.parseSite(payload);
      if (!site || site.stationId !== what.stationId) return;
      sites.setSite(site);
      refreshPicker();
      if (site.stationId === current.id) applySite(site);
      return;
    }
    case 'floorplan':
      // Before the site message names its plan's topic.
      if (what.stationId === current.id && !plan) showFloorPlan(payload);
      return;
    case 'zones':
      if (what.stationId === current.id) showZones(M.parseZones(payload) || []);
      return;
    case 'fence_event': {
      const event = M.parseFenceEvent(payload, what.fenceId);
      const zone = event && current.zones.find((z) => z.id === event.fenceId);
      if (!zone) return;
      const inside = current.activeZones.get(zone.id) || new Set();
      if (event.type === 'entry') inside.add(event.tag);
      else inside.delete(event.tag);
      current.activeZones.set(zone.id, inside);
      zonePanel.addEvent(event, zone.name, labelOf(event.tag));
      changed();
      return;
    }
    default:
    }
  }

  function labelOf(id) {
    return current.labels.get(id) || id;
  }

  // --- sites -----------------------------------------------------------------

  function refreshPicker() {
    const entries = sites.entries();
    const picker = elements.picker;
    const seen = new Set();
    entries.forEach((entry, index) => {
      seen.add(entry.id);
      let option = picker.querySelector('option[value="' + CSS.escape(entry.id) + '"]');
      if (!option) option = document.createElement('option');
      option.value = entry.id;
      option.dataset.status = entry.status;
      option.textContent = entry.name + ' — ' + t(entry.status);
      if (picker.options[index] !== option) picker.insertBefore(option, picker.options[index] || null);
    });
    for (const option of Array.from(picker.options))
      if (!seen.has(option.value)) option.remove();
    if (entries.length === 0 && picker.options.length === 0) {
      const placeholder = document.createElement('option');
      placeholder.value = '';
      placeholder.textContent = t('noSite');
      picker.appendChild(placeholder);
    }
    picker.disabled = entries.length === 0;
    // The site asked for, else the first one heard of.
    if (!current.id) {
      const wanted = entries.find((e) => e.id === options.site) || (!options.site && entries[0]);
      if (wanted) selectSite(wanted.id);
    }
    if (current.id) picker.value = current.id;
  }

  function selectSite(id) {
    if (id === current.id) return;
    current.id = id;
    current.site = null;
    current.tagIds = [];
    current.labels = new Map();
    dropPlan();
    current.zones = [];
    current.activeZones = new Map();
    zonePanel.showZones([]);
    zonePanel.clearEvents();
    store.clear();
    userMovedView = false;
    options.site = id;
    root.VelaOptions.save(storage, options);
    history.replaceState(null, '', root.VelaOptions.shareQuery(options));
    const known = sites.get(id);
    if (known && known.site) applySite(known.site);
    if (connection) connection.setTopics(topics());
    changed();
  }

  function applySite(site) {
    current.site = site;
    current.tagIds = site.tags.map((tag) => tag.id);
    current.labels = new Map(site.tags.map((tag) => [tag.id, tag.label]));
    // Colours follow the site's order of tags, as the station's follow the
    // order it first saw them in.
    for (const id of current.tagIds) store.touch(id);
    if (current.plan) current.plan.placement = site.floorPlan;
    if (!site.floorPlan) dropPlan();
    if (connection) connection.setTopics(topics());
    fitIfUntouched();
    changed();
  }

  function dropPlan() {
    if (current.plan && current.plan.url) URL.revokeObjectURL(current.plan.url);
    current.plan = null;
    setMessage('');
  }

  function showFloorPlan(payload) {
    if (payload.length === 0) {
      dropPlan();
      changed();
      return;
    }
    const type = M.imageType(payload);
    if (!type) {
      dropPlan();
      setMessage(t('planMissing', 'not an image'));
      return;
    }
    const url = URL.createObjectURL(new Blob([payload], { type }));
    const image = new Image();
    const stationId = current.id;
    image.onload = () => {
      if (current.id !== stationId) {
        URL.revokeObjectURL(url);
        return;
      }
      dropPlan();
      current.plan = { image, url, placement: current.site ? current.site.floorPlan : null };
      fitIfUntouched();
      changed();
    };
    image.onerror = () => {
      URL.revokeObjectURL(url);
      if (current.id === stationId) setMessage(t('planMissing', type));
    };
    image.src = url;
  }

  function showZones(zones) {
    current.zones = zones;
    const ids = new Set(zones.map((z) => z.id));
    for (const id of Array.from(current.activeZones.keys()))
      if (!ids.has(id)) current.activeZones.delete(id);
    zonePanel.showZones(zones);
    if (connection) connection.setTopics(topics());
    changed();
  }

  // --- view ------------------------------------------------------------------

  function contentBounds() {
    const items = [];
    for (const anchor of (current.site && current.site.anchors) || []) items.push(anchor);
    if (current.plan && current.plan.image)
      items.push(P.imageBounds(current.plan.placement, current.plan.image.width, current.plan.image.height));
    for (const id of current.tagIds) {
      const tag = store.get(id);
      if (tag && tag.located) items.push(tag);
    }
    return V.union(items);
  }

  function fitIfUntouched() {
    if (userMovedView) return;
    const bounds = contentBounds();
    if (bounds) view = V.fit(view, bounds);
  }

  function fitNow() {
    userMovedView = false;
    fitIfUntouched();
    changed();
  }

  function resize() {
    const rect = elements.planArea.getBoundingClientRect();
    view = V.resize(view, Math.max(1, rect.width), Math.max(1, rect.height));
    fitIfUntouched();
    changed();
  }

  function canvasPoint(event) {
    const rect = elements.canvas.getBoundingClientRect();
    return { x: event.clientX - rect.left, y: event.clientY - rect.top };
  }

  const pointers = new Map();
  function pinchState() {
    const points = Array.from(pointers.values());
    const [a, b] = points;
    return { mid: { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 }, distance: Math.hypot(a.x - b.x, a.y - b.y) };
  }

  elements.canvas.addEventListener('pointerdown', (event) => {
    elements.canvas.setPointerCapture(event.pointerId);
    pointers.set(event.pointerId, canvasPoint(event));
  });
  elements.canvas.addEventListener('pointermove', (event) => {
    if (!pointers.has(event.pointerId)) return;
    const before = pointers.size === 2 ? pinchState() : null;
    const previous = pointers.get(event.pointerId);
    const point = canvasPoint(event);
    pointers.set(event.pointerId, point);
    if (pointers.size === 1) {
      view = V.panBy(view, point.x - previous.x, point.y - previous.y);
    } else if (pointers.size === 2 && before) {
      const after = pinchState();
      view = V.panBy(view, after.mid.x - before.mid.x, after.mid.y - before.mid.y);
      if (before.distance > 0) view = V.zoomAt(view, after.distance / before.distance, after.mid.x, after.mid.y);
    }
    userMovedView = true;
    changed();
  });
  const endPointer = (event) => pointers.delete(event.pointerId);
  elements.canvas.addEventListener('pointerup', endPointer);
  elements.canvas.addEventListener('pointercancel', endPointer);
  elements.canvas.addEventListener('wheel', (event) => {
    event.preventDefault();
    const point = canvasPoint(event);
    const lines = event.deltaMode === 1 ? 40 : event.deltaMode === 2 ? 400 : 1;
    view = V.zoomAt(view, Math.exp(-event.deltaY * lines * 0.0015), point.x, point.y);
    userMovedView = true;
    changed();
  }, { passive: false });
  elements.canvas.addEventListener('dblclick', fitNow);
  elements.fit.addEventListener('click', fitNow);
  new ResizeObserver(resize).observe(elements.planArea);

  // --- settings ----------------------------------------------------------------

  elements.settingsToggle.addEventListener('click', () => {
    elements.settings.hidden = !elements.settings.hidden;
  });
  elements.settings.addEventListener('submit', (event) => {
    event.preventDefault();
    options.broker = elements.broker.value.trim();
    options.user = elements.user.value;
    options.password = elements.password.value;
    options.remember = elements.remember.checked;
    root.VelaOptions.save(storage, options);
    history.replaceState(null, '', root.VelaOptions.shareQuery(options));
    if (!root.VelaOptions.brokerProblem(options.broker)) elements.settings.hidden = true;
    start();
  });
  elements.picker.addEventListener('change', () => selectSite(elements.picker.value));

  // --- drawing -----------------------------------------------------------------

  function siteTags() {
    const list = [];
    for (const id of current.tagIds) {
      const tag = store.get(id);
      if (tag && tag.located) list.push(tag);
    }
    return list;
  }

  function frame(timestamp) {
    root.requestAnimationFrame(frame);
    const now = performance.now();
    if (!dirty && now - lastDraw < IDLE_REDRAW_MS) return;
    const tags = siteTags();
    const drawStart = performance.now();
    const drawn = renderer.draw({
      view,
      staticVersion,
      plan: current.plan,
      zones: current.zones,
      activeZones: new Set(Array.from(current.activeZones).filter(([, s]) => s.size).map(([id]) => id)),
      anchors: current.site ? current.site.anchors : [],
      tags,
      labelOf,
      trailLength: store.trailLength,
      now,
    });
    const drawEnd = performance.now();
    drawnTags = drawn;
    if (now - lastTable >= TABLE_INTERVAL_MS || (dirty && now - lastTable >= TABLE_INTERVAL_MS)) {
      table.update(current.tagIds, store, labelOf, now);
      lastTable = now;
    }
    if (measuring) {
      // How long after its computation each newly drawn position is on
      // screen, and how long each frame took.
      const epochNow = performance.timeOrigin + drawEnd;
      for (const tag of tags) {
        if (tag.drawnVersion !== tag.version) {
          tag.drawnVersion = tag.version;
          if (isFinite(tag.generated)) {
            if (latencies.length >= LATENCY_SAMPLES) latencies.shift();
            latencies.push(epochNow - tag.generated);
          }
        }
      }
      if (frames.length >= FRAME_SAMPLES) frames.shift();
      frames.push({ draw: drawEnd - drawStart, interval: lastFrameStart ? timestamp - lastFrameStart : NaN, tags: drawn });
      lastFrameStart = timestamp;
    }
    lastDraw = now;
    dirty = false;
  }

  // The table also follows while the tab shows no frames (hidden), so that
  // it stays current for whoever reads it.
  setInterval(() => {
    const now = performance.now();
    if (now - lastTable >= TABLE_INTERVAL_MS * 2) {
      table.update(current.tagIds, store, labelOf, now);
      lastTable = now;
    }
  }, TABLE_INTERVAL_MS * 2);

  // For tests and measurements: where a scene point lies on the canvas (CSS
  // pixels from its top-left corner), and what was drawn.
  root.velaPage = {
    sceneToScreen(x, y) {
      return P.apply(V.sceneToScreen(view), x, y);
    },
    get connectionState() {
      return connectionState;
    },
    // 'worker' or 'main': where the feed reads the broker.
    get feed() {
      return connection ? connection.kind : '';
    },
    get siteId() {
      return current.id;
    },
    // Tags drawn in the last frame.
    get drawnTags() {
      return drawnTags;
    },
    planShown() {
      return !!(current.plan && current.plan.image);
    },
    latencies: () => latencies.slice(),
    frames: () => frames.slice(),
    // Messages handled and the time spent in the page's own handling.
    handling: () => ({ messages: handled, ms: handlerMs }),
    resetMeasurements() {
      latencies.length = 0;
      frames.length = 0;
      handlerMs = 0;
      handled = 0;
    },
  };

  resize();
  root.requestAnimationFrame(frame);
  root.VelaFeed.createFeed(feedHandlers).then((feed) => {
    connection = feed;
    start();
  });
})(self);
