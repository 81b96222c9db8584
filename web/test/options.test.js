// Options from the address, remembered in the browser's storage; the login
// only when "remember" is ticked.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const O = require('../js/options.js');

function memoryStorage() {
  const data = new Map();
  return {
    getItem: (k) => (data.has(k) ? data.get(k) : null),
    setItem: (k, v) => data.set(k, String(v)),
    data,
  };
}

const served = { protocol: 'http:', host: '10.0.0.5:9001' };

test('the broker that served the page is the default, wss under https', () => {
  assert.equal(O.load('', served, null).broker, 'ws://10.0.0.5:9001');
  assert.equal(O.load('', { protocol: 'https:', host: 'view.example:443' }, null).broker, 'wss://view.example:443');
  assert.equal(O.load('', { protocol: 'file:', host: '' }, null).broker, '');
});

test('the address wins over what was remembered, which wins over the default', () => {
  const storage = memoryStorage();
  O.save(storage, { broker: 'ws://stored:1', site: 'stored-site', root: O.DEFAULT_ROOT });
  assert.deepEqual(O.load('', served, storage),
    { broker: 'ws://stored:1', site: 'stored-site', root: O.DEFAULT_ROOT, user: '', password: '', remember: false });
  const fromUrl = O.load('?broker=wss%3A%2F%2Fb.example%3A8081&site=hall-2&root=site-a', served, storage);
  assert.equal(fromUrl.broker, 'wss://b.example:8081');
  assert.equal(fromUrl.site, 'hall-2');
  assert.equal(fromUrl.root, 'site-a');
});

test('the login is stored only when remember is ticked', () => {
  const storage = memoryStorage();
  O.save(storage, { broker: 'ws://h:1', site: 's', root: O.DEFAULT_ROOT, user: 'viewer', password: 'Pw-7', remember: false });
  assert.ok(!storage.data.get(O.KEY).includes('Pw-7'));
  assert.ok(!storage.data.get(O.KEY).includes('viewer'));
  assert.equal(O.load('', served, storage).user, '');

  O.save(storage, { broker: 'ws://h:1', site: 's', root: O.DEFAULT_ROOT, user: 'viewer', password: 'Pw-7', remember: true });
  const loaded = O.load('', served, storage);
  assert.equal(loaded.user, 'viewer');
  assert.equal(loaded.password, 'Pw-7');
  assert.equal(loaded.remember, true);

  // Unticking forgets it again.
  O.save(storage, Object.assign({}, loaded, { remember: false }));
  assert.ok(!storage.data.get(O.KEY).includes('Pw-7'));
});

test('broken or refused storage does not stop the page', () => {
  const broken = { getItem: () => '{not json', setItem: () => { throw new Error('QuotaExceededError'); } };
  assert.equal(O.load('', served, broken).broker, 'ws://10.0.0.5:9001');
  O.save(broken, { broker: 'ws://h:1' });
});

test('broker addresses', () => {
  assert.equal(O.brokerProblem('ws://127.0.0.1:9001'), '');
  assert.equal(O.brokerProblem('wss://broker.example'), '');
  assert.equal(O.brokerProblem(''), 'empty');
  assert.equal(O.brokerProblem('mqtt://h:1883'), 'not-websockets');
  assert.equal(O.brokerProblem('h:1883'), 'not-websockets');
  assert.equal(O.brokerProblem('not an address'), 'not-an-address');
});

test('the address to share names the broker and site', () => {
  assert.equal(O.shareQuery({ broker: 'ws://h:9001', site: 'hall 2', root: O.DEFAULT_ROOT }),
    '?broker=ws%3A%2F%2Fh%3A9001&site=hall+2');
  assert.equal(O.shareQuery({ broker: 'ws://h:9001', site: '', root: 'site-a' }), '?broker=ws%3A%2F%2Fh%3A9001&root=site-a');
});
