// The page's options: from the address (?broker=ws://host:port&site=ID&root=...),
// else from what the browser remembered, else the broker that served the page.
// The broker login is remembered only when the user asks for it.
(function (root, factory) {
  if (typeof module === 'object' && module.exports) module.exports = factory();
  else root.VelaOptions = factory();
})(typeof self !== 'undefined' ? self : this, function () {
  'use strict';

  const KEY = 'vela.web.options';
  const DEFAULT_ROOT = '/omlox/json/location_updates/pub';

  // The WebSockets address of the broker that served the page: the same host
  // and port, wss:// under https.
  function servingBroker(location) {
    if (!location || !/^https?:$/.test(location.protocol) || !location.host) return '';
    return (location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host;
  }

  // Why a broker address cannot be used, '' when it can.
  function brokerProblem(url) {
    if (!url) return 'empty';
    let parsed;
    try {
      parsed = new URL(url);
    } catch (e) {
      return 'not-an-address';
    }
    if (parsed.protocol !== 'ws:' && parsed.protocol !== 'wss:') return 'not-websockets';
    if (!parsed.hostname) return 'no-host';
    return '';
  }

  function readStored(storage) {
    if (!storage) return {};
    try {
      const value = JSON.parse(storage.getItem(KEY) || '{}');
      return value && typeof value === 'object' ? value : {};
    } catch (e) {
      return {};
    }
  }

  // search: location.search; storage: localStorage or null.
  function load(search, location, storage) {
    const params = new URLSearchParams(search || '');
    const stored = readStored(storage);
    const pick = (name, fallback) => (params.get(name) || stored[name] || fallback || '');
    const options = {
      broker: pick('broker', servingBroker(location)),
      site: pick('site'),
      root: pick('root', DEFAULT_ROOT),
      user: stored.remember ? stored.user || '' : '',
      password: stored.remember ? stored.password || '' : '',
      remember: stored.remember === true,
    };
    return options;
  }

  // Keeps the options for the next visit; the login only with `remember`.
  function save(storage, options) {
    if (!storage) return;
    const value = { broker: options.broker, site: options.site, root: options.root };
    if (options.remember) {
      value.remember = true;
      value.user = options.user;
      value.password = options.password;
    }
    try {
      storage.setItem(KEY, JSON.stringify(value));
    } catch (e) {
      // Storage full or refused (private mode): the page works without it.
    }
  }

  // The page's address with the current broker and site, to share.
  function shareQuery(options) {
    const params = new URLSearchParams();
    if (options.broker) params.set('broker', options.broker);
    if (options.site) params.set('site', options.site);
    if (options.root && options.root !== DEFAULT_ROOT) params.set('root', options.root);
    return '?' + params.toString();
  }

  return { KEY, DEFAULT_ROOT, servingBroker, brokerProblem, load, save, shareQuery };
});
