// The page's MQTT connection over WebSockets, through MQTT.js: connects,
// reconnects by itself every second while the broker is away, and keeps the
// subscriptions the page asks for across reconnections.
(function (root) {
  'use strict';

  const RECONNECT_MS = 1000;

  // handlers: state(name, detail) with name connecting | connected |
  // reconnecting | refused | error; message(topic, payload).
  function createConnection(handlers) {
    let client = null;
    let wanted = new Set();
    let subscribed = new Set();

    function isLoginRefusal(error) {
      // MQTT 3.1.1 CONNACK 4 (bad user name or password) and 5 (not
      // authorised); MQTT.js gives them as the error's code.
      return error && (error.code === 4 || error.code === 5 || error.code === 134 || error.code === 135);
    }

    function sync() {
      if (!client || !client.connected) return;
      const add = [...wanted].filter((topic) => !subscribed.has(topic));
      const drop = [...subscribed].filter((topic) => !wanted.has(topic));
      if (drop.length) client.unsubscribe(drop);
      if (add.length) client.subscribe(add, { qos: 0 });
      subscribed = new Set(wanted);
    }

    return {
      // options: broker (ws:// or wss:// URL), user, password.
      connect(options) {
        this.close();
        handlers.state('connecting', options.broker);
        const c = root.mqtt.connect(options.broker, {
          protocolVersion: 4,
          clean: true,
          keepalive: 10,
          connectTimeout: 5000,
          reconnectPeriod: RECONNECT_MS,
          resubscribe: false,
          clientId: 'vela-web-' + Math.random().toString(16).slice(2, 10),
          username: options.user || undefined,
          password: options.user ? options.password : undefined,
        });
        client = c;
        c.on('connect', () => {
          if (client !== c) return;
          // A clean session starts with no subscriptions.
          subscribed = new Set();
          handlers.state('connected', options.broker);
          sync();
        });
        c.on('reconnect', () => client === c && handlers.state('reconnecting', options.broker));
        c.on('offline', () => client === c && handlers.state('reconnecting', options.broker));
        c.on('error', (error) => {
          if (client !== c) return;
          if (isLoginRefusal(error)) {
            handlers.state('refused', error.message);
            // The same login would be refused again.
            c.end(true);
          } else {
            handlers.state('error', error && error.message ? error.message : String(error));
          }
        });
        c.on('message', (topic, payload) => client === c && handlers.message(topic, payload));
      },
      close() {
        if (client) client.end(true);
        client = null;
        subscribed = new Set();
      },
      // The topics the page wants; subscribed now and after each reconnection.
      setTopics(topics) {
        wanted = new Set(topics);
        sync();
      },
      get connected() {
        return !!(client && client.connected);
      },
    };
  }

  root.VelaConnection = { createConnection };
})(self);
