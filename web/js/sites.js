// The sites the broker knows of, from the retained status and site topics:
// each with its name and whether its station is online.
(function (root, factory) {
  if (typeof module === 'object' && module.exports) module.exports = factory();
  else root.VelaSites = factory();
})(typeof self !== 'undefined' ? self : this, function () {
  'use strict';

  function createSites() {
    const sites = new Map();
    function entry(id) {
      let site = sites.get(id);
      if (!site) {
        site = { id, name: id, status: 'unknown', site: null };
        sites.set(id, site);
      }
      return site;
    }
    return {
      setStatus(id, status) {
        entry(id).status = status;
      },
      setSite(site) {
        const e = entry(site.stationId);
        e.site = site;
        e.name = site.name;
      },
      // An empty retained message removes the site.
      forgetSite(id) {
        const e = sites.get(id);
        if (!e) return;
        e.site = null;
        e.name = id;
        if (e.status === 'unknown') sites.delete(id);
      },
      get: (id) => sites.get(id),
      // Sorted by name, then ID.
      entries() {
        return Array.from(sites.values()).sort((a, b) =>
          a.name.localeCompare(b.name) || a.id.localeCompare(b.id));
      },
    };
  }

  return { createSites };
});
