// The page's feed from the broker. In a worker when the browser can start
// one from the page's scripts (fetched and joined into one script, which
// works whatever content type the server sends), so that reading thousands
// of positions a second leaves the main thread free to draw; otherwise on
// the main thread. Either way the same face as connection.js, with
// positions delivered in batches to handlers.locations(list).
(function (root) {
  'use strict';
  const WORKER_SCRIPTS = ['lib/mqtt.min.js', 'js/messages.js', 'js/connection.js', 'js/feed_worker.js'];

  function mainThreadFeed(handlers) {
    const M = root.VelaMessages;
    let positionsRoot = M.DEFAULT_ROOT;
    const connection = root.VelaConnection.createConnection({
      state: handlers.state,
      message(topic, payload) {
        const what = M.topicKind(topic, positionsRoot);
        if (what.kind !== 'location') return handlers.message(topic, payload);
        const location = M.parseLocation(payload, what.providerId);
        if (location) handlers.locations([location], 1);
      },
    });
    return {
      kind: 'main',
      connect(options) {
        positionsRoot = options.root || M.DEFAULT_ROOT;
        connection.connect(options);
      },
      close: () => connection.close(),
      setTopics: (topics) => connection.setTopics(topics),
    };
  }

  function workerFeed(worker, handlers) {
    let topics = [];
    worker.onmessage = (event) => {
      const data = event.data;
      if (data.type === 'state') handlers.state(data.name, data.detail);
      else if (data.type === 'message') handlers.message(data.topic, data.payload);
      else if (data.type === 'locations') handlers.locations(data.locations, data.received);
    };
    return {
      kind: 'worker',
      connect(options) {
        worker.postMessage({ type: 'connect', options: Object.assign({}, options), topics });
      },
      close: () => worker.postMessage({ type: 'close' }),
      setTopics(list) {
        topics = list.slice();
        worker.postMessage({ type: 'topics', topics });
      },
    };
  }

  // Resolves to a feed; never fails (falls back to the main thread).
  async function createFeed(handlers) {
    if (typeof Worker === 'function' && typeof fetch === 'function' && typeof Blob === 'function') {
      try {
        const texts = await Promise.all(WORKER_SCRIPTS.map(async (path) => {
          const response = await fetch(path);
          if (!response.ok) throw new Error(path + ': ' + response.status);
          return response.text();
        }));
        const url = URL.createObjectURL(new Blob([texts.join('\n;\n')], { type: 'text/javascript' }));
        return workerFeed(new Worker(url), handlers);
      } catch (e) {
        // Opened from a file, or workers refused: the main thread reads.
      }
    }
    return mainThreadFeed(handlers);
  }

  root.VelaFeed = { createFeed };
})(self);
