// The site picker's list from retained status and site messages.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const S = require('../js/sites.js');
const T = require('../js/texts.js');

test('sites from status and site messages, sorted by name', () => {
  const sites = S.createSites();
  sites.setStatus('site-b', 'online');
  sites.setSite({ stationId: 'site-a', name: 'Zeta hall' });
  sites.setStatus('site-a', 'offline');
  sites.setSite({ stationId: 'site-b', name: 'Alpha hall' });
  sites.setStatus('site-c', 'online');
  assert.deepEqual(sites.entries().map((e) => [e.id, e.name, e.status]), [
    ['site-b', 'Alpha hall', 'online'],
    ['site-c', 'site-c', 'online'],
    ['site-a', 'Zeta hall', 'offline'],
  ]);
});

test('a cleared site message removes a site that has no status', () => {
  const sites = S.createSites();
  sites.setSite({ stationId: 'gone', name: 'Gone' });
  sites.setSite({ stationId: 'kept', name: 'Kept' });
  sites.setStatus('kept', 'offline');
  sites.forgetSite('gone');
  sites.forgetSite('kept');
  sites.forgetSite('never');
  assert.deepEqual(sites.entries().map((e) => [e.id, e.name]), [['kept', 'kept']]);
});

test('texts in both languages, with arguments', () => {
  const en = T.forLanguage('en-GB');
  const zh = T.forLanguage('zh-CN');
  assert.equal(en('entered', 'Tag 5', 'Dock'), 'Tag 5 entered Dock');
  assert.equal(zh('entered', 'Tag 5', 'Dock'), 'Tag 5 进入 Dock');
  assert.equal(en('no-such-key'), 'no-such-key');
  // Every English text has its translation.
  assert.deepEqual(Object.keys(T.tables.zh).sort(), Object.keys(T.tables.en).sort());
});
