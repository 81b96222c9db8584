// The broker connection off the page's main thread: MQTT.js and the
// reading of positions run here; the newest position of each tag goes to
// the page in batches (whatever arrived since the last batch), other
// messages as they come. Loaded by feed.js as one script after MQTT.js,
// messages.js and connection.js.
(function (root) {
  'use strict';
  const M = root.VelaMessages;
  let positionsRoot = M.DEFAULT_ROOT;
  let pending = new Map();
  let received = 0;
  let scheduled = false;

  function flush() {
    scheduled = false;
    if (pending.size === 0) return;
    root.postMessage({ type: 'locations', locations: Array.from(pending.values()), received });
    pending = new Map();
    received = 0;
  }

  const connection = root.VelaConnection.createConnection({
    state(name, detail) {
      root.postMessage({ type: 'state', name, detail });
    },
    message(topic, payload) {
      const what = M.topicKind(topic, positionsRoot);
      if (what.kind === 'location') {
        const location = M.parseLocation(payload, what.providerId);
        if (!location) return;
        pending.set(location.providerId, location);
        ++received;
        // Everything read from the socket in one go leaves in one batch.
        if (!scheduled) {
          scheduled = true;
          setTimeout(flush, 0);
        }
        return;
      }
      const bytes = new Uint8Array(payload);
      root.postMessage({ type: 'message', topic, payload: bytes }, [bytes.buffer]);
    },
  });

  root.onmessage = (event) => {
    const request = event.data;
    if (request.type === 'connect') {
      positionsRoot = request.options.root || M.DEFAULT_ROOT;
      connection.setTopics(request.topics);
      connection.connect(request.options);
    } else if (request.type === 'topics') {
      connection.setTopics(request.topics);
    } else if (request.type === 'close') {
      connection.close();
    }
  };
})(self);
