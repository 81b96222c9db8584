// The page's texts in English and in Simplified Chinese, chosen by the
// browser's language (the station's languages).
(function (root, factory) {
  if (typeof module === 'object' && module.exports) module.exports = factory();
  else root.VelaTexts = factory();
})(typeof self !== 'undefined' ? self : this, function () {
  'use strict';

  const en = {
    title: 'VELA Display — live view',
    site: 'Site',
    noSite: 'No site yet',
    online: 'online',
    offline: 'offline',
    unknown: 'status unknown',
    connecting: 'Connecting to {0}…',
    connected: 'Connected to {0}',
    reconnecting: 'Connection lost; reconnecting to {0}…',
    loginRefused: 'The broker refused the login: {0}',
    brokerError: 'Broker error: {0}',
    badBroker: '"{0}" is not a broker address (ws://HOST:PORT or wss://HOST:PORT)',
    noBroker: 'Give the broker address under "Broker".',
    broker: 'Broker',
    brokerAddress: 'Address',
    user: 'User',
    password: 'Password',
    remember: 'Remember the login in this browser',
    connect: 'Connect',
    fit: 'Fit',
    tags: 'Tags',
    tag: 'Tag',
    age: 'Age',
    zones: 'Zones',
    noZones: 'No zones',
    zoneEvents: 'Latest zone events',
    entered: '{0} entered {1}',
    left: '{0} left {1}',
    planMissing: 'The floor plan could not be shown: {0}',
    stale: 'Not heard for {0}',
  };

  const zh = {
    title: 'VELA Display — 实时视图',
    site: '站点',
    noSite: '暂无站点',
    online: '在线',
    offline: '离线',
    unknown: '状态未知',
    connecting: '正在连接 {0}…',
    connected: '已连接 {0}',
    reconnecting: '连接中断；正在重新连接 {0}…',
    loginRefused: '代理服务器拒绝登录：{0}',
    brokerError: '代理服务器错误：{0}',
    badBroker: '“{0}”不是代理服务器地址（ws://主机:端口 或 wss://主机:端口）',
    noBroker: '请在“代理服务器”中填写地址。',
    broker: '代理服务器',
    brokerAddress: '地址',
    user: '用户',
    password: '密码',
    remember: '在此浏览器中记住登录信息',
    connect: '连接',
    fit: '适应窗口',
    tags: '标签',
    tag: '标签',
    age: '时长',
    zones: '区域',
    noZones: '无区域',
    zoneEvents: '最近的区域事件',
    entered: '{0} 进入 {1}',
    left: '{0} 离开 {1}',
    planMissing: '无法显示平面图：{0}',
    stale: '已有 {0} 未收到',
  };

  function forLanguage(language) {
    const table = /^zh\b/i.test(language || '') ? zh : en;
    return function t(key) {
      const text = table[key] !== undefined ? table[key] : en[key] !== undefined ? en[key] : key;
      const args = Array.prototype.slice.call(arguments, 1);
      return text.replace(/\{(\d)\}/g, (m, i) => (args[i] !== undefined ? String(args[i]) : m));
    };
  }

  return { forLanguage, tables: { en, zh } };
});
